// The Info report's lines, path by path, against the in-process emulated
// reader/writer.

#include <gtest/gtest.h>

#include <cstring>

#include "card.h"
#include "emu_platform.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/info_report.h"
#include "romtools/multirom.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

using emu::ChipFamily;
using emu::FlashCard;
using emu::FlashCardConfig;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using test::Image;
using Lines = std::vector<std::string>;

// Each expected string stands for one call to the reporter, not one printed line, so the newline
// inside it is part of the compared text and must match exactly.
const std::string kPce = "Type:<span style=\"color:#FF0000;\"> PCE Cartridge</span>\n";
const std::string kTgx = "Type:<span style=\"color:#FF0000;\"> TGX Cartridge</span>\n";
const std::string kUnknown = "Can not detected cartridge info\n";
// The tests count on these three entries: index 1 is the device line and the last is the blank
// that separates the sections.
const Lines kDevice = {"--Device information--", "Device: PCE_PCB02_FW301", ""};

// An empty list adds nothing, while a list holding one empty string adds a blank line; the
// expectations below use both.
Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The device comes from the platform installed at the moment of the call, so a caller must keep
// its emulator alive until this returns.
Lines run_report(InfoReport* report = nullptr) {
    test::RecordingReporter r;
    InfoReport got = info_report(r);
    if (report)
        *report = got;
    return r.lines;
}

// The emulator lives only for this call; the returned lines are plain strings and outlast it.
Lines report_for(std::unique_ptr<emu::Card> card, ManualClock& clock) {
    InstalledEmulator emu(std::move(card), clock);
    return run_report();
}

// A multi-game table as the builder writes it: 0x8A, unit, 0x87, 0, size
// code, the name padded with spaces, 0xFF; then the end byte.
void put_table(Image& image, const std::vector<std::string>& names, bool end = true) {
    // There is no bounds check: the image must reach 32 bytes past the table offset for each name,
    // plus one byte for the end marker.
    std::size_t o = kMultiGameTableOffset;
    for (std::size_t k = 0; k < names.size(); ++k, o += 32) {
        // The spaces go in first, so that whatever a short name leaves uncovered is already
        // padding.
        std::memset(&image[o], 0x20, 32);
        image[o] = 0x8A;
        // Units count from 1 and are stored bit-reversed. The 256th entry gives 256, which the
        // cast wraps to 0.
        image[o + 1] = reverseBits(static_cast<std::uint8_t>(k + 1));
        image[o + 2] = 0x87;
        image[o + 3] = 0;
        image[o + 4] = 0;
        // At most 26 bytes are copied, filling bytes 5 to 30, so a long name cannot run into the
        // closing byte 31.
        std::memcpy(&image[o + 5], names[k].data(), std::min<std::size_t>(names[k].size(), 26));
        image[o + 31] = 0xFF;
    }
    // The offset now points just past the last entry. With no names that is the table's first
    // byte, which makes an empty but ended table.
    if (end)
        image[o] = 0xFF;
}

// The capacity of 0x100000 bytes is the 1024 KiB that the expected flash lines show; it is
// independent of the image's size.
std::unique_ptr<FlashCard> flash_card(ChipFamily family, const Image& image, ManualClock& clock) {
    FlashCardConfig config;
    config.family = family;
    config.capacity = 0x100000;
    return std::make_unique<FlashCard>(config, clock, image);
}

TEST(InfoReport, NoDeviceIsOneLine) {
    emu::EmulatorPlatform nothing;
    // The platform is a local, so it has to be uninstalled before the test returns. The checks in
    // between are EXPECTs because a failing ASSERT would leave early and keep a pointer to a dead
    // object installed.
    platform::install(&nothing);
    InfoReport report;
    EXPECT_EQ(run_report(&report), Lines{"Can not find device."});
    EXPECT_FALSE(report.device_found);
    platform::install(nullptr);
}

TEST(InfoReport, KnownCardInBothFormsAndLocalTitleRule) {
    struct Case {
        int row;
        bool tgx;
        Lines card;
    };
    const Case cases[] = {
        {2,
         false,
         {"Title name: \nAdventure Island", "HC91035", "Year: 1991", "Company: Hudson",
          "Size: 262144", "Region: Japan"}},
        {2,
         true,
         {"Title name: \nAdventure Island", "HC91035", "Year: 1991", "Company: Hudson",
          "Size: 262144", "Region: Japan"}},
        // An empty Japanese title gets no line.
        {319,
         false,
         {"Title name: \nGames Express CD Card", "Year: 19??", "Company: Games Express",
          "Size: 32768", "Region: Japan"}},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        // The image has the row's own size, but its bytes are made up; only the forced CRC of the
        // first 512 bytes ties it to the row.
        Image image = test::made_up_image(static_cast<std::size_t>(card_record(c.row).size), 7);
        // This must come before the reversal below: the row's CRC belongs to the PC Engine form,
        // so the reversed image matches only after the report has turned its bytes back.
        test::force_head_crc(image, card_record(c.row).head_crc32);
        if (c.tgx)
            reverseBits(image.data(), static_cast<std::int32_t>(image.size()));
        InfoReport report;
        {
            InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock);
            const Lines lines = run_report(&report);
            EXPECT_EQ(lines, concat({kDevice,
                                     {""},
                                     {"--Cartridge information--"},
                                     c.card,
                                     {c.tgx ? kTgx : kPce, "<hr><br>"}}))
                << "row " << c.row << (c.tgx ? " tgx" : "");
            // Whatever else the report does, the card start has to be the first thing the device
            // sees.
            EXPECT_EQ(emu.device().trace().front(), "CARD_START");
        }
        // The emulator is gone by now, so the report must hold its own values.
        EXPECT_TRUE(report.identified);
        EXPECT_EQ(report.card.form, c.tgx ? RomForm::Tgx : RomForm::Pce);
    }
}

// Made-up bytes carry the 0xE000 reset vector, which is enough for the form line though no row
// matches. A card of zeros has no such vector and gets the line saying nothing was detected.
TEST(InfoReport, UnknownAndAllZeroCards) {
    ManualClock clock;
    EXPECT_EQ(
        report_for(std::make_unique<HuCard>(test::made_up_image(0x40000, 3), HuCardLayout::Linear),
                   clock),
        concat({kDevice, {"", kPce, "<hr><br>"}}));
    EXPECT_EQ(report_for(std::make_unique<HuCard>(Image(0x40000, 0), HuCardLayout::Linear), clock),
              concat({kDevice, {"", kUnknown, "<hr><br>"}}));
}

TEST(InfoReport, DeviceAndCardTextsAreEscaped) {
    ManualClock clock;
    emu::DeviceConfig config;
    config.identity = "PCE<b>&1";
    InstalledEmulator emu(std::make_unique<HuCard>(Image(0x40000, 0), HuCardLayout::Linear), clock,
                          config);
    // The report's lines carry markup of their own, so special characters in a device's identity
    // must come out as entities.
    EXPECT_EQ(run_report()[1], "Device: PCE&lt;b&gt;&amp;1");
}

TEST(InfoReport, FlashCards) {
    Image multi = test::made_up_image(0x40000, 5);
    put_table(multi, {"ALPHA", "BETA", "SUPER GAME"});
    const std::string pad = std::string(26, ' ');
    // Names are listed at the full 26 characters: ALPHA gets 21 spaces. A name longer than 26
    // would make substr throw.
    auto name = [&](const std::string& n) { return n + pad.substr(n.size()); };
    const Lines heading = {"--Cartridge information--", "Title name: MultiGames"};
    const Lines games =
        concat({heading, {"1:" + name("ALPHA"), "2:" + name("BETA"), "3:" + name("SUPER GAME")}});
    // The same image in the TurboGrafx-16 form: every byte reversed.
    Image multi_tgx = multi;
    // The table is reversed along with the rest, so the report must undo the reversal before it
    // can read the entries.
    reverseBits(multi_tgx.data(), static_cast<std::int32_t>(multi_tgx.size()));
    // The built-in menu in front, and a table of no game at all.
    Image menu_only = test::made_up_image(0x20000, 6);
    std::memcpy(menu_only.data(), kBuiltinPceMenu, kMenuImageLength);
    // The table goes in after the menu, so the menu's bytes cannot overwrite it.
    put_table(menu_only, {});
    Image zero_table = multi;
    zero_table[kMultiGameTableOffset] = 0;
    Image no_names = multi;
    no_names[kMultiGameTableOffset + 5] = 0;
    Image no_end = multi;
    no_end[kMultiGameTableOffset + 3 * 32] = 0x8A; // what follows the table is no entry
    Image erased(0x40000, 0xFF);

    // The card field holds only the lines between the device section and the form line. needs_read
    // tells whether the report leaves the card to be identified by its contents.
    struct Case {
        const char* what;
        ChipFamily family;
        const Image* image;
        Lines card;
        bool needs_read;
    };
    const Lines v1 = {"--Flash cart information--", "Flash type: V1.",
                      "Capacity: 1024 KiB, as the chip answers the CFI query."};
    const Lines v3 = {"--Flash cart information--", "Flash type: V3(support sf2).",
                      "Capacity: 1024 KiB, as the chip answers the CFI query."};
    const Case cases[] = {
        {"V3 multi-game", ChipFamily::V3, &multi, concat({v3, {""}, games}), false},
        {"V3 multi-game in the TurboGrafx-16 form", ChipFamily::V3, &multi_tgx,
         concat({v3, {""}, games}), false},
        {"V3 built-in menu, no games", ChipFamily::V3, &menu_only, concat({v3, {""}, heading}),
         false},
        {"V1 never lists; without the menu it is read as one game", ChipFamily::V1, &multi,
         concat({v1, {""}}), true},
        {"V1 with the built-in menu", ChipFamily::V1, &menu_only,
         concat({v1,
                 {""},
                 heading,
                 {"The card starts with the built-in menu program; its game list is shown for "
                  "V3 cards only."}}),
         false},
        {"V3 table byte 0 is 0: one game", ChipFamily::V3, &zero_table, concat({v3, {""}}), true},
        {"V3 first name empty: no table", ChipFamily::V3, &no_names, concat({v3, {""}}), true},
        {"V3 entries without an end marker: no table", ChipFamily::V3, &no_end, concat({v3, {""}}),
         true},
        {"V3 erased", ChipFamily::V3, &erased,
         concat({v3, {""}, {"The flash card is empty (erased)."}}), false},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        InfoReport report;
        {
            InstalledEmulator emu(flash_card(c.family, *c.image, clock), clock);
            // The first 0x2000 bytes end with the reset vector, from which the form can be told.
            const std::string form =
                detectRomForm(c.image->data(), 0x2000) == RomForm::Tgx ? kTgx : kPce;
            EXPECT_EQ(run_report(&report), concat({kDevice, c.card, {form, "<hr><br>"}})) << c.what;
        }
        // The type is a code, not the version number: V1 cards report 5.
        EXPECT_EQ(report.flash_type, c.family == ChipFamily::V1 ? 5 : 3) << c.what;
        EXPECT_EQ(report.needs_read, c.needs_read) << c.what;
        // On two bools, EXPECT_NE means exactly one is true: a card is multi-game unless it needs
        // a read or is the erased image, which is recognised by its address.
        EXPECT_NE(report.multigame, c.needs_read || c.image == &erased) << c.what;
    }
}

TEST(InfoReport, FullTableWithoutEndMarkerListsAll256BehindTheMenu) {
    Image image = test::made_up_image(0x40000, 9);
    std::memcpy(image.data(), kBuiltinPceMenu, kMenuImageLength);
    std::vector<std::string> names;
    for (int k = 0; k < 256; ++k)
        names.push_back("G" + std::to_string(k + 1));
    // All 256 slots of 32 bytes fill 8192 bytes and no end byte follows, so the listing has to
    // stop by itself.
    put_table(image, names, false);
    ManualClock clock;
    InstalledEmulator emu(flash_card(ChipFamily::V3, image, clock), clock);
    InfoReport report;
    const Lines lines = run_report(&report);
    ASSERT_EQ(report.games.size(), 256u);
    // That is 3 device lines, 3 flash lines, a blank, 2 heading lines, 256 games, the form line
    // and the rule: 267. It is an ASSERT because the checks below index from the end.
    ASSERT_EQ(lines.size(), kDevice.size() + 3 + 1 + 2 + 256 + 2);
    EXPECT_EQ(lines[lines.size() - 3].substr(0, 7), "256:G25");
    EXPECT_EQ(lines[lines.size() - 2], kPce);
}

TEST(MultigameNames, SafeOnAnyBytes) {
    // Names without a zero stop at 26 bytes; byte 31 is cleared; the window
    // end stops the listing even when every byte is non-zero.
    std::vector<std::uint8_t> window(8192, 'A');
    // The call writes into the buffer it is given, as the check of byte 31 shows, so a caller
    // needing the original bytes must pass a copy.
    const auto names = multigame_names(window.data(), window.size());
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(names[0], std::string(26, 'A'));
    EXPECT_EQ(window[31], 0);
    // A short window, and one ending inside an entry.
    std::vector<std::uint8_t> small(70, 'B');
    // 70 bytes hold two entries of 32 and 6 bytes of a third, which is dropped; 10 bytes hold
    // none.
    EXPECT_EQ(multigame_names(small.data(), small.size()).size(), 2u);
    EXPECT_TRUE(multigame_names(small.data(), 10).empty());
}

} // namespace
} // namespace quelpa
