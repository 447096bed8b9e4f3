// Card after card against the in-process emulated reader/writer, whose
// automatic hand changes the card after each verify: every card flashed
// once, the slot watched at the poll interval, and a stop while waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <zlib.h>

#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/card_run.h"
#include "recorder.h"

namespace quelpa {
namespace {

using emu::FlashCard;
using emu::FlashCardConfig;
using test::Recorder;
using Bytes = std::vector<std::uint8_t>;

// A manual clock that counts the waits of the slot watch.
struct PollClock : ManualClock {
    int polls = 0;
    void wait_ms(int ms) override {
        // Waits of any other length leave the count alone. The base call is still needed: without
        // it the manual time would not move on, and the simulated card change would never come
        // due.
        polls += ms == kCardRunPollMs ? 1 : 0;
        ManualClock::wait_ms(ms);
    }
};

// One test's clock, emulator and image file. The clock is declared first because the emulator and
// its cards are built on it, and members are destroyed in reverse order, so it outlives them.
struct Box {
    PollClock clock;
    std::unique_ptr<emu::InstalledEmulator> emu;
    Bytes image = Bytes(0x20000);
    std::string path;

    // The count covers the cards behind the one already in the slot, so Box(2) offers three.
    explicit Box(int queued) {
        // 7 * 256 is 0 modulo 256, so without the added page number byte 0x100 would repeat byte
        // 0. With it, byte 0x100 is 1.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        path = ::testing::TempDir() + "quelpa-card-run-" + std::to_string(::getpid()) + ".pce";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        emu::DeviceConfig config;
        config.key = {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0};
        emu = std::make_unique<emu::InstalledEmulator>(card(), clock, config);
        for (int i = 0; i < queued; ++i)
            emu->device().queue_card(card());
    }
    ~Box() { std::remove(path.c_str()); }
    std::unique_ptr<FlashCard> card() {
        FlashCardConfig config;
        // Twice the size of the image, which is why head() compares only the first part of the
        // array.
        config.capacity = 0x40000;
        config.sector_erase_ms = 20;
        return std::make_unique<FlashCard>(config, clock);
    }
    // A count of 0 sets no number to reach: the run then goes on until it is stopped.
    CardRunRequest request(int cards) {
        CardRunRequest r;
        r.flash.path = path;
        r.cards = cards;
        return r;
    }
    static Bytes head(const emu::Card& card, std::size_t n) {
        // The cast is to a reference, so a card of another type throws std::bad_cast.
        const auto& a = dynamic_cast<const FlashCard&>(card).array();
        return Bytes(a.begin(), a.begin() + static_cast<long>(n));
    }
};

} // namespace

TEST(CardRun, EveryCardOnceWatchingTheSlotAtThePollInterval) {
    Box box(2);
    box.emu->device().set_auto_change(100, 1000);
    Recorder r;
    const CardRunOutcome run = run_cards(box.request(3), r, box.clock);
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_TRUE(run.all_verified(3));
    EXPECT_FALSE(run.stopped);
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, box.image.data(), static_cast<uInt>(box.image.size())));
    for (const CardRow& row : run.rows) {
        EXPECT_TRUE(row.outcome.verified) << row.number;
        EXPECT_EQ(row.outcome.readback_crc32, crc) << row.number;
        EXPECT_EQ(row.outcome.sectors_written, 2) << row.number;
    }
    // Each change took about 1.1 s of the hand: a few looks at 250 ms, no more.
    EXPECT_GE(box.clock.polls, 2 * 4);
    // 1100 ms is about 4.4 intervals of 250 ms; the bounds allow four to seven looks for each of
    // the two changes.
    EXPECT_LE(box.clock.polls, 2 * 7);
    const auto trace = box.emu->device().trace();
    // The first card was in the slot from the start, so three cards give two insertions.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& l) { return l.rfind("CARD_IN", 0) == 0; }),
              2);
    auto lock = box.emu->device().lock();
    ASSERT_EQ(box.emu->device().removed_cards().size(), 2u);
    for (const auto& card : box.emu->device().removed_cards())
        EXPECT_EQ(Box::head(*card, box.image.size()), box.image);
    // The third card is never taken out, so it is checked in the slot and not among the removed
    // ones.
    EXPECT_EQ(Box::head(box.emu->device().card(), box.image.size()), box.image);
}

TEST(CardRun, ACardLeftInIsNeverFlashedAgainAndAStopWhileWaitingEndsTheRun) {
    Box box(1); // no hand: the first card stays in
    Recorder r;
    // The limit is in manual time, which lets the first card finish and leaves the run waiting
    // when the stop comes.
    r.stop = [&] { return box.clock.now_ms() > 5000; };
    const CardRunOutcome run = run_cards(box.request(0), r, box.clock);
    EXPECT_EQ(run.rows.size(), 1u);
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.all_verified(0));
    EXPECT_TRUE(r.saw("Stopped on request while waiting for the next card."));
    // The queued card has not moved, so the slot held the same card throughout, and the single row
    // shows it was flashed once.
    EXPECT_EQ(box.emu->device().queued_cards(), 1u);
}

TEST(CardRun, AnEmptySlotIsWaitedForBeforeTheFirstCard) {
    Box box(1);
    // Taking the first card out leaves one queued card, which the automatic hand has to put in
    // before the run can start.
    box.emu->device().remove_card();
    box.emu->device().set_auto_change(100, 600);
    Recorder r;
    const CardRunOutcome run = run_cards(box.request(1), r, box.clock);
    EXPECT_TRUE(r.saw("Waiting for a card in the slot..."));
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_TRUE(run.all_verified(1));
}

} // namespace quelpa
