// The window's Info and Dump buttons against quelpa-emu mounted over FUSE,
// offscreen: the console lines of the Info report, and a dump through the
// worker thread into the file the save dialog answered.

#include <QProcess>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTranslator>
#include <QtTest>

#include <algorithm>

#include "console.h"
#include "device/platform/platform.h"
#include "dialogs.h"
#include "gui.h"
#include "startup.h"
#include "workers/dumpthread.h"

namespace {

QStringList lines(const Console* console) {
    QStringList out;
    for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

struct SaveAnswer : dialogs::Provider {
    QString answer;
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
};

bool mounted(const QString& mountpoint) {
    QFile info("/proc/self/mountinfo");
    if (!info.open(QIODevice::ReadOnly))
        return false;
    // Field 5 is the mount point; the file system type follows " - ".
    for (const QString& line : QString::fromUtf8(info.readAll()).split('\n')) {
        const QStringList f = line.split(' ');
        if (f.size() > 5 && f[4] == mountpoint && line.contains(" - fuse.quelpa-emu "))
            return true;
    }
    return false;
}

} // namespace

class TestGuiInfoDump : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Learned card checksums stay in the test's folder.
        qputenv("XDG_DATA_HOME", dir.filePath("xdg-data").toUtf8());
        mountpoint = dir.filePath("mnt");
        QVERIFY(QDir().mkpath(mountpoint));
        emu.setProgram(QUELPA_EMU_PATH);
        emu.setArguments({mountpoint, QStringLiteral("--image=" QUELPA_FIXTURE_DIR "/banked.pce"),
                          "--trace=" + dir.filePath("trace.txt")});
        emu.setProcessChannelMode(QProcess::ForwardedChannels);
        emu.start();
        QVERIFY(emu.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(mounted(mountpoint), 5000);
        // Other mounts of quelpa-emu may exist on this machine: talk to ours.
        quelpa::platform::restrict_to(mountpoint.toStdString());
    }

    void cleanupTestCase() {
        quelpa::platform::restrict_to({});
        emu.terminate();
        emu.waitForFinished(5000);
        if (mounted(mountpoint))
            QProcess::execute("fusermount3", {"-u", "-z", mountpoint});
    }

    void infoPrintsTheReport() {
        Gui g;
        const int before = lines(g.console).size();
        g.infoButton->click();
        const QStringList got = lines(g.console).mid(before);
        const QStringList expected = {
            "Reader/writer: " + QFileInfo(mountpoint).canonicalFilePath() + " (PCE_EMU)",
            "--Device information--", "Device: PCE_PCB02_FW301", "", "",
            "--Cartridge information--", "Title name: ", "Street Fighter II' - Champion Edition",
            QString::fromUtf8("ストリートファイターIIダッシュ"), "Year: 1993",
            "Company: NEC Home Electronics", "Size: 2621440", "Region: Japan",
            // The form line's line feed is HTML white space.
            "Type: PCE Cartridge "};
        QCOMPARE(got.mid(0, expected.size()), expected);
        // Then the closing rule, which makes blocks of its own without text.
        for (const QString& rest : got.mid(expected.size()))
            QVERIFY(rest.trimmed().isEmpty() || rest == QString(QChar(0x2028)));
        QVERIFY(g.infoButton->isEnabled());
    }

    void infoInChinese() {
        QTranslator translator;
        QVERIFY(translator.load(QUELPA_QM_FILE));
        qApp->installTranslator(&translator);
        Gui g;
        g.infoButton->click();
        const QString text = g.console->toPlainText();
        qApp->removeTranslator(&translator);
        QVERIFY2(text.contains(QString::fromUtf8("--设备信息--")), qPrintable(text));
        QVERIFY(text.contains(QString::fromUtf8("年份：1993")));
        QVERIFY(text.contains(QString::fromUtf8("类型： PCE 卡带")));
    }

    void dumpWritesTheChosenFile() {
        SaveAnswer answer;
        answer.answer = dir.filePath("card.pce");
        dialogs::install(&answer);
        Gui g;
        // Outcomes collected in this thread (queued): a QSignalSpy would be
        // appended to on the worker thread while the test reads it.
        QList<int> ended;
        QObject receiver;
        connect(g.dumpThread, &Worker::error, &receiver, [&](int e) { ended << e; });
        g.dumpButton->click();
        QVERIFY(!g.infoButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        dialogs::install(nullptr);
        QCOMPARE(ended.at(0), 1);
        QTRY_VERIFY(g.infoButton->isEnabled());

        QFile saved(answer.answer), fixture(QUELPA_FIXTURE_DIR "/banked.pce");
        QVERIFY(saved.open(QIODevice::ReadOnly) && fixture.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == fixture.readAll());
        const QStringList got = lines(g.console);
        QVERIFY(got.contains("Dump rom success!"));
        QVERIFY(got.contains(">Success!"));
        QVERIFY(std::any_of(got.begin(), got.end(), [](const QString& l) {
            return l.startsWith("Not a known good dump");
        }));
        // No known good dump confirms the made-up card: the second pass
        // selects the four banks again, and the report's lines follow.
        QVERIFY(got.contains("Stable: two reads of the card agree (blocks read again): 0"));
        QVERIFY(std::any_of(got.begin(), got.end(),
                            [](const QString& l) { return l.startsWith("SHA-256 "); }));
        QFile trace(dir.filePath("trace.txt"));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(trace.readAll()).count(QRegularExpression("BUS_WRITE 0x001FF[0-3]")),
            8);
    }

  private:
    QTemporaryDir dir;
    QString mountpoint;
    QProcess emu;
};

QTEST_MAIN(TestGuiInfoDump)
#include "test_gui_infodump.moc"
