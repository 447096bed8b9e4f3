// "Your DATs": importing, replacing, removing and the states of the user's
// DATs file, with the data folder in a temporary one ($XDG_DATA_HOME on
// Linux, %APPDATA% on Windows) and the file chooser and question answered
// through the dialogs seam.
#include "dat_dialog.h"
#include "dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

#ifdef Q_OS_WIN
const QString kStore = QStringLiteral("Quelpa/dats.tsv");
#else
const QString kStore = QStringLiteral("quelpa/dats.tsv");
#endif

struct Asked {
    QString kind, caption, text;
};

// Answers the file chooser and the questions from queues and records them.
struct FakeDialogs : dialogs::Provider {
    QStringList openAnswers;
    QList<bool> questionAnswers;
    QList<Asked> asked;

    QString getOpenFileName(QWidget*, const QString& c, const QString&, const QString& f) override {
        asked.append({"open", c, f});
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        asked.append({"question", title, text});
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    void message(QMessageBox::Icon, const QString&, const QString& text) override {
        asked.append({"message", QString(), text});
    }
};

// A DAT called `name` with one entry per game of `games`; a game named
// "nodump" is a nodump entry, one named "nochecksum" has no checksum.
QByteArray dat(const QString& name, const QString& version, const QStringList& games) {
    QString xml = "<?xml version=\"1.0\"?>\n<datafile><header><name>" + name + "</name>";
    if (!version.isEmpty())
        xml += "<version>" + version + "</version>";
    xml += "</header>\n";
    int n = 0;
    for (const QString& g : games) {
        QString rom = QStringLiteral("<rom name=\"%1.pce\" size=\"8192\"").arg(g);
        if (g == "nodump")
            rom += " status=\"nodump\"";
        else if (g != "nochecksum")
            rom += QStringLiteral(
                       " crc=\"0123ab%1\" sha1=\"00112233445566778899aabbccddeeff001122%1\"")
                       .arg(++n, 2, 10, QLatin1Char('0'));
        xml += "<game name=\"" + g + "\">" + rom + "/></game>\n";
    }
    return (xml + "</datafile>\n").toUtf8();
}

} // namespace

class TestDatDialog : public QObject {
    Q_OBJECT

  private:
    FakeDialogs fake;
    std::unique_ptr<QTemporaryDir> dir;

    template <typename T> static T* child(DatDialog& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString write(const QString& name, const QByteArray& data) {
        const QString path = dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(data);
        return path;
    }
    QString storePath() const { return QDir::toNativeSeparators(dir->filePath(kStore)); }
    // The rows as "name|version|entries".
    static QStringList rows(DatDialog& d) {
        QStringList r;
        auto* list = child<QTreeWidget>(d, "datList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            r << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
        }
        return r;
    }
    static QString outcome(DatDialog& d) { return child<QLabel>(d, "datOutcomeLabel")->text(); }
    static void select(DatDialog& d, int row) {
        auto* list = child<QTreeWidget>(d, "datList");
        list->setCurrentItem(list->topLevelItem(row));
    }

  private slots:
    void init() {
        fake = FakeDialogs();
        dialogs::install(&fake);
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
#ifdef Q_OS_WIN
        qputenv("APPDATA", QDir::toNativeSeparators(dir->path()).toUtf8());
#else
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path()));
#endif
    }
    void cleanup() {
        dialogs::install(nullptr);
    }

    void emptyAtFirst() {
        DatDialog d;
        QVERIFY(rows(d).isEmpty());
        QCOMPARE(child<QLabel>(d, "datPlaceLabel")->text(),
                 "Kept in " + storePath() +
                     ". Cards are checked against these DATs after the built-in list.");
        QCOMPARE(child<QLabel>(d, "datStateLabel")->text(), QString("No DAT imported yet."));
        QVERIFY(!child<QPushButton>(d, "datRemoveButton")->isEnabled());
        QVERIFY(child<QLabel>(d, "datOutcomeLabel")->isHidden());
    }

    // Each row imports the test DAT, then the row's file.
    void importOutcome_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected"); // the outcome; "*" stands for the file's path
        QTest::addColumn<QStringList>("listed");
        const QByteArray other = dat("Other DAT", "", {"A", "B", "C"});
        QTest::newRow("another DAT") << other << "Imported \"Other DAT\": 3 entries."
                                     << QStringList{"Test DAT|1|1", "Other DAT||3"};
        QTest::newRow("same name replaces")
            << dat("Test DAT", "2", {"A", "B"}) << "Replaced \"Test DAT\" version 2: 2 entries."
            << QStringList{"Test DAT|2|2"};
        QTest::newRow("entries left out")
            << dat("Other DAT", "7", {"A", "nodump", "nochecksum", "nodump"})
            << "Imported \"Other DAT\" version 7: 1 entries.\n"
               "2 \"nodump\" entries left out: no dump of them exists to match.\n"
               "1 entries left out: no CRC32 or SHA-1, a checksum that is not hex, or no size "
               "up to 8 MiB."
            << QStringList{"Test DAT|1|1", "Other DAT|7|1"};
        QTest::newRow("malformed") << QByteArray("<?xml version=\"1.0\"?><datafile><game")
                                   << "Not imported: *: " << QStringList{"Test DAT|1|1"};
        QTest::newRow("no entry a card holds")
            << dat("Other DAT", "", {"nodump"}) << "Not imported: *: the DAT has no entry"
            << QStringList{"Test DAT|1|1"};
    }
    void importOutcome() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QFETCH(QStringList, listed);
        DatDialog d;
        d.importFile(write("test.dat", dat("Test DAT", "1", {"Homebrew One"})));
        QCOMPARE(outcome(d), QString("Imported \"Test DAT\" version 1: 1 entries."));
        QCOMPARE(rows(d), QStringList{"Test DAT|1|1"});

        const QString path = write("second.dat", file);
        d.importFile(path);
        if (expected.startsWith("Not imported"))
            QVERIFY2(outcome(d).startsWith(expected.replace("*", QDir::toNativeSeparators(path))),
                     qPrintable(outcome(d)));
        else
            QCOMPARE(outcome(d), expected);
        QCOMPARE(rows(d), listed);
        QVERIFY(!child<QLabel>(d, "datOutcomeLabel")->isHidden());
        // A new dialog reads the same from the file.
        DatDialog again;
        QCOMPARE(rows(again), listed);
    }

    void importButtonAsksForTheFile() {
        DatDialog d;
        auto* button = child<QPushButton>(d, "datImportButton");
        QTest::mouseClick(button, Qt::LeftButton); // cancelled
        QVERIFY(rows(d).isEmpty());
        QVERIFY(outcome(d).isEmpty());
        fake.openAnswers = QStringList{write("a.xml", dat("Test DAT", "1", {"Homebrew One"}))};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rows(d), QStringList{"Test DAT|1|1"});
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[0].caption, QString("Import a DAT file"));
        QCOMPARE(fake.asked[0].text, QString("DAT files, Logiqx XML or clrmamepro text "
                                             "(*.dat *.xml *.txt *.zip);;All files (*)"));
    }

    void removeAsksFirst() {
        DatDialog d;
        d.importFile(write("a.dat", dat("First", "1", {"A"})));
        d.importFile(write("b.dat", dat("Second", "1", {"B"})));
        auto* remove = child<QPushButton>(d, "datRemoveButton");
        QVERIFY(!remove->isEnabled());
        select(d, 1);
        QVERIFY(remove->isEnabled());

        fake.questionAnswers = {false};
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(rows(d), (QStringList{"First|1|1", "Second|1|1"}));
        QCOMPARE(fake.asked.last().kind, QString("question"));
        QCOMPARE(fake.asked.last().text,
                 QString("Remove \"Second\"? Cards are then no longer checked against it."));

        fake.questionAnswers = {true};
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(rows(d), QStringList{"First|1|1"});
        QCOMPARE(outcome(d), QString("Removed \"Second\"."));
        QVERIFY(!remove->isEnabled());
        DatDialog again;
        QCOMPARE(rows(again), QStringList{"First|1|1"});
        // Only the question was shown; no message box.
        for (const Asked& a : fake.asked)
            QVERIFY(a.kind != "message");
    }

    void unusableFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("state");
        QTest::newRow("damaged")
            << QByteArray("# Quelpa DATs 1\nD\tTest DAT\t1\t\nR\tnot a size\n")
            << "The file is damaged (line 3) and is not used; importing is refused until it is "
               "removed.";
        QTest::newRow("foreign") << QByteArray("name,size\n")
                                 << "The file is not a DATs file of Quelpa and is not used; "
                                    "importing is refused until it is removed.";
    }
    void unusableFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, state);
        write(kStore, content);
        DatDialog d;
        d.show();
        auto* stateLabel = child<QLabel>(d, "datStateLabel");
        QCOMPARE(stateLabel->text(), state);
        QVERIFY(stateLabel->isVisible());
        QVERIFY(!child<QTreeWidget>(d, "datList")->isVisible());
        QVERIFY(!child<QPushButton>(d, "datRemoveButton")->isEnabled());

        d.importFile(write("test.dat", dat("Test DAT", "1", {"Homebrew One"})));
        QVERIFY2(outcome(d).startsWith("Not imported: " + storePath() +
                                       ": the DATs file is damaged or not ours"),
                 qPrintable(outcome(d)));
        QCOMPARE(stateLabel->text(), state);
        QFile f(dir->filePath(kStore));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void chineseTexts() {
        QTranslator translator;
        QVERIFY(translator.load(QUELPA_QM_FILE));
        qApp->installTranslator(&translator);
        {
            DatDialog d;
            QCOMPARE(d.windowTitle(), QString::fromUtf8("我的 DAT"));
            QVERIFY(child<QLabel>(d, "datPlaceLabel")->text().contains(storePath()));
            d.importFile(write("test.dat", dat("Test DAT", "1", {"Homebrew One"})));
            QVERIFY(outcome(d).contains(QString::fromUtf8("已导入")));
        }
        qApp->removeTranslator(&translator);
    }
};

QTEST_MAIN(TestDatDialog)
#include "test_dat_dialog.moc"
