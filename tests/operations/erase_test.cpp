// Erasing a flash card before writing: the empty check, chip or sector
// erase by family and size, the window registers of a sector erase, the
// one 100-second budget and the stop between polls. Time is a ManualClock
// shared with the emulated card, so erase latencies pass without waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "device/discovery.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "recorder.h"

namespace quelpa {
namespace {

using emu::ChipFamily;
using emu::FlashCard;
using emu::FlashCardConfig;
using emu::InstalledEmulator;
using test::Recorder;

constexpr const char* kNotEmpty = "Cartridge is not empty,please wait erase...";
constexpr const char* kTimeOut = "Erase chip time out...";

std::vector<std::uint8_t> programmed(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return v;
}

std::vector<std::string> matching(const std::vector<std::string>& trace,
                                  bool (*keep)(const std::string&)) {
    std::vector<std::string> out;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(out), keep);
    return out;
}

// 0x30 to a card address (not to a register: window 0x30 is 6 MiB).
bool is_sector_erase(const std::string& l) {
    return l.size() > 5 && l.compare(l.size() - 5, 5, " 0x30") == 0 &&
           l.rfind("BUS_WRITE 0x00FFE", 0) != 0;
}
bool is_chip_erase(const std::string& l) {
    return l == "BUS_WRITE 0x000555 0x10" || l == "BUS_WRITE 0x000AAA 0x10";
}

struct Card {
    ManualClock clock;
    std::unique_ptr<InstalledEmulator> emu;
    FlashCard* card = nullptr;

    Card(ChipFamily family, std::size_t filled, FlashCardConfig config = {}) {
        config.family = family;
        auto c = std::make_unique<FlashCard>(config, clock, programmed(filled));
        card = c.get();
        emu = std::make_unique<InstalledEmulator>(std::move(c), clock);
        EXPECT_TRUE(find_device("PCE"));
        EXPECT_NE(probe_flash_type(), FLASH_TYPE_NONE);
        // As a flash run leaves the card for its erase: the register block
        // open, so the window can move past the first 1 MiB.
        EXPECT_TRUE(unlock_registers());
        emu->device().clear_trace();
    }
    int type() const { return card->family() == ChipFamily::V1 ? FLASH_TYPE_V1 : FLASH_TYPE_V3; }
};

TEST(EraseFlash, AnEmptyCardIsNotErased) {
    ManualClock clock;
    auto card = std::make_unique<FlashCard>(FlashCardConfig{}, clock);
    FlashCard& flash = *card;
    InstalledEmulator emu(std::move(card), clock);
    ASSERT_TRUE(find_device("PCE"));
    ASSERT_EQ(probe_flash_type(), FLASH_TYPE_V3);
    Recorder r;
    EXPECT_EQ(erase_flash(FLASH_TYPE_V3, 0x280000, r, clock), EraseOutcome::Erased);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.progresses.empty());
    EXPECT_EQ(flash.erases_started(), 0);
    EXPECT_EQ(flash.register_value(0), 0) << "the window is back at 0";
}

TEST(EraseFlash, AnEmptyFirstKiBWithDataBehindItIsErased) {
    // What a stopped sector erase leaves: the first sectors erased, the
    // rest of the old image behind them. Writing over it would corrupt.
    for (int programmed_at : {0x10000, 0x27FFFF}) {
        ManualClock clock;
        auto image = programmed(0x280000);
        std::fill(image.begin(), image.begin() + programmed_at, 0xFF);
        auto card = std::make_unique<FlashCard>(FlashCardConfig{}, clock, image);
        FlashCard& flash = *card;
        InstalledEmulator emu(std::move(card), clock);
        ASSERT_TRUE(find_device("PCE"));
        ASSERT_EQ(probe_flash_type(), FLASH_TYPE_V3); // opens the register block
        Recorder r;
        EXPECT_EQ(erase_flash(FLASH_TYPE_V3, 0x280000, r, clock), EraseOutcome::Erased);
        EXPECT_EQ(r.lines.front(), kNotEmpty);
        EXPECT_EQ(flash.array()[static_cast<std::size_t>(programmed_at)], 0xFF);
    }
}

TEST(EraseFlash, ChipOrSectorEraseByFamilyAndSize) {
    struct Row {
        ChipFamily family;
        int size;
        bool chip;
        int chip_erase_ms;
        const char* time;
    };
    const Row rows[] = {
        {ChipFamily::V1, 0x20000, true, 2000, "Erase finish. Time: 2s"},
        {ChipFamily::V1, 0x800000, true, 1000, "Erase finish. Time: 1s"},
        {ChipFamily::V3, 0x400000, false, 2000, "Erase finish. Time: 6s"}, // 64 sectors of 100 ms
        // Past the old 64-sector line: by the datasheet's figures the chip
        // erase of a whole 8 MiB chip still takes longer.
        {ChipFamily::V3, 0x410000, false, 2500, "Erase finish. Time: 6s"},
        // A whole 8 MiB chip erases its 128 sectors in turn: longer than the
        // sector erases' limit, not a time-out.
        {ChipFamily::V3, 0x800000, true, 128000, "Erase finish. Time: 128s"},
    };
    for (const Row& row : rows) {
        FlashCardConfig config;
        config.chip_erase_ms = row.chip_erase_ms;
        Card c(row.family, 0x100000, config);
        Recorder r;
        ASSERT_EQ(erase_flash(c.type(), row.size, r, c.clock), EraseOutcome::Erased) << row.size;
        const auto trace = c.emu->device().trace();
        EXPECT_EQ(matching(trace, is_chip_erase).size(), row.chip ? 1u : 0u) << row.size;
        EXPECT_EQ(matching(trace, is_sector_erase).size(),
                  row.chip ? 0u : static_cast<std::size_t>(row.size / 0x10000));
        EXPECT_EQ(r.lines, (std::vector<std::string>{kNotEmpty, row.time}));
        EXPECT_EQ(r.last_progress(), std::make_pair(100, 100));
        // The polls follow the chip: the wait ends within a tenth of its own time.
        const std::int64_t chip_ms = row.chip ? row.chip_erase_ms : row.size / 0x10000 * 100;
        EXPECT_GE(c.clock.now_ms(), chip_ms) << row.size;
        EXPECT_LE(c.clock.now_ms(), chip_ms * 11 / 10) << row.size;
        EXPECT_TRUE(std::all_of(c.card->array().begin(), c.card->array().begin() + 0x100000,
                                [](std::uint8_t b) { return b == 0xFF; }));
        if (row.chip) {
            EXPECT_EQ(r.progresses.front(), std::make_pair(0, chip_erase_timeout_ms(c.type())));
            const std::string first = row.family == ChipFamily::V1 ? "0x000555" : "0x000AAA";
            EXPECT_EQ(matching(trace, is_chip_erase).front(), "BUS_WRITE " + first + " 0x10");
        }
    }
}

TEST(EraseFlash, SectorEraseOf2_5MiBSetsAWindowEvery512KiB) {
    Card c(ChipFamily::V3, 0x300000);
    Recorder r;
    ASSERT_EQ(erase_flash(FLASH_TYPE_V3, 2621440, r, c.clock), EraseOutcome::Erased);
    std::vector<std::string> expected;
    char line[64];
    for (int sector = 0; sector < 40; ++sector) {
        if (sector % 8 == 0) {
            std::snprintf(line, sizeof line, "BUS_WRITE 0x00FFE0 0x%02X", sector / 8 * 4);
            expected.push_back(line);
            expected.push_back("BUS_WRITE 0x00FFE1 0x07");
        }
        std::snprintf(line, sizeof line, "BUS_WRITE 0x%06X 0x30", (sector * 0x10000) & 0x7FFFF);
        expected.push_back(line);
    }
    const auto seen = matching(c.emu->device().trace(), [](const std::string& l) {
        return is_sector_erase(l) || l.rfind("BUS_WRITE 0x00FFE0", 0) == 0 ||
               l.rfind("BUS_WRITE 0x00FFE1", 0) == 0;
    });
    EXPECT_EQ(seen, expected);
    const auto& a = c.card->array();
    EXPECT_TRUE(
        std::all_of(a.begin(), a.begin() + 2621440, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(a[2621440], programmed(0x300000)[2621440]) << "sectors past the image are kept";
    // Progress: the middle of each sector out of the size.
    EXPECT_EQ(r.progresses.front(), std::make_pair(32768, 2621440));
}

TEST(EraseFlash, AnEraseThatNeverEndsTimesOutWithinOneBudget) {
    for (auto [family, size] :
         {std::pair{ChipFamily::V1, 0x20000}, std::pair{ChipFamily::V3, 0x100000}}) {
        FlashCardConfig config;
        config.erase_never_finishes = true;
        Card c(family, 0x100000, config);
        Recorder r;
        const std::int64_t start = c.clock.now_ms();
        EXPECT_EQ(erase_flash(c.type(), size, r, c.clock), EraseOutcome::TimedOut);
        EXPECT_EQ(r.lines, (std::vector<std::string>{kNotEmpty, kTimeOut}));
        EXPECT_EQ(r.last_progress(), std::make_pair(100, 100));
        const std::int64_t waited = c.clock.now_ms() - start;
        EXPECT_GE(waited, 100000);
        EXPECT_LE(waited, 101000);
        // A sector erase does not get a budget per sector: the first one never ends.
        EXPECT_EQ(c.card->erases_started(), 1);
    }
}

TEST(EraseFlash, StopEndsTheEraseAtTheNextPollWithoutAMessage) {
    // V1: one chip erase of 10 s; V3: sectors of 100 ms, the stop comes in the third.
    for (auto [family, size, stop_at] : {std::tuple{ChipFamily::V1, 0x20000, 2000},
                                         std::tuple{ChipFamily::V3, 0x100000, 250}}) {
        FlashCardConfig config;
        config.chip_erase_ms = 10000;
        Card c(family, 0x100000, config);
        Recorder r;
        r.stop = [&, stop_at = stop_at] { return c.clock.now_ms() >= stop_at; };
        EXPECT_EQ(erase_flash(c.type(), size, r, c.clock), EraseOutcome::Cancelled);
        EXPECT_EQ(r.lines, (std::vector<std::string>{kNotEmpty}));
        EXPECT_EQ(r.last_progress(), std::make_pair(100, 100));
        EXPECT_LE(c.clock.now_ms(), stop_at + stop_at / kErasePollFraction + kErasePollMinMs);
        EXPECT_EQ(c.card->erases_started(), family == ChipFamily::V1 ? 1 : 3);
    }
}

TEST(ErasePoll, StepsAreATwelfthOfTheTimeSoFarWithinTheirBounds) {
    const struct {
        std::int64_t elapsed;
        int cap;
        int step;
    } rows[] = {{0, 333, kErasePollMinMs},   {59, 333, kErasePollMinMs}, {120, 333, 10},
                {1200, 333, 100},            {3996, 333, 333},           {100000, 333, 333},
                {6000, 1000, 500},           {60000, 1000, 1000}};
    for (const auto& row : rows)
        EXPECT_EQ(erase_poll_step_ms(row.elapsed, row.cap), row.step) << row.elapsed;
}

TEST(EraseFlash, AnEraseCommandThatCannotBeSentFails) {
    ManualClock clock;
    emu::DeviceConfig config;
    config.faults.cmd_write_fails = true;
    InstalledEmulator emu(std::make_unique<FlashCard>(FlashCardConfig{}, clock, programmed(4096)),
                          clock, config);
    ASSERT_TRUE(find_device("PCE"));
    for (int type : {FLASH_TYPE_V1, FLASH_TYPE_V3}) {
        Recorder r;
        EXPECT_EQ(erase_flash(type, 0x20000, r, clock), EraseOutcome::SendFailed);
        EXPECT_EQ(r.lines, (std::vector<std::string>{kNotEmpty}));
    }
}

TEST(DelayMs, WaitsOnTheClockItIsGiven) {
    ManualClock clock;
    delay_ms(clock, 333);
    EXPECT_EQ(clock.now_ms(), 333);
    SystemClock real;
    int turns = 0;
    real.set_idle_hook([&] { ++turns; });
    const std::int64_t start = real.now_ms();
    delay_ms(real, 50);
    EXPECT_GE(real.now_ms() - start, 50);
    EXPECT_GE(turns, 3) << "pending events get their turn while it waits";
}

} // namespace
} // namespace quelpa
