// Which flash chip a card carries, told by its answers to the JEDEC
// identify sequence at the two address sets.

#include <gtest/gtest.h>

#include <algorithm>

#include "device/discovery.h"
#include "installed_emulator.h"
#include "flash_card.h"
#include "operations/flash_chip.h"

namespace quelpa {
namespace {

using emu::ChipFamily;
using emu::FlashCard;
using emu::FlashCardConfig;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using emu::NoCard;

// Compares whole lines, so a write to the same address with another value is not counted. The cast
// to int lets the result stand beside plain int literals in EXPECT_EQ without mixing signed and
// unsigned.
int count(const std::vector<std::string>& trace, const std::string& line) {
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

TEST(ProbeFlashType, TellsTheFamilyByTheAddressSetItAnswers) {
    for (auto [family, expected] : {std::pair{ChipFamily::V1, FLASH_TYPE_V1},
                                    std::pair{ChipFamily::V3, FLASH_TYPE_V3}}) {
        // Clock, card and emulator are built anew for each family, so the trace checked below
        // holds the commands of one probe alone.
        ManualClock clock;
        FlashCardConfig config;
        config.family = family;
        InstalledEmulator emu(std::make_unique<FlashCard>(config, clock), clock);
        ASSERT_TRUE(find_device("PCE"));
        EXPECT_EQ(probe_flash_type(), expected);
        // The cast holds because this emulator was built around a FlashCard a few lines above;
        // with another card type it would be undefined behaviour.
        auto& card = static_cast<FlashCard&>(emu.device().card());
        EXPECT_FALSE(card.identify_mode()) << "the probe leaves the chip in read mode";
        EXPECT_TRUE(card.registers_unlocked());
        EXPECT_TRUE(card.work_mode());
        // A chip that answers at set A is never asked at set B.
        const auto& trace = emu.device().trace();
        // 0x90 at 0x000AAA is the identify command at the second address set. A V1 chip has
        // already answered at 0x000555, so the count is 0; a V3 chip stays silent there and gets
        // it once.
        EXPECT_EQ(count(trace, "BUS_WRITE 0x000AAA 0x90"), family == ChipFamily::V1 ? 0 : 1);
    }
}

// Card data that repeats every 64 bytes looks like an id answer; only the
// family whose identify answer differs from the data counts.
TEST(ProbeFlashType, CardDataThatRepeatsLikeAnIdIsNotAnAnswer) {
    // Byte i is 0x40 + i % 64, so bytes 0 and 64 are both 0x40 and the values stay within 0x40 to
    // 0x7F: neither 0x00 nor 0xFF could give the data away as blank or empty.
    std::vector<std::uint8_t> data(0x10000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0x40 + i % 64);
    for (auto [family, expected] : {std::pair{ChipFamily::V1, FLASH_TYPE_V1},
                                    std::pair{ChipFamily::V3, FLASH_TYPE_V3}}) {
        ManualClock clock;
        FlashCardConfig config;
        config.family = family;
        InstalledEmulator emu(std::make_unique<FlashCard>(config, clock, data), clock);
        ASSERT_TRUE(find_device("PCE"));
        EXPECT_EQ(probe_flash_type(), expected);
    }
    // The same data on a card without a flash chip: the identify sequence changes nothing in what
    // is read, so the repetition alone must not yield a type.
    ManualClock clock;
    InstalledEmulator emu(std::make_unique<HuCard>(data, HuCardLayout::Linear), clock);
    ASSERT_TRUE(find_device("PCE"));
    EXPECT_EQ(probe_flash_type(), FLASH_TYPE_NONE);
}

TEST(ProbeFlashType, NoChipAnswers) {
    // Here bytes 0 to 3 are 3, 10, 17, 24 and bytes 64 to 67 are 195, 202, 209, 216, so the data
    // does not even repeat like an id.
    std::vector<std::uint8_t> rom(0x40000);
    for (std::size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::vector<std::uint8_t> repeating(0x40000, 0x00); // bytes 0..3 equal 64..67, but zero
    ManualClock clock;
    for (int c = 0; c < 3; ++c) {
        std::unique_ptr<emu::Card> card;
        if (c == 0)
            card = std::make_unique<NoCard>(); // reads 0xFF
        else
            card = std::make_unique<HuCard>(c == 1 ? rom : repeating, HuCardLayout::Linear);
        InstalledEmulator emu(std::move(card), clock);
        ASSERT_TRUE(find_device("PCE"));
        EXPECT_EQ(probe_flash_type(), FLASH_TYPE_NONE) << "card " << c;
        EXPECT_EQ(count(emu.device().trace(), "BUS_WRITE 0x000AAA 0x90"), 1) << "both sets tried";
    }
}

TEST(ProbeFlashType, AShortReadOfTheAnswerIsNoChip) {
    ManualClock clock;
    emu::DeviceConfig config;
    // At a rate of 1.0 every read comes back short. The device is still found, so the missing type
    // comes from the probe and not from a failed connection.
    config.faults.short_read_rate = 1.0;
    InstalledEmulator emu(std::make_unique<FlashCard>(FlashCardConfig{}, clock), clock, config);
    ASSERT_TRUE(find_device("PCE"));
    EXPECT_EQ(probe_flash_type(), FLASH_TYPE_NONE);
}

TEST(EraseSequences, UseTheFamilysAddressSet) {
    ManualClock clock;
    InstalledEmulator emu(std::make_unique<FlashCard>(FlashCardConfig{}, clock), clock);
    ASSERT_TRUE(find_device("PCE"));
    // Drops what find_device sent, so that the comparison below sees the two erase sequences and
    // nothing before them.
    emu.device().clear_trace();
    erase_chip(FLASH_TYPE_V1);
    // Takes no chip type and uses the V3 address set. Its last write, 0x30, goes to the sector's
    // own address instead of an unlock address, which is how the chip learns what to erase.
    erase_sector(0x30000);
    // Order counts: both sequences start with the reset 0xF0, then unlock, 0x80, unlock again and
    // the final command. A missing or additional command fails the comparison.
    const std::vector<std::string> expected = {
        "BUS_WRITE 0x000000 0xF0", "BUS_WRITE 0x000555 0xAA", "BUS_WRITE 0x0002AA 0x55",
        "BUS_WRITE 0x000555 0x80", "BUS_WRITE 0x000555 0xAA", "BUS_WRITE 0x0002AA 0x55",
        "BUS_WRITE 0x000555 0x10",
        "BUS_WRITE 0x000000 0xF0", "BUS_WRITE 0x000AAA 0xAA", "BUS_WRITE 0x000555 0x55",
        "BUS_WRITE 0x000AAA 0x80", "BUS_WRITE 0x000AAA 0xAA", "BUS_WRITE 0x000555 0x55",
        "BUS_WRITE 0x030000 0x30"};
    EXPECT_EQ(emu.device().trace(), expected);
}

} // namespace
} // namespace quelpa
