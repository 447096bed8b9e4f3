// The window's Info, Dump and Flash through the workers against a reader/writer
// the caller attached and named in QUELPA_TEST_DRIVE (a drive letter such as
// "P:" on Windows, a mount point elsewhere): scripts/test-windows.sh maps the
// emulated one (a V3 flash card) to a removable drive under wine. Without the
// variable the test is skipped: it never talks to a reader it was not given.

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "console.h"
#include "device/platform/platform.h"
#include "dialogs.h"
#include "gui.h"
#include "workers/dumpthread.h"
#include "workers/flashthread.h"

namespace {

struct Answers : dialogs::Provider {
    QString open, save;
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return open;
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return save;
    }
};

bool idle(const Gui& g) {
    return g.infoButton->isEnabled() && g.dumpButton->isEnabled() && g.flashButton->isEnabled() &&
           !g.stopButton->isEnabled();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses the button and waits for its worker's one outcome (1: success).
int run(Gui& g, QPushButton* button, Worker* worker) {
    QList<int> ended;
    QObject receiver;
    QObject::connect(worker, &Worker::error, &receiver, [&](int e) { ended << e; });
    button->click();
    if (!QTest::qWaitFor([&] { return ended.size() == 1 && idle(g); }, 60000))
        return -1;
    return ended.at(0);
}

} // namespace

class TestGuiDrive : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        drive = qEnvironmentVariable("QUELPA_TEST_DRIVE");
        if (drive.isEmpty())
            QSKIP("QUELPA_TEST_DRIVE names no reader/writer");
        QVERIFY(dir.isValid());
        quelpa::platform::restrict_to(drive.toStdString());
        dialogs::install(&answers);
    }
    void cleanupTestCase() {
        dialogs::install(nullptr);
        quelpa::platform::restrict_to({});
    }

    void infoNamesTheDeviceAndTheFlashCard() {
        Gui g;
        g.infoButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);
        const QString text = g.console->toPlainText();
        QVERIFY2(text.contains("Device: PCE_PCB02_FW301"), qPrintable(text));
        QVERIFY2(!text.contains("No device"), qPrintable(text));
    }

    void flashThenDumpGivesTheImageBack() {
        Gui g;
        QByteArray image(256 * 1024, '\0');
        // Bytes a card could hold: a regular pattern repeats where an
        // address line is set, which the dump takes for a stuck line.
        quint32 x = 0x2545F491u;
        for (int i = 0; i < image.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image[i] = static_cast<char>(x & 0xFF);
        }
        answers.open = dir.filePath("image.pce");
        QFile f(answers.open);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();
        QCOMPARE(run(g, g.flashButton, g.flashThread), 1);
        QVERIFY2(g.console->toPlainText().contains(">Success!"), qPrintable(g.console->toPlainText()));

        answers.save = dir.filePath("back.pce");
        QCOMPARE(run(g, g.dumpButton, g.dumpThread), 1);
        const QString text = g.console->toPlainText();
        QVERIFY2(text.contains("Dump rom success!"), qPrintable(text));
        const QByteArray back = readAll(answers.save);
        QVERIFY(back.size() >= image.size());
        QVERIFY(back.left(image.size()) == image);
    }

  private:
    QString drive;
    QTemporaryDir dir;
    Answers answers;
};

QTEST_MAIN(TestGuiDrive)
#include "test_gui_drive.moc"
