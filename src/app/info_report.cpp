#include "info_report.h"

#include <QCoreApplication>

#include "console.h"
#include "gui.h"
#include "operations/card_check.h"
#include "operations/info_report.h"
#include "workers/worker.h"

namespace {

// Prints the report's lines into the window's console, one paragraph each,
// with the labels translated under "Gui".
class ConsoleReporter : public quelpa::Reporter {
  public:
    explicit ConsoleReporter(Console& console) : console_(console) {}
    void show(const char* source, const std::string& tail) override {
        QString text = Gui::tr(source);
        // The lines about the reader in use are translated under "Reader".
        if (text == QLatin1String(source))
            text = QCoreApplication::translate("Reader", source);
        console_.output(text + QString::fromStdString(tail));
    }
    void show_raw(const std::string& text) override {
        console_.output(QString::fromStdString(text));
    }
    void show_joined(const char* first, const char* second) override {
        console_.output(Gui::tr(first) + Gui::tr(second));
    }
    void show_text(const quelpa::Text& text) override { console_.output(translatedText(text)); }
    void progress(int, int) override {}
    bool cancelled() override { return false; }

  private:
    Console& console_;
};

} // namespace

quelpa::InfoReport runInfoReport(Gui& gui, quelpa::InfoSession& session) {
    ConsoleReporter reporter(*gui.console);
    return quelpa::info_report(reporter, session);
}

quelpa::CardCheck runCardCheck(Gui& gui) {
    ConsoleReporter reporter(*gui.console);
    return quelpa::check_reader_and_card(reporter);
}
