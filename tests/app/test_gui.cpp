// The main window: start-up state, outcome lines, busy and idle states, the
// Stop button, and modal dialogs while a worker reports.

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "catalog/card_file_name.h"
#include "console.h"
#include "device/platform/platform.h"
#include "dialogs.h"
#include "gui.h"
#include "operations/info_report.h"
#include "romtools/html_text.h"
#include "startup.h"
#include "version/version.h"
#include "workers/dumpthread.h"
#include "workers/flashthread.h"
#include "workers/infothread.h"
#include "workers/upfwthread.h"

namespace {

QStringList paragraphs(const Console* console) {
    QStringList out;
    // The separators "<hr><br>" make blocks without text; the lines are the rest.
    for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().trimmed().isEmpty())
            out << b.text();
    return out;
}

// Answers file dialogs with fixed paths and counts them; answers questions
// with `yes`.
struct ScriptedDialogs : dialogs::Provider {
    QString answer;
    int asked = 0;
    bool yes = false;
    QStringList questions;
    bool question(QWidget*, const QString&, const QString& text) override {
        questions << text;
        return yes;
    }
    QString caption, filter, dir;
    QString getOpenFileName(QWidget*, const QString& c, const QString& d, const QString& f) override {
        ++asked;
        caption = c, dir = d, filter = f;
        return answer;
    }
    QString getSaveFileName(QWidget*, const QString& c, const QString& d, const QString& f) override {
        ++asked;
        caption = c, dir = d, filter = f;
        return answer;
    }
};

// No mounted volume, and one reader/writer attached but not mounted.
struct UnmountedOnly : quelpa::platform::Platform {
    std::vector<quelpa::platform::Volume> list_volumes() override { return {}; }
    std::string join(const std::string& root, const std::string& name) override {
        return root + "/" + name;
    }
    std::unique_ptr<quelpa::platform::UncachedFile> open_uncached(const std::string&) override {
        return nullptr;
    }
    quelpa::platform::WriteResult write_file(const std::string&, const std::uint8_t*,
                                             std::size_t) override {
        return {};
    }
    std::vector<quelpa::platform::UnmountedVolume> unmounted_volumes() override {
        return {{"/dev/sdb1", "PCE_PCB02"}};
    }
};

bool idle(const Gui& g) {
    return g.infoButton->isEnabled() && g.dumpButton->isEnabled() && g.flashButton->isEnabled() &&
           g.updateButton->isEnabled() && !g.stopButton->isEnabled();
}

bool busy(const Gui& g) {
    return !g.infoButton->isEnabled() && !g.dumpButton->isEnabled() &&
           !g.flashButton->isEnabled() && !g.updateButton->isEnabled() && g.stopButton->isEnabled();
}

} // namespace

class TestGui : public QObject {
    Q_OBJECT
    // Buttons pressed here run their operations: discovery is kept to a
    // folder of this test with no reader/writer in it, so a reader mounted on
    // the machine is never sent a command.
    QTemporaryDir noReader_;
private slots:
    void initTestCase() { quelpa::platform::restrict_to(noReader_.path().toStdString()); }
    void cleanupTestCase() { quelpa::platform::restrict_to({}); }
    void startupState() {
        Gui g;
        QVERIFY(g.windowTitle().startsWith("Quelpa 2.0 build - "));
        // The title's number is the one the programs print with --version.
        QVERIFY(g.windowTitle().startsWith(
            QString("Quelpa %1 build - ").arg(quelpa::version_number())));
        const QString date = g.windowTitle().mid(QString("Quelpa 2.0 build - ").size());
        QVERIFY2(QRegularExpression("^[A-Z][a-z]{2} [ 123]\\d \\d{4}$").match(date).hasMatch(),
                 qPrintable(date));

        const QStringList lines = paragraphs(g.console);
        // HTML shows the two spaces after the button name as one.
        QCOMPARE(lines, (QStringList{"Press Info to show cartridge info !",
                                     "Press Dump to dump cartridge rom !",
                                     "Press Flash to flash cartridge !"}));
        const QString html = g.console->toHtml();
        // Bold is written as weight 600 by Qt 5 and 700 by Qt 6.
        QVERIFY(html.contains("color:#ffe500") &&
                (html.contains("font-weight:600") || html.contains("font-weight:700")));
        QCOMPARE(html.count("<hr"), 2);

        QCOMPARE(g.progressBar->minimum(), 0);
        QCOMPARE(g.progressBar->maximum(), 1);
        QCOMPARE(g.progressBar->value(), 0);
        QVERIFY(idle(g));
        QVERIFY(g.toolsButton->isEnabled() && g.aboutButton->isEnabled());
        QCOMPARE(g.progressBar->styleSheet(),
                 QString("color: blue;selection-background-color: green;"));
        QCOMPARE(g.infoButton->minimumHeight(), 33);
        QCOMPARE(g.aboutButton->minimumHeight(), 28);
        QCOMPARE(g.console->minimumWidth(), 400);
        QVERIFY(g.console->isReadOnly());
        QCOMPARE(g.console->palette().color(QPalette::Inactive, QPalette::Base), QColor(0x70, 0x92, 0xBE));
    }

    // A larger window gives its extra height to the console; the progress row
    // stays right under it and the console keeps its minimum width.
    void consoleGrowsWithTheWindow() {
        Gui g;
        g.show();
        // Not every platform plugin reports an offscreen window as exposed:
        // the layout has run once the shown window's events are handled.
        QCoreApplication::processEvents();
        const int before = g.console->height();
        g.resize(g.width() + 200, g.height() + 300);
        QTRY_VERIFY(g.console->height() >= before + 250);
        const int consoleBottom = g.console->geometry().bottom();
        QVERIFY(g.progressBar->geometry().top() > consoleBottom);
        QVERIFY(g.progressBar->geometry().top() - consoleBottom < 40);
        QVERIFY(g.height() - g.progressBar->geometry().bottom() < 40);
        QCOMPARE(g.console->minimumWidth(), 400);
    }

    void slotOrderIsTheMethodTable() {
        const QMetaObject* mo = &Gui::staticMetaObject;
        const QStringList expected{"canceled()",  "info(QString)", "flash()",
                                   "dump()",      "startup_info()", "print_error(int)",
                                   "status()",    "about()",        "tools()",
                                   "update()",    "setProgress(int,int)", "setPhase(QString)",
                                   "setEnabledButtons(bool)"};
        QStringList actual;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            actual << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(actual, expected);
    }

    // Lines as the program builds them, outside texts escaped: the console
    // shows those texts exactly, in lines with tags and in lines without.
    void outsideTextsShowAsTheyAre_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("shown");
        const auto esc = [](const char* t) {
            return QString::fromStdString(quelpa::html_escape(t));
        };
        QTest::newRow("game name") << "1:" + esc("BONK & CO") << QStringList{"1:BONK & CO"};
        QTest::newRow("label with a line feed")
            << "Title name: \n" + esc("<b>A \"&\" B</b>")
            << QStringList{"Title name: ", "<b>A \"&\" B</b>"};
        QTest::newRow("entity text stays text")
            << "Device: " + esc("&amp; &lt;") << QStringList{"Device: &amp; &lt;"};
        QTest::newRow("line with tags")
            << "<span style=\"color:#FF0000;\">FILE: </span>" + esc("a&b>c.pce")
            << QStringList{"FILE: a&b>c.pce"};
        QTest::newRow("line feed inside a name")
            << "Device: " + esc("X\nY") << QStringList{"Device: X", "Y"};
        QTest::newRow("bidirectional controls in a line with tags")
            << "<b>FILE: </b>" + esc("a\u202eb\u2066c\u200fd")
            << QStringList{"FILE: a\\u202eb\\u2066c\\u200fd"};
        QTest::newRow("bidirectional control in a line without tags")
            << "Device: " + esc("x\u061cy") << QStringList{"Device: x\\u061cy"};
    }
    void outsideTextsShowAsTheyAre() {
        QFETCH(QString, line);
        QFETCH(QStringList, shown);
        Console console;
        console.output(line);
        QStringList blocks;
        for (QTextBlock b = console.document()->begin(); b.isValid(); b = b.next())
            blocks << b.text();
        QCOMPARE(blocks, shown);
    }

    void printErrorOutcomes_data() {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("line");
        QTest::newRow("failure") << 0 << ">Failure!";
        QTest::newRow("success") << 1 << ">Success!";
        QTest::newRow("two") << 2 << "";
        QTest::newRow("minus one") << -1 << "";
    }
    void printErrorOutcomes() {
        QFETCH(int, err);
        QFETCH(QString, line);
        Gui g;
        g.setEnabledButtons(false);
        g.setProgress(5, 10);
        QVERIFY(busy(g));
        g.print_error(err);
        QStringList lines = paragraphs(g.console);
        QCOMPARE(lines.size(), line.isEmpty() ? 3 : 4);
        if (!line.isEmpty())
            QCOMPARE(lines[3], line);
        QCOMPARE(g.console->toHtml().count("<hr"), 3);
        // A success leaves the bar full; any other end keeps it where the
        // run ended.
        if (err == 1) {
            QCOMPARE(g.progressBar->value(), g.progressBar->maximum());
            QCOMPARE(g.progressBar->text(), QString("Done 100%"));
        } else {
            QCOMPARE(g.progressBar->maximum(), 10);
            QCOMPARE(g.progressBar->value(), 5);
        }
        QVERIFY(idle(g));
    }

    // Each part of a run names itself on the bar; a new run starts empty.
    void progressBarNamesThePartOfTheRun() {
        Gui g;
        g.setEnabledButtons(false);
        g.setPhase("Erase %p%");
        g.setProgress(1, 4);
        QCOMPARE(g.progressBar->text(), QString("Erase 25%"));
        g.setPhase("Write %p%");
        QCOMPARE(g.progressBar->text(), QString("Write 0%"));
        g.print_error(1);
        g.setEnabledButtons(false);
        QCOMPARE(g.progressBar->text(), QString("0%"));
    }

    void setProgressSetsRangeThenValue() {
        Gui g;
        g.setProgress(196608, 393216);
        QCOMPARE(g.progressBar->maximum(), 393216);
        QCOMPARE(g.progressBar->value(), 196608);
    }

    // The names a dump gives cards of the list: a SuperGrafx card's ends in
    // .sgx; characters a file system refuses are replaced.
    void cardFileNames_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("American card") << 323 << "Alien Crush (USA).pce";
        QTest::newRow("SuperGrafx card") << 419 << "1941 - Counter Attack (Japan).sgx";
    }
    void cardFileNames() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(quelpa::card_file_name(row)), name);
        QCOMPARE(QString::fromStdString(quelpa::safe_file_name("Ys: I/II? <\"x\"> ...")),
                 QString("Ys_ I_II_ __x__"));
    }

    // Without a reader, Dump and Flash say what Info says and ask for no
    // file: the user never picks one for a run that cannot start.
    void withoutAReaderDumpAndFlashAskForNoFile() {
        UnmountedOnly unmounted;
        for (quelpa::platform::Platform* os :
             {static_cast<quelpa::platform::Platform*>(nullptr),
              static_cast<quelpa::platform::Platform*>(&unmounted)}) {
            quelpa::platform::install(os);
            Gui g;
            ScriptedDialogs d;
            d.answer = QDir::temp().filePath("quelpa-test-gui-no-reader.pce");
            dialogs::install(&d);
            g.dumpButton->click();
            g.flashButton->click();
            dialogs::install(nullptr);
            quelpa::platform::install(nullptr);
            QCOMPARE(d.asked, 0);
            QVERIFY(idle(g));
            QVERIFY(!g.dumpThread->isRunning() && !g.flashThread->isRunning());
            const QStringList lines = paragraphs(g.console);
            QCOMPARE(lines.count("Can not find device."), 2);
            QCOMPARE(lines.count("Mount it, then try again: udisksctl mount -b /dev/sdb1"),
                     os ? 2 : 0);
            QVERIFY2(lines.filter(QRegularExpression("^>(Success|Failure)!$")).isEmpty(),
                     qPrintable(lines.join('|')));
        }
    }

    // Update asks first (No: nothing runs); it cannot be stopped, so Stop
    // stays off while it runs.
    void updateAsksThenGoesBusyWithoutStopAndBack() {
        Gui g;
        ScriptedDialogs d;
        dialogs::install(&d);
        g.updateButton->click();
        QCOMPARE(d.questions.size(), 1);
        QVERIFY2(d.questions.front().contains("its current firmware is not known"),
                 qPrintable(d.questions.front()));
        QVERIFY(idle(g));
        QVERIFY(!g.console->toPlainText().contains("Start Update firmware."));
        d.yes = true;
        g.updateButton->click();
        dialogs::install(nullptr);
        QVERIFY(!g.infoButton->isEnabled() && !g.dumpButton->isEnabled() &&
                !g.flashButton->isEnabled() && !g.updateButton->isEnabled());
        QVERIFY(!g.stopButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QVERIFY(g.console->toPlainText().contains("Can not found device Driver."));
    }

    void stopReachesAllThreeWorkers() {
        Gui g;
        g.setEnabledButtons(false); // Stop is enabled only while busy
        QVERIFY(g.dumpThread->cancelFlag.loadAcquire() == 0);
        g.stopButton->click();
        QCOMPARE(g.dumpThread->cancelFlag.loadAcquire(), 1);
        QCOMPARE(g.flashThread->cancelFlag.loadAcquire(), 1);
        QCOMPARE(g.upFWThread->cancelFlag.loadAcquire(), 1);
    }

    void canceledClearsTheConsole() {
        Gui g;
        g.canceled();
        QCOMPARE(g.console->toPlainText(), QString());
    }

    void dialogsAreModalWhileAWorkerWritesToTheConsole() {
        Gui g;
        const int before = paragraphs(g.console).size();
        bool sawModal = false;
        int duringDialog = 0;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            sawModal = w && qobject_cast<QDialog*>(w);
            QTRY_VERIFY_WITH_TIMEOUT(paragraphs(g.console).size() > before, 20000);
            duringDialog = paragraphs(g.console).size();
            if (w)
                w->close();
        });
        ScriptedDialogs yes; // Update's question, answered at once
        yes.yes = true;
        dialogs::install(&yes);
        g.update(); // a worker reports while the About dialog is open
        dialogs::install(nullptr);
        g.about();
        QVERIFY(sawModal);
        QVERIFY(duringDialog > before);
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);

        bool toolsModal = false;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            toolsModal = w && w->objectName() == "Dialog";
            if (w)
                w->close();
        });
        g.tools();
        QVERIFY(toolsModal);
    }

    void infoNamesAReaderThatIsNotMounted() {
        UnmountedOnly os;
        quelpa::platform::install(&os);
        Gui g;
        g.infoButton->click();
        quelpa::platform::install(nullptr);
        const QStringList lines = paragraphs(g.console);
        const int at = lines.indexOf("Can not find device.");
        QVERIFY2(at >= 0, qPrintable(lines.join('|')));
        QCOMPARE(lines.mid(at + 1, 2),
                 QStringList({"A reader/writer is attached but not mounted: /dev/sdb1 (PCE_PCB02)",
                              "Mount it, then try again: udisksctl mount -b /dev/sdb1"}));
    }

    void aboutDialogTexts() {
        Gui g;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), QString("About"));
            auto* box = w->findChild<QGroupBox*>();
            QVERIFY(box);
            QCOMPARE(box->title(), QString("Varnok Series"));
            const auto labels = box->findChildren<QLabel*>();
            QCOMPARE(labels.size(), 4);
            QCOMPARE(labels[0]->text(), QString("Quelpa"));
            QVERIFY(labels[1]->text().contains(QString::fromStdString(quelpa::version_text())));
            QVERIFY(labels[2]->text().startsWith("Web site: "));
            QVERIFY(labels[2]->openExternalLinks());
            // The link opens the documentation beside the program, in the
            // build tree as after installing.
            const QString docs = documentationFile(QCoreApplication::applicationDirPath());
            QVERIFY(labels[2]->text().contains(
                "href=\"" + QUrl::fromLocalFile(docs).toString(QUrl::FullyEncoded) + "\""));
            QVERIFY2(QFile::exists(docs), qPrintable(docs));
            QVERIFY(labels[3]->text().startsWith("This program and device, called set, enables to:\n"));
            auto* close = w->findChild<QPushButton*>();
            QCOMPARE(close->text(), QString("Close"));
            close->click();
        });
        g.about();
    }
};

QTEST_MAIN(TestGui)
#include "test_gui.moc"
