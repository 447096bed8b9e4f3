// "Flash the next card" in the window, against the in-process emulated
// reader/writer whose card change the test makes: a Flash, then two next
// cards (the first of them faulty), each waiting for the card in the slot
// to be taken out and another put in; the table of the cards in the
// console; the button's state; Stop while waiting, and Stop while the next
// card is written.

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>

#include "catalog/identify.h"
#include "console.h"
#include "device/reader_lock.h"
#include "dialogs.h"
#include "flash_card.h"
#include "gui.h"
#include "installed_emulator.h"
#include "operations/card_run.h"
#include "operations/clock.h"
#include "workers/flashthread.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kImageSize = 0x20000; // two sectors

struct ChosenFile : dialogs::Provider {
    QString answer;
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
};

// The system clock, counting the waits between looks at the slot.
struct PollClock : quelpa::SystemClock {
    std::atomic<int> polls{0};
    void wait_ms(int ms) override {
        if (ms == quelpa::kCardRunPollMs)
            ++polls;
        quelpa::SystemClock::wait_ms(ms);
    }
};

std::unique_ptr<quelpa::emu::FlashCard> card(quelpa::Clock& clock, int badSector = -1) {
    quelpa::emu::FlashCardConfig config;
    config.capacity = 0x40000;
    config.sector_erase_ms = 10;
    config.bad_sector = badSector;
    return std::make_unique<quelpa::emu::FlashCard>(config, clock);
}

Bytes head(const quelpa::emu::Card& c) {
    const Bytes& a = dynamic_cast<const quelpa::emu::FlashCard&>(c).array();
    return Bytes(a.begin(), a.begin() + kImageSize);
}

bool idle(const Gui& g) {
    return g.flashButton->isEnabled() && !g.stopButton->isEnabled();
}

QStringList tableLines(const Gui& g) {
    const QStringList lines = g.console->toPlainText().split('\n');
    const int head = lines.lastIndexOf(
        "Card, chip, sectors erased, written, kept, verify, time, CRC-32 read back:");
    QStringList rows;
    for (int i = head + 1; head >= 0 && i < lines.size() && lines[i].contains(", V3, "); ++i)
        rows << lines[i];
    return rows;
}

} // namespace

class TestGuiNextCard : public QObject {
    Q_OBJECT

    void installEmulator(const quelpa::emu::DeviceConfig& config = {}) {
        g.reset();
        emu.reset();
        emu = std::make_unique<quelpa::emu::InstalledEmulator>(card(system), system, config);
        emu->platform().set_data_dir(data.path().toStdString());
    }

    // The image in the test's folder, chosen for the next Flash.
    Bytes chooseImage() {
        Bytes image(kImageSize);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
        const QString path = data.filePath("game.pce");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(image.data()), kImageSize);
        chooser.answer = path;
        return image;
    }

    // Takes the card out, lets the worker see the empty slot (two waits
    // after the change: a whole look in between), and puts the next in.
    void changeCard(PollClock& clock) {
        QTRY_VERIFY_WITH_TIMEOUT(
            g->console->toPlainText().contains("Waiting for the card in the slot to be taken out"),
            10000);
        emu->device().remove_card();
        const int seen = clock.polls;
        QTRY_VERIFY_WITH_TIMEOUT(clock.polls >= seen + 2, 10000);
        QVERIFY(!g->nextCardButton->isEnabled() && g->stopButton->isEnabled());
        QVERIFY(emu->device().insert_next_card());
    }

  private slots:
    void init() {
        installEmulator();
        dialogs::install(&chooser);
    }
    void cleanup() {
        g.reset();
        dialogs::install(nullptr);
        emu.reset();
    }

    void nextCardsAfterAFlashKeepTheTable() {
        const Bytes image = chooseImage();
        const QString path = chooser.answer;
        emu->device().queue_card(card(system, 1));
        emu->device().queue_card(card(system));
        PollClock clock;

        g = std::make_unique<Gui>();
        g->flashThread->setClock(&clock);
        QVERIFY(!g->nextCardButton->isEnabled());
        g->flashButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        QVERIFY(g->console->toPlainText().contains(">Success!"));
        QVERIFY(g->nextCardButton->isEnabled());

        // The second card is faulty: its second sector never takes the image.
        g->nextCardButton->click();
        QVERIFY(!g->nextCardButton->isEnabled() && !g->flashButton->isEnabled());
        changeCard(clock);
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        const QString crc = QString::asprintf(
            "%08x", static_cast<unsigned>(quelpa::crc32(image.size(), image.data())));
        const QString text = g->console->toPlainText();
        QVERIFY2(text.contains("Card 2: flashing.\n") &&
                     text.mid(text.indexOf("Card 2: failed.\n")).contains(">Failure!"),
                 qPrintable(text));
        QStringList rows = tableLines(*g);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(QRegularExpression("^1, V3, 0, 2, 0, verified, \\d+\\.\\d s, " + crc + "$")
                     .match(rows[0])
                     .hasMatch(),
                 qPrintable(rows[0]));
        QVERIFY2(QRegularExpression("^2, V3, 0, 2, 0, differs, \\d+\\.\\d s, [0-9a-f]{8}$")
                     .match(rows[1])
                     .hasMatch(),
                 qPrintable(rows[1]));
        QVERIFY(!rows[1].endsWith(crc));
        // A faulty card does not end the table: the box goes on.
        QVERIFY(g->nextCardButton->isEnabled());

        g->nextCardButton->click();
        changeCard(clock);
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        QVERIFY(g->console->toPlainText().contains("Card 3: verified.\n"));
        rows = tableLines(*g);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[2].startsWith("3, V3, 0, 2, 0, verified, ") && rows[2].endsWith(crc),
                 qPrintable(rows[2]));

        // Each card holds what its row says, and none was flashed twice.
        {
            const auto lock = emu->device().lock();
            const auto& out = emu->device().removed_cards();
            QCOMPARE(out.size(), std::size_t(2));
            QVERIFY(head(*out[0]) == image);
            const Bytes faulty = head(*out[1]);
            QVERIFY(Bytes(faulty.begin(), faulty.begin() + 0x10000) ==
                    Bytes(image.begin(), image.begin() + 0x10000));
            QVERIFY(faulty != image);
            QVERIFY(head(emu->device().card()) == image);
        }

        // Stop while waiting: nothing is flashed, the table stays and the
        // next card can still follow.
        const auto writes = [this] {
            const std::vector<std::string> trace = emu->device().trace();
            return std::count_if(trace.begin(), trace.end(),
                                 [](const std::string& l) { return l.rfind("WRITE_V", 0) == 0; });
        };
        const auto written = writes();
        g->nextCardButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(g->console->toPlainText().contains("(card 4)..."), 10000);
        g->stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 10000);
        QVERIFY(g->console->toPlainText().contains(
            "Stopped on request while waiting for the next card.\n>Failure!\n"));
        QCOMPARE(writes(), written);
        QVERIFY(!g->console->toPlainText().contains("Card 4: flashing."));
        QCOMPARE(g->flashThread->cards().size(), std::size_t(3));
        QVERIFY(g->nextCardButton->isEnabled());

        // A Flash that fails begins a new table without a first card.
        chooser.answer = data.filePath("missing.pce");
        g->flashButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        QVERIFY(!g->nextCardButton->isEnabled());
        QVERIFY(g->flashThread->cards().empty());
        QFile::remove(path);
    }

    // Stop while the next card is written ends that card where it is, as
    // Stop ends a Flash: its row says so, the reader is free again and the
    // window can flash again.
    void stopWhileTheNextCardIsWrittenEndsThatCard() {
        // Slow commands: the stop lands while the card is being written.
        quelpa::emu::DeviceConfig config;
        config.faults.write_delay_ms = 30;
        installEmulator(config);
        const Bytes image = chooseImage();
        emu->device().queue_card(card(system));
        PollClock clock;
        g = std::make_unique<Gui>();
        g->flashThread->setClock(&clock);
        g->flashButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        QVERIFY(g->nextCardButton->isEnabled());

        // The stop comes once the first piece of the second card is written.
        bool clicked = false;
        const auto once =
            connect(g->flashThread, &Worker::set_progress, g.get(), [&](int ile, int max) {
                if (!clicked && max == kImageSize && ile > 0) {
                    clicked = true;
                    g->stopButton->click();
                }
            });
        g->nextCardButton->click();
        changeCard(clock);
        QTRY_VERIFY_WITH_TIMEOUT(idle(*g), 30000);
        disconnect(once);
        QVERIFY(clicked);
        const QString text = g->console->toPlainText();
        const QString card2 = text.mid(text.indexOf("Card 2: flashing.\n"));
        const QRegularExpressionMatch stopped =
            QRegularExpression("Stopped: the card is only partly written now\\. Bytes of the "
                               "image on the card \\(from its start\\), bytes in the image: "
                               "(\\d+), 131072\n")
                .match(card2);
        QVERIFY2(stopped.hasMatch(), qPrintable(text));
        const int upto = stopped.captured(1).toInt();
        QVERIFY2(upto > 0 && upto < kImageSize, qPrintable(stopped.captured(1)));
        QVERIFY(card2.contains("What the card held before is gone from the sectors that were "
                               "erased. Flash the image again to make the card whole."));
        QVERIFY2(card2.contains("Card 2: failed.\n") && card2.contains(">Failure!"),
                 qPrintable(card2));
        QVERIFY(!card2.contains("Verified: the card matches the image."));
        const QStringList rows = tableLines(*g);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(QRegularExpression("^2, V3, 0, 2, 0, stopped, \\d+\\.\\d s, -$")
                     .match(rows[1])
                     .hasMatch(),
                 qPrintable(rows[1]));

        // The window may flash again, and the reader is nobody's.
        QVERIFY(g->flashButton->isEnabled() && g->nextCardButton->isEnabled());
        QVERIFY(!g->stopButton->isEnabled());
        QVERIFY(quelpa::ReaderLock::take("/emu").held());
        {
            const auto lock = emu->device().lock();
            const Bytes held = head(emu->device().card());
            QVERIFY(Bytes(held.begin(), held.begin() + upto) ==
                    Bytes(image.begin(), image.begin() + upto));
            QVERIFY(held != image);
        }
        QFile::remove(chooser.answer);
    }

  private:
    QTemporaryDir data;
    quelpa::SystemClock system;
    ChosenFile chooser;
    std::unique_ptr<quelpa::emu::InstalledEmulator> emu;
    std::unique_ptr<Gui> g;
};

QTEST_MAIN(TestGuiNextCard)
#include "test_gui_nextcard.moc"
