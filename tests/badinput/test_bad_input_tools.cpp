// The ROM tools dialog's single-file flow and MultiROM branch with hostile
// files, the file choosers answered through the dialogs seam: every case ends
// (a FIFO is never opened and waited on), says what went wrong in a box, and
// leaves nothing but the chosen output.

#include "dialogs.h"
#include "tools.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct FakeDialogs : dialogs::Provider {
    QStringList openAnswers, saveAnswers, folderAnswers, shown;
    static QString next(QStringList& a) { return a.isEmpty() ? QString() : a.takeFirst(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(openAnswers);
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(saveAnswers);
    }
    QString getNewFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(saveAnswers);
    }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override {
        return next(folderAnswers);
    }
    // Replacing an existing output is what these tests want.
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    void message(QMessageBox::Icon, const QString&, const QString& text) override {
        shown << text;
    }
};

QByteArray game(int n) {
    QByteArray v(n, '\0');
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<char>(i * 7 + (i >> 17));
    v[0x1FFE] = 0x00;
    v[0x1FFF] = static_cast<char>(0xE0);
    return v;
}

// Ends the process when a case blocks, instead of waiting for the test's
// overall time-out without saying which case it was.
class Watchdog {
  public:
    explicit Watchdog(const char* what) : what_(what), thread_([this] {
        for (int i = 0; i < 200 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done_) {
            std::fprintf(stderr, "blocked: %s\n", what_);
            std::_Exit(1);
        }
    }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

  private:
    const char* what_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

class TestBadInputTools : public QObject {
    Q_OBJECT
    FakeDialogs fake;
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& n) const { return dir->filePath(n); }
    void write(const QString& n, const QByteArray& data) {
        QFile f(path(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList listing() const {
        QStringList l;
        QDirIterator it(dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                         QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            l << QDir(dir->path()).relativeFilePath(it.next());
        l.sort();
        return l;
    }

  private slots:
    void init() {
        fake = FakeDialogs();
        dialogs::install(&fake);
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { dialogs::install(nullptr); }

    void singleFile_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("written");
        const QString big = "The ROM file is 8388609 bytes, more than the 3145728 bytes (3 MiB) a "
                            "conversion takes; nothing was converted.";
        QTest::newRow("FIFO as input") << "pipe.pce" << "out.pce" << QStringList{"Open ROM error."} << false;
        QTest::newRow("8 MiB + 1") << "big.pce" << "out.pce" << QStringList{big} << false;
        // %2 stands for the input's path.
        QTest::newRow("foreign names")
            << "ゲーム Ü.pce" << "出力 é.pce"
            << QStringList{"Conversion OK.\n%2 (131072 bytes, PC Engine form) -> %1 (131072 bytes, "
                           "PC Engine form, no header)"}
            << true;
        QTest::newRow("512 bytes") << "header.pce" << "out.pce"
                                   << QStringList{"The ROM is empty after its 512-byte header."} << false;
        // %1 stands for the output's path.
        QTest::newRow("FIFO as output")
            << "in.pce" << "pipe.pce"
            << QStringList{"Open File error.. %1 is a FIFO, not a regular file; nothing was written."}
            << false;
    }
    void singleFile() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QStringList, messages);
        QFETCH(bool, written);
        write("in.pce", game(0x20000));
        write("big.pce", QByteArray(0x800001, 0x11));
        write("header.pce", QByteArray(512, 'h'));
        write("ゲーム Ü.pce", game(0x20000));
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.pce")).constData(), 0644), 0);
        const QStringList before = listing();

        Watchdog watch("single-file flow");
        Tools d;
        fake.openAnswers = QStringList{path(input)};
        fake.saveAnswers = QStringList{path(output)};
        d.f_conversion();
        QCOMPARE(fake.shown, messages.replaceInStrings("%1", path(output))
                                 .replaceInStrings("%2", path(input)));
        QStringList expected = before;
        if (written) {
            expected << output;
            expected.sort();
        }
        QCOMPARE(listing(), expected);
        if (written)
            QVERIFY(QFileInfo(path(output)).isFile());
    }

    // A folder with a FIFO, symbolic-link loops, an empty file, a folder
    // named like a game and a game with a foreign name: the real games are
    // joined, the loops and the FIFO are passed over without blocking.
    void multiRomFolder() {
        QDir(dir->path()).mkpath("games/folder.pce");
        write("games/good.pce", game(0x20000));
        write("games/ゲーム.pce", game(0x20000));
        write("games/empty.pce", {});
        QCOMPARE(::mkfifo(QFile::encodeName(path("games/pipe.pce")).constData(), 0644), 0);
        QVERIFY(QFile::link("self.pce", path("games/self.pce")));
        QVERIFY(QFile::link("b.pce", path("games/a.pce")));
        QVERIFY(QFile::link("a.pce", path("games/b.pce")));
        QVERIFY(QFile::link(".", path("games/up.pce")));
        const QStringList before = listing();

        Watchdog watch("MultiROM branch");
        Tools d;
        d.findChild<QCheckBox*>("radioButtonMultiROM")->click();
        fake.folderAnswers = QStringList{path("games")};
        fake.saveAnswers = QStringList{path("multi.pce")};
        d.f_setInputPath();
        d.f_conversion();
        QCOMPARE(fake.shown.size(), 1);
        QVERIFY2(fake.shown[0].startsWith("Conversion OK.\n"), qPrintable(fake.shown[0]));
        // Every name that is no game file is listed with why.
        for (const char* why : {"a.pce is a symbolic link that leads to no file",
                                "empty.pce cannot be read or is empty",
                                "folder.pce is a folder, not a file",
                                "pipe.pce is a FIFO, not a regular file"})
            QVERIFY2(fake.shown[0].contains(QString("\n") + why), why);
        QStringList expected = before;
        expected << "multi.pce";
        expected.sort();
        QCOMPARE(listing(), expected);
        // The two real games and the menu.
        QCOMPARE(QFileInfo(path("multi.pce")).size(), qint64(3 * 0x20000));
    }

    // Root reads a mode-000 file, so this case can only show something when
    // the test runs as another user.
    void unreadableInput() {
        if (::geteuid() == 0)
            QSKIP("root reads mode-000 files; the CLI table runs this case as nobody");
        write("locked.pce", game(0x20000));
        QVERIFY(QFile::setPermissions(path("locked.pce"), {}));
        Tools d;
        fake.openAnswers = QStringList{path("locked.pce")};
        fake.saveAnswers = QStringList{path("out.pce")};
        d.f_conversion();
        QCOMPARE(fake.shown, QStringList{"Open ROM error."});
        QVERIFY(!QFile::exists(path("out.pce")));
    }
};

QTEST_MAIN(TestBadInputTools)
#include "test_bad_input_tools.moc"
