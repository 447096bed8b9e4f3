// Info in the window for a card the first block does not name: the quick
// lines at once, then the whole card read on a worker with progress and Stop,
// the window answering events meanwhile (a card whose SHA-1 is not the list's
// is not learned), and an Info served from a learned row. A card only the
// user's DAT knows is named by Info and verified by Dump, which proposes the
// DAT's ROM name. Dump settles reads that disagree by their majority, and
// Stop ends it in either pass with the file untouched. Update asks first,
// keeps Stop off while it writes, and takes a current firmware as a success.

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

#include "../catalog/forge_crc.h"
#include "card.h"
#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/identify.h"
#include "catalog/learned_cards.h"
#include "catalog/user_dats.h"
#include "console.h"
#include "dialogs.h"
#include "flash_card.h"
#include "gui.h"
#include "installed_emulator.h"
#include "operations/clock.h"
#include "romtools/transforms.h"
#include "workers/dumpthread.h"
#include "workers/flashthread.h"
#include "workers/infothread.h"
#include "workers/upfwthread.h"

namespace {

QStringList lines(Console* console) {
    return console->toPlainText().split('\n');
}

bool idle(const Gui& g) {
    return g.infoButton->isEnabled() && !g.stopButton->isEnabled();
}

bool busy(const Gui& g) {
    return !g.infoButton->isEnabled() && !g.dumpButton->isEnabled() &&
           !g.flashButton->isEnabled() && !g.updateButton->isEnabled() && g.stopButton->isEnabled();
}

// An erased flash card in an emulated reader, its data folder a temporary
// one: what a run needs that should get as far as asking for a file.
struct ReaderWithFlashCard {
    QTemporaryDir data;
    quelpa::SystemClock clock;
    quelpa::emu::InstalledEmulator emu{
        std::make_unique<quelpa::emu::FlashCard>(quelpa::emu::FlashCardConfig{}, clock), clock};
    ReaderWithFlashCard() { emu.platform().set_data_dir(data.path().toStdString()); }
};

bool anyWrite(const std::vector<std::string>& trace) {
    return std::any_of(trace.begin(), trace.end(),
                       [](const std::string& l) { return l.rfind("WRITE_V", 0) == 0; });
}

// A forged 384 KiB card (split layout) of a list row outside the eight with
// a known first block, in the TurboGrafx-16 form.
std::vector<std::uint8_t> forged_card(int& row) {
    row = -1;
    for (int r = 0; r < quelpa::kCardCount && row < 0; ++r)
        if (quelpa::card_record(r).size == 0x60000 && !quelpa::card_head_crc_known(r))
            row = r;
    std::vector<std::uint8_t> image(0x60000);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    image[0x1FFE] = 0x00;
    image[0x1FFF] = 0xE0;
    force_crc(image.data(), image.size(), quelpa::card_record(row).image_crc32);
    quelpa::reverseBits(image.data(), static_cast<std::int32_t>(image.size()));
    return image;
}

struct SaveAnswer : dialogs::Provider {
    QString asked_dir;
    QString asked_filter;
    QString answer;
    bool yes = false;      // the answer to a question
    QStringList questions; // the texts asked
    int asked = 0;         // file dialogs shown
    QString caption, filter;
    QString getSaveFileName(QWidget*, const QString& c, const QString& dir,
                            const QString& f) override {
        ++asked;
        caption = c, asked_dir = dir, filter = f, asked_filter = f;
        return answer;
    }
    QString getOpenFileName(QWidget*, const QString& c, const QString& dir,
                            const QString& f) override {
        ++asked;
        caption = c, asked_dir = dir, filter = f, asked_filter = f;
        return answer;
    }
    bool question(QWidget*, const QString&, const QString& text) override {
        questions << text;
        return yes;
    }
};

// A card no known good dump confirms and whose window holds it once: read
// twice.
std::vector<std::uint8_t> unknown_card() {
    std::vector<std::uint8_t> image(0x100000);
    std::uint32_t x = 91;
    for (auto& b : image) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return image;
}

} // namespace

class TestGuiInfo : public QObject {
    Q_OBJECT
  private slots:
    void unknownCardIsReadOnAWorkerAndALearnedRowNamesIt() {
        QTemporaryDir data;
        int row = -1;
        quelpa::SystemClock clock;
        quelpa::emu::DeviceConfig config;
        config.faults.read_delay_ms = 40; // long enough to see the window busy
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(forged_card(row),
                                                  quelpa::emu::HuCardLayout::Split384),
            clock, config);
        emu.platform().set_data_dir(data.path().toStdString());
        const QString title = QString::fromStdString(quelpa::card_record(row).title);
        Gui g;

        // Stop during the read: the run ends as a failure, names nothing.
        g.infoButton->click();
        QVERIFY(g.console->toPlainText().contains("Type: TGX Cartridge"));
        QVERIFY(!g.infoButton->isEnabled() && !g.dumpButton->isEnabled());
        QVERIFY(g.stopButton->isEnabled());
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000); // events flow while the card is read
        QVERIFY(!idle(g));
        g.stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 10000);
        QVERIFY(lines(g.console).contains("Stopped: the card was not identified."));
        QVERIFY(lines(g.console).contains(">Failure!"));
        QVERIFY(!lines(g.console).contains(title));

        // The next run is not stopped and names the card by its contents.
        g.console->clear();
        g.infoButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QStringList got = lines(g.console);
        QVERIFY2(got.contains(title), qPrintable(got.join('\n')));
        QVERIFY(got.contains("Size: 393216"));
        QVERIFY(got.contains(">Success!"));
        QVERIFY(std::any_of(got.begin(), got.end(), [](const QString& l) {
            return l.startsWith("Recognised by its whole contents");
        }));
        QVERIFY2(!std::any_of(got.begin(), got.end(),
                              [](const QString& l) { return l.startsWith("Learned"); }),
                 "made-up bytes never have the list's SHA-1: nothing is learned");

        // With a proven learned row the next one names it from the first
        // 8 KiB, without a worker.
        const std::vector<std::uint8_t> card = forged_card(row);
        const std::string text =
            quelpa::format_learned({{quelpa::crc32(8192, card.data()), row}});
        QFile file(data.filePath("learned-cards.tsv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        g.console->clear();
        g.infoButton->click();
        QVERIFY(idle(g));
        got = lines(g.console);
        QVERIFY(got.contains(title));
        QVERIFY(got.contains("Named from the learned table: from the first 8 KiB of a card read "
                             "whole before; not checked whole this time."));
    }

    void cardOnlyTheUsersDatKnowsIsNamedAndVerified() {
        QTemporaryDir data;
        std::vector<std::uint8_t> image(0x40000);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        const quelpa::Digests d = quelpa::digests(image.data(), image.size());
        quelpa::DatRom rom;
        rom.game = "Homebrew Hero (World)";
        rom.rom = "Homebrew Hero (World).pce";
        rom.size = static_cast<std::int32_t>(image.size());
        rom.crc32 = d.crc32;
        rom.sha1 = d.sha1;
        rom.status = "verified";
        const std::string text = quelpa::format_dat_store({{"Test DAT", "1", "", {rom}}});
        QFile file(data.filePath("dats.tsv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        quelpa::SystemClock clock;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(image, quelpa::emu::HuCardLayout::Linear),
            clock, quelpa::emu::DeviceConfig{});
        emu.platform().set_data_dir(data.path().toStdString());
        Gui g;

        g.infoButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QStringList got = lines(g.console);
        QVERIFY2(got.contains("Named by your DAT, a good dump: Test DAT (1): Homebrew Hero "
                              "(World) [Homebrew Hero (World).pce], verified"),
                 qPrintable(got.join('\n')));

        SaveAnswer save;
        save.answer = data.filePath("saved.pce");
        dialogs::install(&save);
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        dialogs::install(nullptr);
        QCOMPARE(save.asked_dir, QString("./Homebrew Hero (World).pce"));
        got = lines(g.console);
        QVERIFY2(got.contains("Verified: a good dump in your DAT: Test DAT (1): Homebrew Hero "
                              "(World) [Homebrew Hero (World).pce], verified"),
                 qPrintable(got.join('\n')));
        QVERIFY(got.contains("Dump rom success!"));
        QFile saved(save.answer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == QByteArray(reinterpret_cast<const char*>(image.data()),
                                              static_cast<int>(image.size())));
    }

    // Info names card A; card B goes in: Dump asks for the file once it has
    // read B, with B's name (a SuperGrafx card's, .sgx), never A's from the
    // earlier Info. Declining the file writes nothing.
    void dumpProposesTheNameOfTheCardInTheSlotNow() {
        QTemporaryDir data;
        int row_a = -1;
        quelpa::SystemClock clock;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(forged_card(row_a),
                                                  quelpa::emu::HuCardLayout::Split384),
            clock, quelpa::emu::DeviceConfig{});
        emu.platform().set_data_dir(data.path().toStdString());
        Gui g;
        g.infoButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        const QString title_a = QString::fromStdString(quelpa::card_record(row_a).title);
        QVERIFY2(lines(g.console).join('\n').contains(title_a),
                 qPrintable(lines(g.console).join('\n')));

        const int row_b = 419; // a SuperGrafx card
        QCOMPARE(quelpa::card_region(row_b), quelpa::CardRegion::JapanSuperGrafx);
        const auto size_b = static_cast<std::size_t>(quelpa::card_record(row_b).size);
        std::vector<std::uint8_t> card_b(size_b);
        std::uint32_t x = 57;
        for (auto& b : card_b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        card_b[0x1FFE] = 0x00;
        card_b[0x1FFF] = 0xE0;
        force_crc(card_b.data(), size_b, quelpa::card_record(row_b).image_crc32);
        emu.device().insert_card(
            std::make_unique<quelpa::emu::HuCard>(card_b, quelpa::emu::HuCard::layout_for(size_b)));

        SaveAnswer save;
        dialogs::install(&save);
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);
        QCOMPARE(save.asked_dir, QString("./1941 - Counter Attack (Japan).sgx"));
        QCOMPARE(save.asked_filter, QString("PC-Engine HuCard Roms (*.pce *.sgx)"));
        QStringList got = lines(g.console);
        QVERIFY2(got.contains("No file was chosen: the card was read but not saved."),
                 qPrintable(got.join('\n')));
        QVERIFY(got.contains(">Failure!"));
        QVERIFY(QDir(data.path()).entryList({"*.pce", "*.sgx"}, QDir::Files).isEmpty());

        save.answer = data.filePath("b.sgx");
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);
        dialogs::install(nullptr);
        got = lines(g.console);
        QVERIFY2(got.contains("Dump rom success!"), qPrintable(got.join('\n')));
        QCOMPARE(g.dumpThread->fileName, save.answer);
        QFile saved(save.answer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == QByteArray(reinterpret_cast<const char*>(card_b.data()),
                                              static_cast<int>(card_b.size())));
    }

    // The window's Dump runs the same re-reads: a byte flipped on the first
    // read only is outvoted; one that reads differently every time fails the
    // dump and writes nothing.
    void dumpSettlesDisagreeingReadsByTheirMajority() {
        struct Case {
            long flipped_reads;
            std::vector<int> bits;
            bool ok;
            QString line;
        };
        const Case cases[] = {
            {1, {2}, true,
             "Recovered by re-reads: reads of these image bytes differed, and a clear majority "
             "of their reads and copies gave them: 0x000000-0x001fff"},
            {-1, {0, 1, 2, 3, 4, 5, 6, 7}, false,
             "Unstable: no value of these image bytes has a clear majority of their reads; "
             "clean the card's contacts and try again: 0x000000-0x001fff"},
        };
        std::vector<std::uint8_t> image(0x100000);
        std::uint32_t x = 77;
        for (auto& b : image) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        for (const Case& c : cases) {
            QTemporaryDir data;
            quelpa::SystemClock clock;
            quelpa::emu::DeviceConfig config;
            config.faults.bit_flip_rate = 1.0;
            config.faults.bit_flip_first = 0x1000;
            config.faults.bit_flip_last = 0x1000;
            config.faults.bit_flip_reads = c.flipped_reads;
            config.faults.bit_flip_bits = c.bits;
            quelpa::emu::InstalledEmulator emu(
                std::make_unique<quelpa::emu::HuCard>(image, quelpa::emu::HuCardLayout::Linear),
                clock, config);
            emu.platform().set_data_dir(data.path().toStdString());
            Gui g;
            SaveAnswer save;
            save.answer = data.filePath("saved.pce");
            dialogs::install(&save);
            g.dumpButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 30000);
            dialogs::install(nullptr);
            const QStringList got = lines(g.console);
            QVERIFY2(got.contains(c.line), qPrintable(got.join('\n')));
            QCOMPARE(got.contains(">Success!"), c.ok);
            QFile saved(save.answer);
            QCOMPARE(saved.exists(), c.ok);
            if (c.ok) {
                QVERIFY(saved.open(QIODevice::ReadOnly));
                QVERIFY(saved.readAll() == QByteArray(reinterpret_cast<const char*>(image.data()),
                                                      static_cast<int>(image.size())));
            }
        }
    }

    // A cancelled dialog saves nothing: Dump asks once it has read the card
    // and writes no file; Flash starts nothing. Nothing is written to the card.
    void cancelledDialogsStartNothing() {
        QTemporaryDir data;
        quelpa::SystemClock clock;
        // 256 KiB the window holds four times: read once.
        std::vector<std::uint8_t> card = unknown_card();
        card.resize(0x40000);
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(card, quelpa::emu::HuCardLayout::Linear), clock);
        emu.platform().set_data_dir(data.path().toStdString());
        Gui g;
        SaveAnswer d;
        dialogs::install(&d);
        QSignalSpy flashEnded(g.flashThread, &Worker::error);
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QCOMPARE(d.asked, 1);
        QCOMPARE(d.caption, QString("ROM File."));
        QCOMPARE(d.filter, QString("PC-Engine HuCard Roms (*.pce *.sgx)"));
        QVERIFY(lines(g.console).contains("No file was chosen: the card was read but not saved."));
        g.flashButton->click();
        QCOMPARE(d.caption, QString("Get ROM File."));
        QCOMPARE(d.asked, 2);
        QVERIFY(idle(g));
        QTest::qWait(50);
        QCOMPARE(flashEnded.count(), 0);
        QVERIFY(!g.dumpThread->isRunning() && !g.flashThread->isRunning());
        QVERIFY(!anyWrite(emu.device().trace()));
        QVERIFY(QDir(data.path()).entryList(QDir::Files).isEmpty());
        dialogs::install(nullptr);
    }

    void workerRunEndsInIdleWithOneOutcomeLine() {
        ReaderWithFlashCard reader;
        Gui g;
        SaveAnswer d;
        d.answer = reader.data.filePath("dump.pce");
        dialogs::install(&d);
        g.dumpButton->click();
        QVERIFY(busy(g));
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        const QStringList got = lines(g.console);
        QCOMPARE(got.filter(QRegularExpression("^>(Success|Failure)!$")).size(), 1);
        // The same worker object runs again for the next press.
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QCOMPARE(lines(g.console).filter(QRegularExpression("^>(Success|Failure)!$")).size(), 2);
        dialogs::install(nullptr);
    }

    // Dump and Flash look at the card before they ask for a file: an empty
    // slot is said at once, in Info's words, and no file is asked for; an
    // erased flash card, which reads the same erased bytes, is asked for one.
    // Nothing is written to either. (Dump reads the erased card and says it
    // is blank, so only Flash asks for a file there.)
    void anEmptySlotIsSaidBeforeAnyFileIsAskedFor_data() {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty slot") << true;
        QTest::newRow("erased flash card") << false;
    }
    void anEmptySlotIsSaidBeforeAnyFileIsAskedFor() {
        QFETCH(bool, empty);
        QTemporaryDir data;
        quelpa::SystemClock clock;
        std::unique_ptr<quelpa::emu::Card> card;
        if (empty)
            card = std::make_unique<quelpa::emu::NoCard>();
        else
            card = std::make_unique<quelpa::emu::FlashCard>(quelpa::emu::FlashCardConfig{}, clock);
        quelpa::emu::InstalledEmulator emu(std::move(card), clock);
        emu.platform().set_data_dir(data.path().toStdString());
        Gui g;
        SaveAnswer d; // answers no file: a dialog shown starts nothing
        dialogs::install(&d);
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        g.flashButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        dialogs::install(nullptr);
        QCOMPARE(d.asked, empty ? 0 : 1);
        QVERIFY(idle(g));
        QCOMPARE(lines(g.console).count(
                     "No card answers: the reader reads only erased bytes. Is a card inserted?"),
                 empty ? 2 : 0);
        QVERIFY(!anyWrite(emu.device().trace()));
    }

    // A dump names the file it saved, in the system's form of a path, right
    // before the outcome; the bar named each pass and ends full.
    void dumpSaysWhereItSavedAndEndsFull() {
        QTemporaryDir data;
        quelpa::SystemClock clock;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(unknown_card(), quelpa::emu::HuCardLayout::Linear),
            clock);
        emu.platform().set_data_dir(data.path().toStdString());
        Gui g;
        QStringList phases;
        QObject receiver;
        connect(g.dumpThread, &Worker::phase, &receiver, [&](QString f) { phases << f; });
        SaveAnswer save;
        save.answer = data.filePath("saved.pce");
        dialogs::install(&save);
        g.dumpButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        dialogs::install(nullptr);
        const QStringList got = lines(g.console);
        const int saved = got.indexOf("Saved: " + QDir::toNativeSeparators(save.answer));
        QVERIFY2(saved > 0, qPrintable(got.join('\n')));
        QCOMPARE(got.mid(saved - 1, 3),
                 (QStringList{"Dump rom success!",
                              "Saved: " + QDir::toNativeSeparators(save.answer), ">Success!"}));
        QVERIFY(QFile::exists(save.answer));
        QCOMPARE(phases, (QStringList{"Read %p%", "Pass 2 %p%"}));
        QCOMPARE(g.progressBar->value(), g.progressBar->maximum());
        QCOMPARE(g.progressBar->text(), QString("Done 100%"));
    }

    // Stop pressed in the first pass and in the second: the dump ends as a
    // failure, says so, and the file there stays as it was.
    void stopEndsTheDumpInEitherPassAndLeavesTheFile() {
        const QString second = "No known good dump confirms this read: reading the card a "
                               "second time to compare (pass 2 of 2).";
        for (const bool in_second : {false, true}) {
            QTemporaryDir data;
            quelpa::SystemClock clock;
            quelpa::emu::DeviceConfig config;
            config.faults.read_delay_ms = 60; // 8 reads of 128 KiB a pass
            quelpa::emu::InstalledEmulator emu(
                std::make_unique<quelpa::emu::HuCard>(unknown_card(),
                                                      quelpa::emu::HuCardLayout::Linear),
                clock, config);
            emu.platform().set_data_dir(data.path().toStdString());
            SaveAnswer save;
            save.answer = data.filePath("saved.pce");
            QFile old(save.answer);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old image");
            old.close();
            Gui g;
            dialogs::install(&save);
            g.dumpButton->click();
            dialogs::install(nullptr);
            QVERIFY(g.stopButton->isEnabled());
            if (in_second)
                QTRY_VERIFY_WITH_TIMEOUT(lines(g.console).contains(second), 10000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(g.progressBar->value() > 0, 10000);
            QVERIFY(!idle(g));
            g.stopButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(idle(g), 10000);
            const QStringList got = lines(g.console);
            QVERIFY2(got.contains("Stopped: the card was not saved; the file was left as it was."),
                     qPrintable(got.join('\n')));
            QVERIFY(got.contains(">Failure!"));
            QVERIFY(!got.contains("Dump rom success!"));
            QCOMPARE(got.contains(second), in_second);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old image"));
            old.close();
            QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{"saved.pce"});
        }
    }

    // Update asks first, naming both versions: No sends nothing; Yes
    // updates with Stop off and one line saying why; a second Update finds
    // the firmware current, a success.
    void updateAsksFirstAndACurrentFirmwareIsASuccess() {
        quelpa::ManualClock clock; // the restarts' waits take no time
        quelpa::emu::DeviceConfig config;
        config.identity = "PCE_PCB02_FW301";
        quelpa::emu::InstalledEmulator emu(std::make_unique<quelpa::emu::NoCard>(), clock,
                                           config);
        Gui g;
        g.upFWThread->setClock(&clock);
        SaveAnswer answers;
        dialogs::install(&answers);

        g.updateButton->click();
        QCOMPARE(answers.questions.size(), 1);
        const QString asked = answers.questions.front();
        QVERIFY2(asked.contains("firmware version 302") && asked.contains("version 301 now") &&
                     asked.contains("plugged in"),
                 qPrintable(asked));
        QVERIFY(idle(g));
        QVERIFY(emu.device().trace().empty());
        QCOMPARE(emu.device().identity(), std::string("PCE_PCB02_FW301"));
        QVERIFY(!lines(g.console).contains(">Failure!"));

        answers.yes = true;
        g.updateButton->click();
        QVERIFY(!g.updateButton->isEnabled() && !g.dumpButton->isEnabled());
        QVERIFY(!g.stopButton->isEnabled());
        QVERIFY(lines(g.console).contains(
            "Stop is off during the firmware update: a reader/writer stopped halfway would be "
            "left without a working firmware."));
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        QStringList got = lines(g.console);
        QVERIFY2(got.contains("Update firmware successful.") && got.contains(">Success!"),
                 qPrintable(got.join('\n')));
        clock.wait_ms(5000); // the restart into the new firmware
        QCOMPARE(emu.device().identity(), std::string("PCE_PCB02_FW302"));

        g.console->clear();
        emu.device().clear_trace();
        g.updateButton->click();
        QVERIFY(answers.questions.back().contains("version 302 now"));
        QTRY_VERIFY_WITH_TIMEOUT(idle(g), 20000);
        got = lines(g.console);
        QVERIFY2(got.contains("Device not need update firmware.") && got.contains(">Success!"),
                 qPrintable(got.join('\n')));
        QVERIFY(!got.contains(">Failure!"));
        QVERIFY(emu.device().trace().empty());
        dialogs::install(nullptr);
        g.upFWThread->setClock(nullptr);
    }
};

QTEST_MAIN(TestGuiInfo)
#include "test_gui_info.moc"
