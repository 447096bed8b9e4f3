// The window with two reader/writers attached: before the first device
// operation it asks which one (mount and label), keeps the answer for the
// rest of the run and names the reader in its console; declining sends
// nothing to either. Both readers are emulated in this process, so no
// reader of the machine is ever looked at.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "card.h"
#include "console.h"
#include "device/discovery.h"
#include "device/reader_lock.h"
#include "dialogs.h"
#include "gui.h"
#include "installed_emulator.h"
#include "operations/clock.h"
#include "reader_dialog.h"

namespace {

// Answers the next reader dialog once it shows: picks `row`, or declines
// with -1. Counts the dialogs answered and keeps what they listed.
struct ReaderAnswer {
    int row = 0;
    int asked = 0;
    QStringList listed;

    void arm() {
        QTimer::singleShot(0, [this] { answer(); });
    }

  private:
    void answer() {
        auto* dialog = qobject_cast<ReaderDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        ++asked;
        listed.clear();
        for (int i = 0; i < dialog->list->count(); ++i)
            listed << dialog->list->item(i)->text();
        if (row < 0) {
            dialog->reject();
            return;
        }
        dialog->list->setCurrentRow(row);
        dialog->accept();
    }
};

QStringList lines(Console* console) {
    return console->toPlainText().split('\n');
}

// Counts the file dialogs asked for and answers none.
struct NoFile : dialogs::Provider {
    int asked = 0;
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        ++asked;
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        ++asked;
        return {};
    }
};

} // namespace

class TestGuiReaders : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { quelpa::choose_reader({}); }

    void theWindowAsksWhichReaderAndKeepsTheAnswer() {
        quelpa::SystemClock clock;
        quelpa::emu::DeviceConfig config_a;
        config_a.label = "PCE_A";
        quelpa::emu::InstalledEmulator emu(std::make_unique<quelpa::emu::NoCard>(), clock,
                                           config_a, "/emu-a");
        quelpa::emu::DeviceConfig config_b;
        config_b.label = "PCE_B";
        quelpa::emu::Device b(config_b, std::make_unique<quelpa::emu::NoCard>(), clock);
        emu.platform().attach(&b, "/emu-b");

        Gui g;
        ReaderAnswer answer;
        answer.row = 1;
        answer.arm();
        g.infoButton->click();
        QCOMPARE(answer.asked, 1);
        QCOMPARE(answer.listed, (QStringList{"/emu-a (PCE_A)", "/emu-b (PCE_B)"}));
        QTRY_VERIFY_WITH_TIMEOUT(g.infoButton->isEnabled(), 10000);
        QStringList got = lines(g.console);
        QVERIFY2(got.contains("Reader/writer chosen for this run: /emu-b (PCE_B)"),
                 qPrintable(got.join('\n')));
        QVERIFY2(got.contains("Reader/writer: /emu-b (PCE_B)"), qPrintable(got.join('\n')));
        QVERIFY(emu.device().trace().empty());
        QVERIFY(!b.trace().empty());

        // The next operation uses the same reader without asking.
        b.clear_trace();
        g.infoButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(g.infoButton->isEnabled(), 10000);
        QCOMPARE(answer.asked, 1);
        QVERIFY(emu.device().trace().empty());
        QVERIFY(!b.trace().empty());
    }

    // Another program holds the reader: Info and Dump say so once and
    // nothing that contradicts it, also while the other program's reply
    // hides the reader's identity; no file is asked for, nothing is sent.
    void aReaderHeldByAnotherProgramIsSaidOnce_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("identity readable") << false;
        QTest::newRow("identity hidden by the other program's reply") << true;
    }
    void aReaderHeldByAnotherProgramIsSaidOnce() {
        QFETCH(bool, hidden);
        quelpa::SystemClock clock;
        quelpa::emu::DeviceConfig config;
        config.faults.identity_hidden = hidden;
        quelpa::emu::InstalledEmulator emu(std::make_unique<quelpa::emu::NoCard>(), clock, config);
        const quelpa::ReaderLock other = quelpa::ReaderLock::take("/emu");
        QVERIFY(other.held());
        Gui g;
        NoFile files;
        dialogs::install(&files);
        for (QPushButton* button : {g.infoButton, g.dumpButton, g.flashButton}) {
            g.console->clear();
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(g.infoButton->isEnabled(), 10000);
            const QStringList got = lines(g.console);
            QCOMPARE(got.filter(QRegularExpression(
                                    "^The reader/writer is in use by another program: .+"))
                         .size(),
                     1);
            QCOMPARE(got.count("Nothing was sent to it; try again when that program has "
                               "finished."),
                     1);
            for (const char* contradicting :
                 {"Can not find device.", "Can not open device.", "Dump rom fail!"})
                QVERIFY2(!got.contains(contradicting), qPrintable(got.join('\n')));
        }
        dialogs::install(nullptr);
        QCOMPARE(files.asked, 0);
        QVERIFY(emu.device().trace().empty());
    }

    void decliningSendsNothing() {
        quelpa::SystemClock clock;
        quelpa::emu::DeviceConfig config_a;
        config_a.label = "PCE_A";
        quelpa::emu::InstalledEmulator emu(std::make_unique<quelpa::emu::NoCard>(), clock,
                                           config_a, "/emu-a");
        quelpa::emu::DeviceConfig config_b;
        config_b.label = "PCE_B";
        quelpa::emu::Device b(config_b, std::make_unique<quelpa::emu::NoCard>(), clock);
        emu.platform().attach(&b, "/emu-b");

        Gui g;
        ReaderAnswer answer;
        answer.row = -1;
        for (QPushButton* button : {g.infoButton, g.dumpButton, g.flashButton, g.updateButton}) {
            answer.arm();
            button->click();
        }
        QCOMPARE(answer.asked, 4);
        QVERIFY(g.infoButton->isEnabled() && g.updateButton->isEnabled());
        QCOMPARE(lines(g.console).count("No reader/writer was chosen; nothing was sent to any "
                                        "of them."),
                 4);
        QVERIFY(emu.device().trace().empty());
        QVERIFY(b.trace().empty());
    }
};

QTEST_MAIN(TestGuiReaders)
#include "test_gui_readers.moc"
