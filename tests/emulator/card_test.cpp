// The cards on their own: HuCard layouts, and the flash card's register
// block and chip, driven by bus writes as the device would.

#include <gtest/gtest.h>

#include "card.h"
#include "commands.h"
#include "flash_card.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::pattern;

namespace {

// Fetches one byte through the same read call as longer reads, so mapping, bank and chip state
// apply to it too.
std::uint8_t at(Card& card, std::uint32_t address) {
    std::uint8_t b = 0;
    card.read(address, &b, 1);
    return b;
}

Bytes read(Card& card, std::uint32_t address, std::size_t length) {
    Bytes b(length);
    card.read(address, b.data(), length);
    return b;
}

} // namespace

TEST(HuCard, LayoutFollowsSize) {
    EXPECT_EQ(HuCard::layout_for(0x8000), HuCardLayout::Linear);
    EXPECT_EQ(HuCard::layout_for(0xC0000), HuCardLayout::Linear);
    EXPECT_EQ(HuCard::layout_for(0x60000), HuCardLayout::Split384);
    EXPECT_EQ(HuCard::layout_for(0x280000), HuCardLayout::Banked);
}

TEST(HuCard, AddressMapOfEveryLayout) {
    // A row pairs a card address with the image offset whose byte must appear there.
    struct Case {
        std::size_t size;
        HuCardLayout layout;
        std::uint32_t address;
        std::size_t image_offset;
    };
    const Case cases[] = {
        {0x8000, HuCardLayout::Linear, 0x0000, 0x0000},
        {0x8000, HuCardLayout::Linear, 0x8001, 0x0001},   // mirrored every 32 KiB
        {0xC0000, HuCardLayout::Linear, 0xBFFFF, 0xBFFFF},
        {0x60000, HuCardLayout::Split384, 0x3FFFF, 0x3FFFF},
        {0x60000, HuCardLayout::Split384, 0x40000, 0x00000}, // first 256 KiB mirrored
        {0x60000, HuCardLayout::Split384, 0x80000, 0x40000}, // last 128 KiB at 0x80000
        {0x60000, HuCardLayout::Split384, 0x9FFFF, 0x5FFFF},
        {0x280000, HuCardLayout::Banked, 0x7FFFF, 0x7FFFF},
        {0x280000, HuCardLayout::Banked, 0x80000, 0x80000}, // bank 0 after start
    };
    for (const Case& c : cases) {
        const Bytes image = pattern(c.size, 7);
        HuCard card(image, c.layout);
        EXPECT_EQ(at(card, c.address), image[c.image_offset])
            << to_string(c.layout) << " address " << std::hex << c.address;
    }
}

TEST(HuCard, BankedCardSwitchesItsUpperHalfByAddress) {
    const Bytes image = pattern(HuCard::kBankedSize, 3);
    HuCard card(image, HuCardLayout::Banked);
    // The address of the write picks the bank; the value stays 0 throughout. Bank k shows the
    // image from 0x80000 * (1 + k), so bank 3 starts at 0x200000.
    for (int k = 0; k < 4; ++k) {
        card.bus_write(0x1FF0 + k, 0);
        EXPECT_EQ(read(card, 0x80000, 512), Bytes(image.begin() + 0x80000 * (1 + k),
                                                  image.begin() + 0x80000 * (1 + k) + 512));
        EXPECT_EQ(at(card, 0x1234), image[0x1234]) << "the lower half never moves";
    }
    // The loop leaves bank 3 selected, so bank 0 afterwards proves that start() resets it.
    card.start();
    EXPECT_EQ(card.bank(), 0);
    // A linear card ignores the bank register.
    HuCard linear(pattern(0x100000, 3), HuCardLayout::Linear);
    // On a banked card this write would select bank 2 and make 0x80000 show image offset 0x180000.
    linear.bus_write(0x1FF2, 0);
    EXPECT_EQ(at(linear, 0x80000), pattern(0x100000, 3)[0x80000]);
}

// Cards made here run on the fixture's manual clock, so an erase makes progress only when a test
// advances it.
class FlashCardTest : public ::testing::Test {
protected:
    ManualClock clock;

    // The erase times are set here because the erase tests step the clock to exactly these limits,
    // 3000 and 500 ms.
    FlashCard make(ChipFamily family, const Bytes& initial = {}) {
        FlashCardConfig config;
        config.family = family;
        config.capacity = 2 * 1024 * 1024;
        config.chip_erase_ms = 3000;
        config.sector_erase_ms = 500;
        return FlashCard(config, clock, initial);
    }

    // Sends the unlock bytes in order to a single address; the register block ignores writes until
    // the last one has arrived.
    static void unlock(FlashCard& card) {
        for (std::uint8_t v : kRegisterUnlock)
            card.bus_write(kRegisterUnlockAddress, v);
    }

    // Writes a chip command at one of two address pairs: 0xAAA and 0x555 for set B, 0x555 and
    // 0x2AA otherwise. The leading 0xF0 resets the chip, so an earlier command cannot mix with
    // this one. In the tail 0xAA goes to the first address, 0x55 to the second and other values to
    // the first: {0x80, 0xAA, 0x55, 0x10} is written to first, first, second, first. A sector
    // erase ends at an address of its own, so the caller writes its final 0x30.
    static void sequence(FlashCard& card, bool set_b, std::initializer_list<std::uint8_t> last) {
        const std::uint32_t f = set_b ? 0xAAA : 0x555, s = set_b ? 0x555 : 0x2AA;
        card.bus_write(0, 0xF0);
        card.bus_write(f, 0xAA);
        card.bus_write(s, 0x55);
        for (std::uint8_t v : last)
            card.bus_write(v == 0xAA ? f : v == 0x55 ? s : f, v);
    }

    // The probe's read-back test on the first 1024 bytes.
    static bool answers_ids(FlashCard& card) {
        // In identify mode the IDs repeat every 64 bytes, so bytes 0 to 3 equal bytes 64 to 67.
        // Erased or zeroed memory would repeat as well, which is why a first byte of 0xFF or 0x00
        // is turned down.
        const Bytes b = read(card, 0, 1024);
        return b[0] != 0xFF && b[0] != 0x00 && std::equal(b.begin(), b.begin() + 4, b.begin() + 64);
    }
};

TEST_F(FlashCardTest, RegisterBlockOpensOnlyAfterTheWholeUnlockSequence) {
    FlashCard card = make(ChipFamily::V3);
    card.bus_write(kRegisterWindow, 3);
    EXPECT_EQ(card.register_value(0), 0) << "locked block takes no writes";
    // A wrong byte in the middle restarts the sequence.
    card.bus_write(kRegisterUnlockAddress, kRegisterUnlock[0]);
    card.bus_write(kRegisterUnlockAddress, kRegisterUnlock[1]);
    card.bus_write(kRegisterUnlockAddress, 0x00);
    // The rest of the right bytes follow the wrong one. A lock that merely skipped the wrong byte
    // would open here.
    for (std::size_t i = 2; i < kRegisterUnlock.size(); ++i)
        card.bus_write(kRegisterUnlockAddress, kRegisterUnlock[i]);
    EXPECT_FALSE(card.registers_unlocked());
    unlock(card);
    EXPECT_TRUE(card.registers_unlocked());
    card.bus_write(kRegisterWindow, 3);
    card.bus_write(0xFFE1, 0x07);
    card.bus_write(kRegisterMode, kModeFlashWork);
    card.bus_write(0xFFE3, 0x00);
    // The window register counts in steps of 128 KiB, so 3 means offset 0x60000.
    EXPECT_EQ(card.window_offset(), 3u * 0x20000);
    EXPECT_EQ(card.register_value(1), 0x07);
    EXPECT_TRUE(card.work_mode());
    // A restart closes the register block and clears window and mode, so a program must unlock
    // again after each card start.
    card.start();
    EXPECT_FALSE(card.registers_unlocked());
    EXPECT_EQ(card.window_offset(), 0u);
    EXPECT_FALSE(card.work_mode());
}

TEST_F(FlashCardTest, EachFamilyAnswersIdentifyOnlyAtItsAddressSet) {
    for (ChipFamily family : {ChipFamily::V1, ChipFamily::V3}) {
        const bool own_set_b = family == ChipFamily::V3;
        const Bytes initial = pattern(4096, 1);
        FlashCard card = make(family, initial);
        unlock(card);
        card.bus_write(kRegisterMode, kModeFlashWork);

        // A command at the other family's addresses must leave the chip in read mode, so the image
        // is still what comes back.
        sequence(card, !own_set_b, {0x90});
        EXPECT_FALSE(card.identify_mode());
        EXPECT_FALSE(answers_ids(card));

        sequence(card, own_set_b, {0x90});
        ASSERT_TRUE(answers_ids(card));
        const Bytes b = read(card, 0, 128);
        EXPECT_EQ(b[0], chip_ids(family).manufacturer);
        EXPECT_EQ(b[1], chip_ids(family).device);
        // Offset 65 is 64 + 1, the device ID in the second copy of the IDs.
        EXPECT_EQ(b[65], chip_ids(family).device);

        // 0xF0 leaves identify mode, and the stored data shows again unchanged.
        card.bus_write(0, 0xF0);
        EXPECT_EQ(read(card, 0, 16), Bytes(initial.begin(), initial.begin() + 16));
    }
    EXPECT_NE(chip_ids(ChipFamily::V1).manufacturer, chip_ids(ChipFamily::V3).manufacturer);
}

TEST_F(FlashCardTest, RunModeKeepsBusWritesAwayFromTheChip) {
    FlashCard card = make(ChipFamily::V3);
    sequence(card, true, {0x90}); // locked, run mode after power-up
    EXPECT_FALSE(card.identify_mode());
    // With the block unlocked, run mode is the one thing left that can keep the sequence from the
    // chip; the first attempt met a locked block as well.
    unlock(card);
    card.bus_write(kRegisterMode, kModeRun);
    sequence(card, true, {0x90});
    EXPECT_FALSE(card.identify_mode());
}

TEST_F(FlashCardTest, EraseReadsBusyUntilItsTimeHasPassed) {
    struct Case {
        bool chip;
        std::int64_t latency;
    };
    for (const Case& c : {Case{true, 3000}, Case{false, 500}}) {
        FlashCard card = make(ChipFamily::V3, pattern(0x30000, 2));
        unlock(card);
        card.bus_write(kRegisterMode, kModeFlashWork);
        // Both erases share the same opening writes. The last one decides: 0x10 at the command
        // address erases the chip, 0x30 erases the sector that its address lies in.
        if (c.chip)
            sequence(card, true, {0x80, 0xAA, 0x55, 0x10});
        else
            sequence(card, true, {0x80, 0xAA, 0x55}), card.bus_write(0x10000, 0x30);
        ASSERT_EQ(card.erases_started(), 1);
        const Bytes first = read(card, 0, 1024), second = read(card, 0, 1024);
        EXPECT_NE(first, Bytes(1024, 0xFF));
        // While the erase runs no byte reads 0xFF, so a blank check cannot take an unfinished
        // erase for a finished one.
        EXPECT_TRUE(std::none_of(first.begin(), first.end(), [](std::uint8_t v) { return v == 0xFF; }));
        EXPECT_NE(first[0], first[1]) << "status toggles from read to read";
        EXPECT_NE(second, Bytes(1024, 0xFF));
        // The limit is exact: a chip erase is still busy after 2999 ms and done at 3000.
        clock.advance(c.latency - 1);
        EXPECT_TRUE(card.erase_busy());
        clock.advance(1);
        EXPECT_FALSE(card.erase_busy());
        const Bytes& a = card.array();
        if (c.chip) {
            EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t v) { return v == 0xFF; }));
        } else {
            // Only the 64 KiB sector at 0x10000 is erased.
            EXPECT_EQ(a[0xFFFF], pattern(0x30000, 2)[0xFFFF]);
            EXPECT_TRUE(std::all_of(a.begin() + 0x10000, a.begin() + 0x20000,
                                    [](std::uint8_t v) { return v == 0xFF; }));
            EXPECT_EQ(a[0x20000], pattern(0x30000, 2)[0x20000]);
        }
    }
}

TEST_F(FlashCardTest, SectorEraseAddressIsWithinTheWindow) {
    FlashCard card = make(ChipFamily::V3, pattern(0x200000, 4));
    unlock(card);
    card.bus_write(kRegisterMode, kModeFlashWork);
    card.bus_write(kRegisterWindow, 4); // 512 KiB
    sequence(card, true, {0x80, 0xAA, 0x55});
    // The window adds 4 * 0x20000 = 0x80000, so bus address 0x30000 erases the sector from 0xB0000
    // to 0xBFFFF. The bytes just outside both ends must keep their old values.
    card.bus_write(0x30000, 0x30);
    clock.advance(500);
    EXPECT_EQ(card.array()[0xAFFFF], pattern(0x200000, 4)[0xAFFFF]);
    EXPECT_EQ(card.array()[0xB0000], 0xFF);
    EXPECT_EQ(card.array()[0xBFFFF], 0xFF);
    EXPECT_EQ(card.array()[0xC0000], pattern(0x200000, 4)[0xC0000]);
}

TEST_F(FlashCardTest, EraseThatNeverFinishes) {
    // The family is left at its default, and the test relies on that being V3: it uses set B and
    // programs as V3.
    FlashCardConfig config;
    config.erase_never_finishes = true;
    FlashCard card(config, clock);
    unlock(card);
    card.bus_write(kRegisterMode, kModeFlashWork);
    sequence(card, true, {0x80, 0xAA, 0x55, 0x10});
    clock.advance(1000000);
    EXPECT_NE(at(card, 0), 0xFF);
    const std::uint8_t data[1] = {0x00};
    // Programming is refused while an erase is running, and the caller learns this from the
    // result.
    EXPECT_EQ(card.program(ChipFamily::V3, 0, data, 1), ProgramResult::Busy);
}

TEST_F(FlashCardTest, ProgrammingOnlyClearsBitsAndGoesThroughTheWindow) {
    FlashCard card = make(ChipFamily::V1);
    const std::uint8_t first[2] = {0xF0, 0x3C};
    const std::uint8_t second[2] = {0x0F, 0xFF};
    EXPECT_EQ(card.program(ChipFamily::V1, 0x10, first, 2), ProgramResult::Programmed);
    // Programming ANDs new data into the cell: 0xF0 & 0x0F gives 0x00, and 0x3C & 0xFF leaves
    // 0x3C. Setting a bit again takes an erase.
    EXPECT_EQ(card.program(ChipFamily::V1, 0x10, second, 2), ProgramResult::Programmed);
    EXPECT_EQ(at(card, 0x10), 0x00);
    EXPECT_EQ(at(card, 0x11), 0x3C);
    // Programming for the wrong family reports OtherChip and leaves the cell erased.
    EXPECT_EQ(card.program(ChipFamily::V3, 0x20, first, 2), ProgramResult::OtherChip);
    EXPECT_EQ(at(card, 0x20), 0xFF);

    unlock(card);
    // Window 8 moves address 0 to 8 * 0x20000 = 0x100000. Work mode is not set here: program()
    // does without it, and the unlock is needed just for the window register.
    card.bus_write(kRegisterWindow, 8);
    EXPECT_EQ(card.program(ChipFamily::V1, 0, first, 1), ProgramResult::Programmed);
    EXPECT_EQ(card.array()[0x100000], 0xF0);
    EXPECT_EQ(at(card, 0), 0xF0);
}

TEST_F(FlashCardTest, GameStartSequenceMapsTheGameAtAddressZero) {
    Bytes image = pattern(0x80000, 9);
    FlashCard card = make(ChipFamily::V3, image);
    // What the multi-game menu does before jumping through the reset vector.
    unlock(card);
    // Window 3 starts at 0x60000, the last 128 KiB of this 512 KiB image.
    card.bus_write(kRegisterWindow, 3);
    card.bus_write(kRegisterMode, kModeRun);
    EXPECT_EQ(read(card, 0, 256), Bytes(image.begin() + 3 * 0x20000, image.begin() + 3 * 0x20000 + 256));
    // The window must stay in effect in run mode, so that the reset vector at 0x1FFE comes from
    // the chosen game and not from the start of the flash.
    EXPECT_EQ(at(card, 0x1FFE), image[3 * 0x20000 + 0x1FFE]);
}
