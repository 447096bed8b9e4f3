// Flash plans built from an image and what a card holds, without a device:
// which sectors are kept, written and erased, and which erase is chosen.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/discovery.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"
#include "operations/flash_plan.h"
#include "operations/flash_stages.h"
#include "recorder.h"

namespace quelpa {
namespace {

using Bytes = std::vector<std::uint8_t>;
using A = SectorAction;

// Held as int because plan_flash takes its size as int; 24 * kSector is 1572864 and 80 * kSector
// is 5242880, both well in range.
constexpr int kSector = kEraseSectorSize;

// Within a 512-byte page the value moves by 31 a byte, which is odd, so 256 bytes in a row take
// every value once. The page term adds 7 per page: with seed 4, byte 0 is 0x94 and byte 512 is
// 0x9B. Every full sector thus has bits that are set and bits that are clear, which the sector
// changes below rely on.
Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 31 + (i >> 9) * 7 + seed * 101) & 0xFF);
    return v;
}

// `b` with sector `s` changed by `change`.
template <typename F> Bytes with_sector(Bytes b, int s, F change) {
    // Stops at the end of the data too, so a last sector that is only partly filled can be
    // changed. `b` came in by value, and the caller's image stays as it was.
    for (int i = s * kSector; i < (s + 1) * kSector && i < static_cast<int>(b.size()); ++i)
        b[static_cast<std::size_t>(i)] = change(b[static_cast<std::size_t>(i)]);
    return b;
}

// Gives a card byte with more bits set than the image has: image 0x12 becomes 0x93 on the card.
// Programming can clear bits, so such a sector is written without an erase.
std::uint8_t flip_up(std::uint8_t b) {
    return static_cast<std::uint8_t>(b | 0x81);
}
// Inverting leaves bits clear that the image needs set: image 0x12 faces 0xED on the card. Setting
// a bit takes an erase.
std::uint8_t other(std::uint8_t b) {
    return static_cast<std::uint8_t>(~b);
}

// With `empty_past` left false the plan must assume data behind the image, and a chip erase on a
// V3 chip is then ruled out.
CardContents card_of(Bytes bytes, bool empty_past = false) {
    CardContents card;
    card.read = true;
    card.bytes = std::move(bytes);
    card.empty_past = empty_past;
    return card;
}

// Fills the expected list with one action and then overwrites the exceptions, so a row names just
// the sectors that stand out. Sector numbers must be below `n`, as the index is not checked.
std::vector<A> actions(int n, A fill, std::initializer_list<std::pair<int, A>> except = {}) {
    std::vector<A> v(static_cast<std::size_t>(n), fill);
    for (const auto& [s, a] : except)
        v[static_cast<std::size_t>(s)] = a;
    return v;
}

TEST(FlashPlan, SectorsAndEraseFromImageAndCard) {
    const Bytes image = pattern(24 * kSector, 4);
    const Bytes big = pattern(80 * kSector, 6); // 5 MiB
    const Bytes blank(24 * kSector, 0xFF);
    const Bytes changed = with_sector(with_sector(image, 3, other), 9, flip_up);
    // No bit is set on this card, while every sector of the image needs some set, so each sector
    // calls for an erase.
    const Bytes zeros(80 * kSector, 0x00);
    // Default contents have `read` false. The plan then knows nothing about the card and must
    // treat each sector as if it needed an erase.
    const CardContents unread;

    // The image is held by reference, so the images above must outlive the table; the card
    // contents are held by value and can be built in place.
    struct Row {
        const char* name;
        const Bytes& image;
        int type;
        CardContents card;
        // With this set, equal or merely programmable sectors are not kept. The one way past the
        // erase is a card read as blank over the image's whole range: 1024 bytes of 0xFF do not
        // prove that for 24 sectors.
        bool full_erase;
        std::vector<A> sectors;
        EraseChoice erase;
    };
    // In the V1 rows a single sector that needs an erase turns all 24 into Erase, since the chip
    // erase also clears the sectors that already matched and they have to be written back. Where
    // clearing bits is enough, V1 keeps its matching sectors as V3 does.
    const Row rows[] = {
        {"erased card", image, FLASH_TYPE_V3, card_of(blank), false, actions(24, A::Write),
         EraseChoice::None},
        {"same image again", image, FLASH_TYPE_V3, card_of(image), false, actions(24, A::Keep),
         EraseChoice::None},
        {"one sector to erase, one only clears bits", image, FLASH_TYPE_V3, card_of(changed), false,
         actions(24, A::Keep, {{3, A::Erase}, {9, A::Write}}), EraseChoice::Sectors},
        {"V1 knows only the chip erase: all written", image, FLASH_TYPE_V1, card_of(changed), false,
         actions(24, A::Erase), EraseChoice::Chip},
        {"V1, bits only: no erase", image, FLASH_TYPE_V1, card_of(with_sector(image, 9, flip_up)),
         false, actions(24, A::Keep, {{9, A::Write}}), EraseChoice::None},
        {"card not read: everything erased", image, FLASH_TYPE_V3, unread, false,
         actions(24, A::Erase), EraseChoice::Sectors},
        {"over 4 MiB to erase, data past the image", big, FLASH_TYPE_V3, card_of(zeros), false,
         actions(80, A::Erase), EraseChoice::Sectors},
        {"80 sectors to erase, nothing past: sector by sector by the datasheet", big, FLASH_TYPE_V3,
         card_of(zeros, true), false, actions(80, A::Erase), EraseChoice::Sectors},
        {"full erase, programmed card", image, FLASH_TYPE_V3, card_of(Bytes(1024, 0x12)), true,
         actions(24, A::Erase), EraseChoice::Sectors},
        {"full erase, empty range: written only", image, FLASH_TYPE_V3, card_of(blank), true,
         actions(24, A::Write), EraseChoice::None},
        {"full erase, empty first KiB only", image, FLASH_TYPE_V3, card_of(Bytes(1024, 0xFF)), true,
         actions(24, A::Erase), EraseChoice::Sectors},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int size = static_cast<int>(row.image.size());
        const FlashPlan plan =
            plan_flash(row.image.data(), size, row.type, row.card, row.full_erase);
        EXPECT_EQ(plan.sectors, row.sectors);
        EXPECT_EQ(plan.erase, row.erase);
        EXPECT_EQ(plan.read, row.card.read);
        EXPECT_EQ(plan.size, size);
    }
}

// An image smaller than what the card holds: only its own range is planned,
// and a last sector the image fills partly is compared over the image only.
TEST(FlashPlan, OnlyTheImagesRangeCounts) {
    // 131172 bytes: two full sectors and 100 bytes in a third, so the plan has three entries.
    const int size = 2 * kSector + 100;
    const Bytes image = pattern(static_cast<std::size_t>(size), 2);
    Bytes card = image;
    card.resize(card.size() + 1000, 0x00); // data behind the image
    const FlashPlan same = plan_flash(image.data(), size, FLASH_TYPE_V3, card_of(card), false);
    EXPECT_EQ(same.sectors, actions(3, A::Keep));
    EXPECT_EQ(same.bytes_to_write(), 0);
    // A premise of the next step: the image's last byte is 0xC7 here. Were it 0xFF, blanking it on
    // the card would make no difference to plan for.
    ASSERT_NE(image[static_cast<std::size_t>(size - 1)], 0xFF);
    card[static_cast<std::size_t>(size - 1)] = 0xFF;
    const FlashPlan last = plan_flash(image.data(), size, FLASH_TYPE_V3, card_of(card), false);
    EXPECT_EQ(last.sectors, actions(3, A::Keep, {{2, A::Write}}));
    // The third sector counts with the 100 bytes the image has in it, not with a full 65536.
    EXPECT_EQ(last.bytes_to_write(), 100);
}

// A 384 KiB image is laid out as 1 MiB before it is planned, so its plan
// covers 16 sectors; a 2.5 MiB image on a V1 chip is cut to 1 MiB.
TEST(FlashPlan, PlansTheImageAfterTheSizeRules) {
    const struct {
        int bytes;
        int type;
        int sectors;
    } rows[] = {
        {393216, FLASH_TYPE_V3, 16},
        {2621440, FLASH_TYPE_V1, 16},
        {2621440, FLASH_TYPE_V3, 40},
        {100, FLASH_TYPE_V3, 1},
    };
    for (const auto& row : rows) {
        // The buffer is larger than each image because normalize_flash_image works in place and
        // may grow it: 393216 bytes become 1048576.
        Bytes rom = pattern(4 * 1048576, 3);
        const int n = normalize_flash_image(rom.data(), row.bytes, row.type);
        // The card is blank over exactly the normalized size, so every planned sector is a plain
        // write and the written count must equal the sector count.
        const FlashPlan plan = plan_flash(rom.data(), n, row.type,
                                          card_of(Bytes(static_cast<std::size_t>(n), 0xFF)), false);
        EXPECT_EQ(static_cast<int>(plan.sectors.size()), row.sectors) << row.bytes;
        EXPECT_EQ(plan.written(), row.sectors) << row.bytes;
        EXPECT_EQ(plan.erase, EraseChoice::None) << row.bytes;
    }
}

// Both flags are set so that the figures stand for times taken on this very chip, not for
// datasheet values.
EraseTimes measured(int sector_ms, int chip_ms) {
    EraseTimes t;
    t.sector_ms = sector_ms;
    t.chip_ms = chip_ms;
    t.sector_measured = t.chip_measured = true;
    return t;
}

// The erase with the shorter expected time: sector erases and the writes of
// the sectors that change, or one chip erase and the writes of every sector.
TEST(FlashPlan, TheEraseByTheShorterExpectedTime) {
    const Bytes image = pattern(40 * kSector, 4); // 2.5 MiB
    Bytes few = image;
    // Three of 40 sectors to erase: at 1 s each that is 3006 ms of erasing and 1622 ms of writing,
    // far below a chip erase of 8000 ms plus 21626 ms to write everything again.
    for (int s : {3, 17, 30})
        few = with_sector(few, s, other);
    const Bytes all(40 * kSector, 0x00);
    const EraseTimes datasheet = datasheet_erase_times(FLASH_TYPE_V3);
    // Starts from the datasheet and replaces the sector time alone, so the chip erase keeps its
    // datasheet figure and wins because 40 sectors now take 160 s.
    const EraseTimes slow_sectors = [] {
        EraseTimes t = datasheet_erase_times(FLASH_TYPE_V3);
        t.sector_ms = 4000;
        t.sector_measured = true;
        return t;
    }();
    // `looks_past` says whether the choice needs the card read behind the image. It does not when
    // the chip erase would lose anyway, nor on V1, which has no other erase. At 36000 ms the chip
    // erase leads by just 4080 ms, 57626 against 61706, and the read would cost more than that.
    const struct {
        const char* name;
        int type;
        const Bytes& card;
        bool empty_past;
        EraseTimes times;
        EraseChoice choice;
        bool looks_past;
    } rows[] = {
        {"few changed, quick chip erase: sectors", FLASH_TYPE_V3, few, true, measured(1000, 8000),
         EraseChoice::Sectors, false},
        {"all changed, datasheet: sectors", FLASH_TYPE_V3, all, true, datasheet,
         EraseChoice::Sectors, false},
        {"all changed, slow sector erase: chip", FLASH_TYPE_V3, all, true, slow_sectors,
         EraseChoice::Chip, true},
        {"measured quick chip erase reverses the datasheet", FLASH_TYPE_V3, all, true,
         measured(1000, 8000), EraseChoice::Chip, true},
        {"quicker chip erase, data past the image: sectors", FLASH_TYPE_V3, all, false,
         measured(1000, 8000), EraseChoice::Sectors, true},
        {"chip erase quicker only without the look past: sectors", FLASH_TYPE_V3, all, false,
         measured(1000, 36000), EraseChoice::Sectors, false},
        {"V1: only the chip erase", FLASH_TYPE_V1, few, false, measured(1, 100000),
         EraseChoice::Chip, false},
        {"nothing to erase", FLASH_TYPE_V3, image, true, measured(100000, 1), EraseChoice::None,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FlashPlan plan = plan_flash(image.data(), 40 * kSector, row.type,
                                          card_of(row.card, row.empty_past), false, row.times);
        EXPECT_EQ(plan.erase, row.choice) << plan.to_string();
        // Asked with the plan's own erase count and estimate, so the answer and the choice checked
        // above rest on the same figures.
        EXPECT_EQ(
            erase_choice_looks_past(row.type, plan.erased(), plan.estimate, bytes_past(plan.size)),
            row.looks_past);
    }
    // The estimates: 40 sectors of 1 s (and 2 ms to send each) and 2.5 MiB
    // written at 8.25 us a byte, beside one chip erase of 8 s and the same
    // writes.
    const EraseEstimate e = estimate_erase(measured(1000, 8000), 40, 2621440, 2621440);
    // 40 erases of 1000 ms, 40 times 2 ms to send them, and 2621440 bytes at 8.25 us, which is
    // 21626.88 ms cut to 21626.
    EXPECT_EQ(e.sectors_ms, 40000 + 80 + 21626);
    EXPECT_EQ(e.chip_ms, 8000 + 21626);
}

TEST(FlashPlan, PrintsAndComparesAsAValue) {
    const Bytes image = pattern(24 * kSector, 4);
    Bytes card = with_sector(with_sector(image, 3, other), 17, other);
    // Sectors 3 and 17 need an erase, 9 has bits to clear and 23 is blank: both kinds of write
    // without an erase appear in the text.
    card = with_sector(with_sector(card, 9, flip_up), 23,
                       [](std::uint8_t) { return std::uint8_t{0xFF}; });
    const FlashPlan plan =
        plan_flash(image.data(), 24 * kSector, FLASH_TYPE_V3, card_of(card), false);
    // Erased sectors are listed again under write, since an erase leaves them blank. Four sectors
    // of 65536 bytes make 262144, and neighbouring kept sectors are joined into ranges.
    EXPECT_EQ(plan.to_string(),
              "V3, 1572864 bytes, 24 sectors: erase 3, 17 (sector by sector); write 3, 9, 17, "
              "23 (262144 bytes); keep 0-2, 4-8, 10-16, 18-22");
    // Equal inputs must give equal plans; a change of chip type or of card contents must show up
    // in the comparison.
    EXPECT_EQ(plan, plan_flash(image.data(), 24 * kSector, FLASH_TYPE_V3, card_of(card), false));
    EXPECT_NE(plan, plan_flash(image.data(), 24 * kSector, FLASH_TYPE_V1, card_of(card), false));
    EXPECT_NE(plan, plan_flash(image.data(), 24 * kSector, FLASH_TYPE_V3, card_of(image), false));
    // The size stays 1572864 bytes on V1: plan_flash plans what it is given, and cutting an image
    // to the chip's 1 MiB is left to normalize_flash_image, which must run first.
    EXPECT_EQ(
        plan_flash(image.data(), 24 * kSector, FLASH_TYPE_V1, CardContents{}, true).to_string(),
        "V1, 1572864 bytes, 24 sectors, full erase, card not read: erase the whole chip; "
        "write 0-23 (1572864 bytes); keep none");
}

// The run reads what its plan needs: the image's range, and past it only
// where the erase choice depends on it, so the plan read from a card is the
// one its bytes make.
TEST(FlashPlan, TheRunPlansFromWhatItReadsOfTheCard) {
    const Bytes image = pattern(80 * kSector, 4); // 5 MiB
    const Bytes changed = with_sector(image, 7, other);
    // The expected values are those a plan from the full card contents would have; this table
    // checks that reading through the device ends in the same place.
    const struct {
        const char* name;
        emu::ChipFamily family;
        Bytes card;
        bool full_erase;
        std::vector<A> sectors;
        EraseChoice erase;
    } rows[] = {
        {"one sector changed", emu::ChipFamily::V3, changed, false,
         actions(80, A::Keep, {{7, A::Erase}}), EraseChoice::Sectors},
        {"all to erase, nothing past: sector by sector by the datasheet", emu::ChipFamily::V3,
         Bytes(5 * 1048576, 0x00), false, actions(80, A::Erase), EraseChoice::Sectors},
        {"all to erase, data past", emu::ChipFamily::V3, Bytes(6 * 1048576, 0x00), false,
         actions(80, A::Erase), EraseChoice::Sectors},
        {"full erase, blank card",
         emu::ChipFamily::V3,
         {},
         true,
         actions(80, A::Write),
         EraseChoice::None},
        {"full erase, nothing past: sector by sector by the datasheet", emu::ChipFamily::V3,
         changed, true, actions(80, A::Erase), EraseChoice::Sectors},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock clock;
        emu::FlashCardConfig config;
        config.family = row.family;
        emu::InstalledEmulator emulator(std::make_unique<emu::FlashCard>(config, clock, row.card),
                                        clock);
        ASSERT_TRUE(find_device("PCE"));
        // A fresh copy for each row, because FlashImage points into a buffer that can be modified
        // and `image` has to stay the reference.
        Bytes rom = image;
        FlashImage flash;
        flash.bytes = rom.data();
        // File size and flash size are equal: nothing of the image was cut or laid out anew.
        flash.file_bytes = flash.size = 80 * kSector;
        test::Recorder r;
        // Needs the device found above, and has to come before the plan, which takes the chip it
        // returns.
        const std::optional<FlashChip> chip = probe_flash_chip(r, clock);
        ASSERT_TRUE(chip);
        const FlashPlan plan = plan_flash_run(flash, *chip, row.full_erase);
        // Rules out the fallback for an unreadable card, which also plans every sector as Erase
        // and would pass for several of these rows.
        EXPECT_TRUE(plan.read);
        EXPECT_EQ(plan.sectors, row.sectors) << plan.to_string();
        EXPECT_EQ(plan.erase, row.erase) << plan.to_string();
    }
}

} // namespace
} // namespace quelpa
