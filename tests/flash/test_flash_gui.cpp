// The Flash button of the main window, offscreen, against quelpa-emu over
// FUSE: the file chosen through the dialogs seam is written and reads back
// byte for byte; Stop ends a flash as a failure and the next one runs.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "console.h"
#include "device/platform/platform.h"
#include "dialogs.h"
#include "emu_mount.h"
#include "gui.h"
#include "operations/buffers.h"
#include "operations/flash.h"
#include "workers/flashthread.h"

namespace {

struct ChosenFile : dialogs::Provider {
    QString answer;
    // Answered first, one each, before `answer`.
    QStringList queue;
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return queue.isEmpty() ? answer : queue.takeFirst();
    }
};

bool idle(const Gui& g) {
    return g.flashButton->isEnabled() && !g.stopButton->isEnabled();
}

QByteArray pattern(int n, int seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 37 + (i >> 8) * 5 + seed) & 0xFF);
    return b;
}

struct NoReport : quelpa::Reporter {
    void show(const char*, const std::string&) override {}
    void show_raw(const std::string&) override {}
    void progress(int, int) override {}
    bool cancelled() override { return false; }
};

} // namespace

class TestFlashGui : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        const std::string why =
            mount.start({"--card=flash-v1", "--erase-ms=50", "--write-delay-ms=5"});
        QVERIFY2(why.empty(), why.c_str());
        quelpa::platform::restrict_to(mount.mountpoint);
        dialogs::install(&chooser);
    }
    void cleanup() {
        dialogs::install(nullptr);
        quelpa::platform::restrict_to({});
        mount.stop();
    }

    void flashButtonWritesTheChosenFile() {
        Gui g;
        const QString path = QString::fromStdString(mount.base + "/game.pce");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pattern(131072, 1));
        f.close();
        chooser.answer = path;
        // Outcomes collected in this thread (queued): a QSignalSpy would be
        // appended to on the worker thread while the test reads it.
        QList<int> ended;
        QObject receiver;
        connect(g.flashThread, &Worker::error, &receiver, [&](int e) { ended << e; });
        QStringList phases;
        connect(g.flashThread, &Worker::phase, &receiver, [&](QString f) { phases << f; });
        g.flashButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 5000);
        // The bar names each part of the run, and a success leaves it full.
        QCOMPARE(phases, (QStringList{"Erase %p%", "Write %p%", "Verify %p%"}));
        QCOMPARE(g.progressBar->value(), g.progressBar->maximum());
        QCOMPARE(g.progressBar->text(), QString("Done 100%"));
        const QString text = g.console->toPlainText();
        QVERIFY2(text.contains("FILE: " + path), qPrintable(text));
        QVERIFY(text.contains("SIZE: 128KB"));
        QVERIFY(text.contains("Flash finished. Time: "));
        QVERIFY(text.contains(">Success!"));
        // Read the card back: the ROM buffer still holds what was written.
        NoReport quiet;
        const quelpa::VerifyOutcome check =
            quelpa::verify_flash(quelpa::rom_buffer(), 131072, quiet);
        QVERIFY(check.read);
        QCOMPARE(check.first_difference, -1L);
        QFile::remove(path);
    }

    // With "With a patch" checked, Flash asks for the patch after the image;
    // the card gets the patched image and the file stays as it was.
    void aPatchChosenBesideTheImageIsWhatTheCardGets() {
        Gui g;
        const QString path = QString::fromStdString(mount.base + "/game.pce");
        const QByteArray game = pattern(131072, 3);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(game);
        f.close();
        const QString patch = QString::fromStdString(mount.base + "/fan.ips");
        QFile p(patch);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write(QByteArray("PATCH\x00\x01\x00\x00\x03"
                           "Eng",
                           13) +
                "EOF");
        p.close();
        g.patchCheck->setChecked(true);
        chooser.queue = QStringList{path, patch};
        QList<int> ended;
        QObject receiver;
        connect(g.flashThread, &Worker::error, &receiver, [&](int e) { ended << e; });
        g.flashButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 5000);
        const QString text = g.console->toPlainText();
        QVERIFY2(ended.at(0) == 1, qPrintable(text));
        QVERIFY2(text.contains("Patch: " + patch + ", IPS with 1 record."), qPrintable(text));
        QVERIFY2(text.contains("PATCH: " + patch), qPrintable(text));
        QByteArray patched = game;
        patched.replace(0x100, 3, "Eng");
        NoReport quiet;
        const quelpa::VerifyOutcome check = quelpa::verify_flash(
            reinterpret_cast<const std::uint8_t*>(patched.constData()), patched.size(), quiet);
        QVERIFY(check.read);
        QCOMPARE(check.first_difference, -1L);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), game);
        f.close();
        QFile::remove(path);
        QFile::remove(patch);
    }

    void stopEndsTheFlashAndTheNextOneRuns() {
        Gui g;
        const QString path = QString::fromStdString(mount.base + "/big.pce");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pattern(524288, 2));
        f.close();
        chooser.answer = path;
        // Outcomes collected in this thread (queued): a QSignalSpy would be
        // appended to on the worker thread while the test reads it.
        QList<int> ended;
        QObject receiver;
        connect(g.flashThread, &Worker::error, &receiver, [&](int e) { ended << e; });
        // Stop as soon as the writing has begun.
        auto once = connect(g.flashThread, &Worker::set_progress, &g, [&](int ile, int max) {
            if (max == 524288 && ile > 0)
                g.stopButton->click();
        });
        g.flashButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        disconnect(once);
        QCOMPARE(ended.at(0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 5000);
        QVERIFY(g.console->toPlainText().contains(">Failure!"));
        QVERIFY(!g.console->toPlainText().contains("Flash finished"));
        // The user learns what the card holds now, and what makes it whole.
        const QRegularExpressionMatch stopped =
            QRegularExpression("Stopped: the card is only partly written now\\. Bytes of the "
                               "image on the card \\(from its start\\), bytes in the image: "
                               "(\\d+), 524288\n")
                .match(g.console->toPlainText());
        QVERIFY2(stopped.hasMatch(), qPrintable(g.console->toPlainText()));
        const int upto = stopped.captured(1).toInt();
        QVERIFY2(upto > 0 && upto < 524288 && upto % 8192 == 0, qPrintable(stopped.captured(1)));
        QVERIFY(g.console->toPlainText().contains(
            "What the card held before is gone from the sectors that were erased. Flash the "
            "image again to make the card whole."));
        // The bar keeps the part the run ended in.
        QVERIFY2(g.progressBar->text().startsWith("Write "), qPrintable(g.progressBar->text()));

        g.flashButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 60000);
        QCOMPARE(ended.at(1), 1);
        // The pieces written before the stop hold the image and the rest is
        // blank: the second run writes without an erase.
        const QString text = g.console->toPlainText();
        const QString sectors = "Sectors changed, sectors of the image, erased, written, kept: ";
        const int last = text.lastIndexOf(sectors);
        QVERIFY2(last >= 0, qPrintable(text));
        QVERIFY2(
            QRegularExpression("^\\d+, 8, 0, ").match(text.mid(last + sectors.size())).hasMatch(),
            qPrintable(text.mid(last)));
        QVERIFY(text.contains("Flash finished"));
        QFile::remove(path);
    }

  private:
    flashtest::EmuMount mount;
    ChosenFile chooser;
};

QTEST_MAIN(TestFlashGui)
#include "test_flash_gui.moc"
