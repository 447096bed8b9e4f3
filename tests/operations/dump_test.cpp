// The dump against the in-process emulated reader/writer: the three read
// plans, their progress and bus writes, unknown cards, and failures that
// must leave an existing file alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "card.h"
#include "catalog/user_dats.h"
#include "catalog/user_files.h"
#include "demo_image.h"
#include "device/protocol.h"
#include "emu_platform.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/dump.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using test::Image;
using Progress = std::vector<std::pair<int, int>>;

class Dump : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("quelpa-dump-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        out = (dir_ / "card.pce").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    static Image read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Image(std::istreambuf_iterator<char>(in), {});
    }
    // Whether a line the dump said begins with `start`.
    bool said(const std::string& start) const {
        return std::any_of(r.lines.begin(), r.lines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    // The bytes of the file at `path` that are not `image`'s, -1 for another size.
    static long wrong_bytes(const std::string& path, const Image& image) {
        const Image saved = read_file(path);
        if (saved.size() != image.size())
            return -1;
        long wrong = 0;
        for (std::size_t i = 0; i < image.size(); ++i)
            wrong += saved[i] != image[i];
        return wrong;
    }
    // The bus writes of the read itself: the dump first sets a flash card's
    // window through the register block (0xFFE0..0xFFE4) and probes for a
    // flash chip (its command addresses 0x000, 0x2AA, 0x555, 0xAAA), on
    // every card.
    static std::vector<std::string> bus_writes(emu::Device& device) {
        std::vector<std::string> out;
        for (const auto& line : device.trace()) {
            const bool read_write =
                line.rfind("BUS_WRITE", 0) == 0 && line.rfind("BUS_WRITE 0x00FFE", 0) != 0;
            bool probe = false;
            for (const char* a : {"0x000000 ", "0x0002AA ", "0x000555 ", "0x000AAA "})
                probe = probe || line.rfind(std::string("BUS_WRITE ") + a, 0) == 0;
            if (read_write && !probe)
                out.push_back(line);
        }
        return out;
    }
    // Writes `image` to a file and flashes it onto the emulated card.
    bool flash(const Image& image) {
        const std::string path = (dir_ / "flashed.pce").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        test::RecordingReporter flashing;
        return flash_cartridge(FlashRequest{path, ""}, flashing, clock).ok;
    }

    fs::path dir_;
    std::string out;
    ManualClock clock;
    test::RecordingReporter r;
};

const std::vector<std::string> kBankSelects = {"BUS_WRITE 0x001FF0 0x00", "BUS_WRITE 0x001FF1 0x00",
                                               "BUS_WRITE 0x001FF2 0x00",
                                               "BUS_WRITE 0x001FF3 0x00"};

TEST_F(Dump, BankedCardSelectsEachBankBeforeItsRead) {
    Image image = test::made_up_image(kBankedCardSize, 11);
    test::force_head_crc(image, card_record(264).head_crc32);
    test::force_image_crc(image, 264);
    InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Banked), clock);
    const DumpResult result = dump_card(out, r);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.identified);
    EXPECT_EQ(read_file(out), image);
    // No known good dump confirms it (see below): the second pass selects
    // the banks again.
    std::vector<std::string> twice = kBankSelects;
    twice.insert(twice.end(), kBankSelects.begin(), kBankSelects.end());
    EXPECT_EQ(bus_writes(emu.device()), twice);
    const Progress first{{65536, kBankedCardSize},
                         {1048576, kBankedCardSize},
                         {1572864, kBankedCardSize},
                         {2097152, kBankedCardSize},
                         {kBankedCardSize, kBankedCardSize}};
    ASSERT_GT(r.progress_calls.size(), first.size() + 2);
    EXPECT_EQ(Progress(r.progress_calls.begin(), r.progress_calls.begin() + 5), first);
    EXPECT_EQ(r.progress_calls[5], (std::pair<int, int>{131072, kBankedCardSize}))
        << "the second pass starts again from the card's start";
    EXPECT_EQ(r.progress_calls.back(), (std::pair<int, int>{100, 100}));
    EXPECT_EQ(result.passes, 2);
    EXPECT_EQ(result.verdict, DumpVerdict::Stable);
    EXPECT_EQ(r.lines.back(), "Dump rom success!");
    // Made-up bytes with a forged CRC-32: the SHA-1 cannot agree.
    EXPECT_EQ(result.facts.list.row, 264);
    EXPECT_FALSE(result.facts.list.sha1_matches);
    EXPECT_EQ(r.lines[r.lines.size() - 2].rfind("Not a known good dump: the size and CRC32", 0),
              0u);
}

// A flash card left on its third window (as a 3 MiB flash leaves it without
// its final card start) is read from its start: the dump starts the card.
TEST_F(Dump, AFlashCardLeftOnAnotherWindowIsReadFromItsStart) {
    Image image = test::made_up_image(3 * 0x100000, 5);
    emu::FlashCardConfig config;
    auto card = std::make_unique<emu::FlashCard>(config, clock, image);
    emu::FlashCard& flash = *card;
    InstalledEmulator emu(std::move(card), clock);
    for (std::uint8_t b : kRegisterUnlock)
        flash.bus_write(kRegisterUnlockAddress, b);
    flash.bus_write(kRegisterWindow, 0x10);
    ASSERT_TRUE(dump_card(out, r).ok);
    const Image saved = read_file(out);
    ASSERT_GE(saved.size(), 0x8000u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), image.begin()));
}

// Whatever a reader's card start does with a flash card's window (readers
// differ), a dump after a flash above 2 MiB reads the card from its start.
TEST_F(Dump, AfterAFlashAboveTwoMiBTheCardIsReadFromItsStartOnEveryReader) {
    const Image image = test::made_up_image(kBankedCardSize, 21);
    const std::string image_path = (dir_ / "big.pce").string();
    std::ofstream(image_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    for (const bool start_keeps_window : {false, true}) {
        SCOPED_TRACE(start_keeps_window ? "card start keeps the window" : "card start resets it");
        emu::FlashCardConfig config;
        config.start_keeps_window = start_keeps_window;
        emu::DeviceConfig device;
        device.key = {1, 2, 3, 4, 5, 6, 7, 8};
        InstalledEmulator emu(std::make_unique<emu::FlashCard>(config, clock), clock, device);
        test::RecordingReporter flashing;
        ASSERT_TRUE(flash_cartridge(FlashRequest{image_path, ""}, flashing, clock).ok);
        r = {};
        ASSERT_TRUE(dump_card(out, r).ok);
        EXPECT_EQ(read_file(out), image);
    }
}

// A flash card gives back the image flashed onto it, byte for byte: its
// erased space is not part of the image and its content is never cut by the
// mask-ROM mirror rules (a 256 KiB image of one 128 KiB half twice stays
// 256 KiB), a 384 KiB image held expanded over 1 MiB comes back as 384 KiB,
// and a V3 card is read past its first window; the image record sizes it
// where the image left it room. On both kinds of reader.
TEST_F(Dump, AFlashCardGivesBackTheImageFlashedOntoIt) {
    Image twice = test::made_up_image(0x20000, 31);
    twice.insert(twice.end(), twice.begin(), twice.end());
    const struct {
        emu::ChipFamily family;
        Image image;
        const char* rule;
    } cases[] = {
        {emu::ChipFamily::V3, emu::make_demo_image(), "flash-record"},
        {emu::ChipFamily::V3, test::made_up_image(0x8000, 32), "flash-record"},
        {emu::ChipFamily::V3, test::made_up_image(0x20000, 33), "flash-record"},
        {emu::ChipFamily::V3, twice, "flash-record"},
        {emu::ChipFamily::V3, test::made_up_image(kSplitCardSize, 34), "flash-record"},
        {emu::ChipFamily::V3, test::made_up_image(0x100000, 35), "flash-record"},
        {emu::ChipFamily::V3, test::made_up_image(kBankedCardSize, 36), "flash-record"},
        {emu::ChipFamily::V1, test::made_up_image(0x8000, 37), "flash-record"},
        {emu::ChipFamily::V1, test::made_up_image(0x20000, 38), "flash-record"},
        // These fill a V1 chip's last sector: no record, the card's own bytes.
        {emu::ChipFamily::V1, test::made_up_image(kSplitCardSize, 39), "split-384"},
        {emu::ChipFamily::V1, test::made_up_image(0x100000, 40), "flash-erased-tail"},
    };
    for (const bool start_keeps_window : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.family == emu::ChipFamily::V1 ? "V1 " : "V3 ") +
                         std::to_string(c.image.size()) +
                         (start_keeps_window ? " bytes, card start keeps the window"
                                             : " bytes, card start resets it"));
            emu::FlashCardConfig config;
            config.family = c.family;
            config.start_keeps_window = start_keeps_window;
            emu::DeviceConfig device;
            device.key = {1, 2, 3, 4, 5, 6, 7, 8};
            InstalledEmulator emu(std::make_unique<emu::FlashCard>(config, clock), clock, device);
            ASSERT_TRUE(flash(c.image));
            r = {};
            const DumpResult result = dump_card(out, r);
            ASSERT_TRUE(result.ok) << ::testing::PrintToString(r.lines);
            EXPECT_EQ(read_file(out), c.image);
            EXPECT_STREQ(size_rule_name(result.size_rule), c.rule);
            EXPECT_EQ(result.flash_type,
                      c.family == emu::ChipFamily::V1 ? FLASH_TYPE_V1 : FLASH_TYPE_V3);
        }
}

TEST_F(Dump, AnEmptySlotIsAFailureAndLeavesTheFileAlone) {
    std::ofstream(out) << "old";
    const struct {
        const char* what;
        std::function<std::unique_ptr<emu::Card>()> card;
        const char* line;
    } cases[] = {
        {"no card", [] { return std::make_unique<emu::NoCard>(); },
         "No card answers: the reader reads only erased bytes (an empty slot or an erased flash "
         "card). No file was written."},
        {"an erased flash card",
         [this] { return std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock); },
         "The flash card is blank: every byte reads erased (0xFF), so there is no image on it to "
         "save. No file was written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledEmulator emu(c.card(), clock);
        r = {};
        EXPECT_FALSE(dump_card(out, r).ok);
        EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), c.line), r.lines.end());
        EXPECT_EQ(r.lines.back(), "Dump rom fail!");
        EXPECT_EQ(read_file(out), (Image{'o', 'l', 'd'}));
    }
}

// A translation or a hack keeps its original's first block: the card table
// names the original, whose size the whole card then disproves.
TEST_F(Dump, ASizeFromTheFirstBlockIsKeptOnlyWhenTheWholeCardMatches) {
    int row = -1;
    for (int k = 0; k < kCardCount && row < 0; ++k)
        if (card_record(k).size == 0x40000 && card_head_crc_known(k))
            row = k;
    ASSERT_GE(row, 0);
    Image image = test::made_up_image(0x100000, 22);
    test::force_head_crc(image, card_record(row).head_crc32);
    InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock);
    const DumpResult result = dump_card(out, r);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.identified);
    EXPECT_EQ(read_file(out), image) << "saved whole, not cut to 256 KiB";
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                        "The first block names a card of the list, but the whole card does not "
                        "match its known dump (a translation or a hack keeps the first block), so "
                        "its size is not taken from the list: " +
                            card_record(row).title + " (262144 bytes)"),
              r.lines.end());
}

// The 2.5 MiB mark on a card the list does not know: its banks are kept.
TEST_F(Dump, AnUnknownCardWithTheBankedMarkIsSavedWholeWithItsBanks) {
    Image image = test::made_up_image(kBankedCardSize, 23);
    std::memcpy(&image[0x7FFF9], "NEC HE", 6);
    InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Banked), clock);
    ASSERT_TRUE(dump_card(out, r).ok);
    EXPECT_EQ(read_file(out), image);
}

TEST_F(Dump, SmallCardIsReadAsOneChunkAndSavedAtItsSize) {
    Image image = test::made_up_image(0x8000, 12);
    test::force_head_crc(image, card_record(319).head_crc32);
    test::force_image_crc(image, 319);
    InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock);
    ASSERT_TRUE(dump_card(out, r).ok);
    EXPECT_EQ(read_file(out), image);
    EXPECT_TRUE(bus_writes(emu.device()).empty());
    EXPECT_EQ(r.progress_calls, (Progress{{131072, 32768}, {32768, 32768}, {100, 100}}))
        << "the first pass, then the second";
}

// A card the list does not know is saved at the size its repeats in the 1 MiB
// window show, never cut where they are not exact.
TEST_F(Dump, UnknownCardIsSizedByItsRepeats) {
    struct Case {
        const char* what;
        std::int32_t size; // of the card
        HuCardLayout layout;
        // 0xC0000: a 768 KiB card's mirror made; another: the card byte
        // changed in one of the four copies of a 256 KiB program (-1: none).
        std::int32_t spoiled;
        bool full_window;
        std::int32_t saved;
        SizeRule rule;
    };
    const Case cases[] = {
        {"128 KiB", 0x20000, HuCardLayout::Linear, -1, false, 0x20000, SizeRule::Mirror},
        {"256 KiB", 0x40000, HuCardLayout::Linear, -1, false, 0x40000, SizeRule::Mirror},
        {"512 KiB", 0x80000, HuCardLayout::Linear, -1, false, 0x80000, SizeRule::Mirror},
        {"384 KiB layout", kSplitCardSize, HuCardLayout::Split384, -1, false, kSplitCardSize,
         SizeRule::Split384},
        // As the card's two chips show it: the 256 KiB one again at 0xC0000.
        {"768 KiB", 0x100000, HuCardLayout::Linear, 0xC0000, false, 0xC0000, SizeRule::Repeat768},
        {"1 MiB", 0x100000, HuCardLayout::Linear, -1, false, 0x100000, SizeRule::NoRepeat},
        // Copies are reads of the same card bytes: three outvote the odd one,
        // and no larger size is taken because it happens to fit.
        {"256 KiB whose third copy differs in one byte", 0x100000, HuCardLayout::Linear,
         0x80000 + 0x1234, false, 0x40000, SizeRule::Mirror},
        {"256 KiB, --full-window", 0x40000, HuCardLayout::Linear, -1, true, 0x100000,
         SizeRule::FullWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = test::made_up_image(static_cast<std::size_t>(c.size), 13);
        if (c.spoiled == 0xC0000) {
            std::copy(image.begin() + 0x80000, image.begin() + 0xC0000, image.begin() + 0xC0000);
        } else if (c.spoiled >= 0) {
            // Four copies of a 256 KiB program, one byte off in one of them.
            for (std::size_t i = 0x40000; i < image.size(); ++i)
                image[i] = image[i % 0x40000];
            image[static_cast<std::size_t>(c.spoiled)] ^= 0x40;
        }
        InstalledEmulator emu(std::make_unique<HuCard>(image, c.layout), clock);
        r = {};
        DumpOptions options;
        options.full_window = c.full_window;
        const DumpResult result = dump_card(out, r, options);
        ASSERT_TRUE(result.ok);
        EXPECT_FALSE(result.size_worked_out);
        EXPECT_EQ(result.size_rule, c.rule);
        EXPECT_EQ(result.verdict, DumpVerdict::Stable);
        Image saved = read_file(out);
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(c.saved));
        if (c.spoiled >= 0 && c.spoiled != 0xC0000) {
            image[static_cast<std::size_t>(c.spoiled)] ^= 0x40; // the majority's byte
            EXPECT_EQ(result.recovered,
                      (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x0000, 0x1FFF}}));
        }
        // A card the window holds at least twice, every copy agreeing, is
        // read once.
        EXPECT_EQ(result.passes, c.spoiled < 0 && !c.full_window && c.saved <= 0x80000 ? 1 : 2);
        for (std::size_t at = 0; at < saved.size(); at += image.size())
            EXPECT_TRUE(std::equal(image.begin(),
                                   image.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(image.size(), saved.size() - at)),
                                   saved.begin() + static_cast<std::ptrdiff_t>(at)));
        EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), size_rule_text(c.rule)), r.lines.end());
    }
}

// A dirty contact: a card byte reads differently on every read, on a card
// the window holds once. The dump fails and leaves the output as it was,
// naming the range; asked to, it saves the image anyway.
TEST_F(Dump, ACardWithDirtyContactsIsUnstable) {
    const Image image = test::made_up_image(0x100000, 17);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "refused");
        { std::ofstream(out, std::ios::binary) << "old image"; }
        emu::DeviceConfig config;
        config.faults.bit_flip_rate = 1.0;
        config.faults.bit_flip_first = 0x21234;
        config.faults.bit_flip_last = 0x21234;
        config.faults.bit_flip_bits = {0, 1, 2, 3, 4, 5, 6, 7};
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock, config);
        r = {};
        DumpOptions options;
        options.keep_unstable = keep;
        const DumpResult result = dump_card(out, r, options);
        EXPECT_EQ(result.ok, keep);
        EXPECT_EQ(result.verdict, DumpVerdict::Unstable);
        EXPECT_EQ(result.passes, 2);
        ASSERT_EQ(result.unstable.size(), 1u);
        EXPECT_EQ(result.unstable[0], (std::pair<std::int32_t, std::int32_t>{0x20000, 0x21FFF}))
            << "the 8 KiB block around the flaky addresses";
        EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                            "Unstable: no value of these image bytes has a clear majority of "
                            "their reads; clean the card's contacts and try again: "
                            "0x020000-0x021fff"),
                  r.lines.end());
        const Image kept = read_file(out);
        if (keep)
            EXPECT_EQ(kept.size(), 0x100000u);
        else
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
    }
}

// The paths of the second pass, each made to happen on purpose: flips of
// chosen bits on the first reads only, on every read, or the same bit every
// time, at card address 0x1000.
TEST_F(Dump, ReadsThatDisagreeAreSettledOnlyByAClearMajority) {
    using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const Ranges first_block = {{0, 0x1FFF}};
    struct Case {
        const char* what;
        std::int32_t size; // of the card, read through a 1 MiB window
        long flipped_reads;
        std::vector<int> bits;
        DumpVerdict verdict;
        int block_reads; // after the two passes
        Ranges recovered;
    };
    const Case cases[] = {
        {"a one-off flip: outvoted after three reads more",
         0x100000,
         1,
         {3},
         DumpVerdict::Stable,
         3,
         first_block},
        {"two passes that disagree with each other and later reads",
         0x100000,
         2,
         {0, 1},
         DumpVerdict::Stable,
         8,
         first_block},
        // Reading stops once no value can win within ten reads.
        {"three wrong reads: no clear majority possible",
         0x100000,
         3,
         {0, 1, 2},
         DumpVerdict::Unstable,
         2,
         {}},
        {"a different wrong byte on every read",
         0x100000,
         -1,
         {0, 1, 2, 3, 4, 5, 6, 7},
         DumpVerdict::Unstable,
         2,
         {}},
        {"two wrong reads that agree, on one of four copies",
         0x40000,
         2,
         {5},
         DumpVerdict::Stable,
         0,
         first_block},
        {"the same wrong byte on every read, on one of four copies",
         0x40000,
         -1,
         {5},
         DumpVerdict::Stable,
         0,
         first_block},
        {"a different wrong byte on every read, on one of four copies",
         0x40000,
         -1,
         {0, 1, 2, 3, 4, 5, 6, 7},
         DumpVerdict::Stable,
         2,
         first_block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(out, std::ios::binary) << "old image"; }
        const Image image = test::made_up_image(static_cast<std::size_t>(c.size), 19);
        emu::DeviceConfig config;
        config.faults.bit_flip_rate = 1.0;
        config.faults.bit_flip_first = 0x1000;
        config.faults.bit_flip_last = 0x1000;
        config.faults.bit_flip_reads = c.flipped_reads;
        config.faults.bit_flip_bits = c.bits;
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock, config);
        r = {};
        const DumpResult result = dump_card(out, r);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.passes, 2);
        EXPECT_EQ(result.blocks_reread, c.block_reads > 0 ? 1 : 0);
        EXPECT_EQ(result.block_reads, c.block_reads);
        EXPECT_EQ(result.recovered, c.recovered);
        if (c.verdict == DumpVerdict::Stable) {
            ASSERT_TRUE(result.ok);
            EXPECT_EQ(read_file(out), image) << "the card as it is, at its size";
            EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                                "Recovered by re-reads: reads of these image bytes differed, and "
                                "a clear majority of their reads and copies gave them: "
                                "0x000000-0x001fff"),
                      r.lines.end());
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.unstable, first_block);
            const Image kept = read_file(out);
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
        }
    }
}

// Flips of one bit over a range of card addresses, on a card the window
// holds once: each read has its wrong byte elsewhere in the range, so the
// passes disagree and the re-reads outvote every wrong byte; none is saved.
TEST_F(Dump, OneBitFlippedOverARangeIsOutvotedByteByByte) {
    using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const Image image = test::made_up_image(0x100000, 29);
    const struct {
        std::uint32_t first, last;
        Ranges recovered;
    } cases[] = {
        {0x20000, 0x21FFF, {{0x20000, 0x21FFF}}},
        // Every read has a wrong byte, the first block's too.
        {0x0, 0xFFFFF, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        emu::DeviceConfig config;
        config.faults.bit_flip_rate = 1.0;
        config.faults.bit_flip_first = c.first;
        config.faults.bit_flip_last = c.last;
        config.faults.bit_flip_bits = {3};
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock, config);
        r = {};
        const DumpResult result = dump_card(out, r);
        ASSERT_TRUE(result.ok) << r.lines.back();
        EXPECT_EQ(result.verdict, DumpVerdict::Stable);
        EXPECT_EQ(wrong_bytes(out, image), 0);
        EXPECT_FALSE(result.recovered.empty());
        if (!c.recovered.empty()) {
            EXPECT_EQ(result.recovered, c.recovered);
        }
    }
}

// A reader that misreads the first byte of every read of DUMP.ROM from card
// address 0x2000 on: the wrong byte belongs to where a read starts, so
// re-reads that all start where one pass did repeat it. The re-reads start
// elsewhere each time, and reads of one shape never outvote the others.
TEST_F(Dump, AFaultOfWhereReadsStartIsNotTakenForTheCard) {
    struct FirstByteOfEachRead : HuCard {
        using HuCard::HuCard;
        void read(std::uint32_t address, std::uint8_t* dst, std::size_t length) override {
            HuCard::read(address, dst, length);
            if (length > 0 && address >= 0x2000)
                dst[0] ^= 0x08;
        }
    };
    const Image image = test::made_up_image(0x100000, 31);
    InstalledEmulator emu(std::make_unique<FirstByteOfEachRead>(image, HuCardLayout::Linear),
                          clock);
    const DumpResult result = dump_card(out, r);
    ASSERT_TRUE(result.ok) << r.lines.back();
    EXPECT_EQ(result.verdict, DumpVerdict::Stable);
    EXPECT_GT(result.blocks_reread, 0);
    EXPECT_EQ(wrong_bytes(out, image), 0);
}

// A line that does not work at the card's edge reads alike every time: the
// reads agree, but the image shows it. The dump names the line and its pin,
// calls the image suspect and keeps the old file (exit status 1), or saves
// the image when asked to keep it; on a HuCard and on a flash card, and
// for banks that no chip drives.
TEST_F(Dump, AFaultyLineAtTheCardsEdgeIsNamedAndTheImageIsSuspect) {
    const Image wide = test::made_up_image(0x100000, 41);
    const Image flashed = test::made_up_image(0x40000, 42);
    Image floating = wide; // a chip select that never reaches two banks
    std::fill(floating.begin() + 0x10000, floating.begin() + 0x14000, 0x5A);
    auto hucard = [](const Image& image) {
        return [image] { return std::make_unique<HuCard>(image, HuCardLayout::Linear); };
    };
    auto flash_card = [this](const Image& image) {
        return [this, image] {
            return std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock, image);
        };
    };
    const struct {
        const char* what;
        std::function<std::unique_ptr<emu::Card>()> card;
        int dead_data, stuck_address, level;
        const char* said; // the line's start
    } cases[] = {
        {"D3 dead low", hucard(wide), 3, -1, 0,
         "Data line D3 (card edge pin 19) reads 0 in every byte of the image: a dead contact. "
         "Clean the contacts at pin 19, reseat the card and dump it again."},
        {"D6 dead high, the demo program", hucard(emu::make_demo_image()), 6, -1, 1,
         "Data line D6 (card edge pin 22) reads 1 in every byte"},
        {"A5 held low", hucard(wide), -1, 5, 0,
         "Address line A5 (card edge pin 9) looks stuck: wherever it is set, the image repeats "
         "exactly what it holds where it is clear (524288 byte pairs). Clean the contacts at pin "
         "9, reseat the card and dump it again."},
        {"A12 held high", hucard(wide), -1, 12, 1,
         "Address line A12 (card edge pin 6) looks stuck"},
        {"D0 dead low, a flash card", flash_card(flashed), 0, -1, 0,
         "Data line D0 (card edge pin 15) reads 0"},
        {"A4 held high, a flash card", flash_card(flashed), -1, 4, 1,
         "Address line A4 (card edge pin 10) looks stuck"},
        {"two banks no chip drives", hucard(floating), -1, -1, 0,
         "Floating bus: whole 8 KiB banks read only the value 0x5a, as a bus that no chip "
         "drives: 0x010000-0x013fff. Reseat the card, clean all its contacts and dump it again."},
    };
    for (const auto& c : cases)
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keep ? ", kept" : ""));
            { std::ofstream(out, std::ios::binary) << "old image"; }
            emu::DeviceConfig config;
            config.faults.dead_data_line = c.dead_data;
            config.faults.dead_data_level = c.level;
            config.faults.stuck_address_line = c.stuck_address;
            config.faults.stuck_address_level = c.level;
            InstalledEmulator emu(c.card(), clock, config);
            r = {};
            DumpOptions options;
            options.keep_unstable = keep;
            const DumpResult result = dump_card(out, r, options);
            EXPECT_EQ(result.verdict, DumpVerdict::Suspect);
            ASSERT_EQ(result.line_faults.size(), 1u);
            EXPECT_EQ(result.line_faults[0].line, std::max(c.dead_data, c.stuck_address));
            EXPECT_TRUE(said(c.said)) << ::testing::PrintToString(r.lines);
            EXPECT_TRUE(said("Suspect: the reads agree, but the image shows the mark of "
                             "a faulty line at the card's edge"));
            EXPECT_EQ(result.ok, keep);
            const Image kept = read_file(out);
            if (keep) {
                EXPECT_TRUE(said("Saved anyway, as asked"));
                EXPECT_EQ(r.lines.back(), "Dump rom success!");
                EXPECT_EQ(kept.size(), static_cast<std::size_t>(result.size));
            } else {
                EXPECT_TRUE(said("No file was written."));
                EXPECT_EQ(r.lines.back(), "Dump rom fail!");
                EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
            }
        }
}

// The mirror rule takes a card whose top address line is stuck for one of
// half its size. Where the first block named a larger card, that is a
// stuck line; where the size is one no card of the list has, it is said.
TEST_F(Dump, AStuckTopAddressLineIsNotTakenForASmallerCardSilently) {
    int row = -1;
    for (int k = 0; k < kCardCount && row < 0; ++k)
        if (card_record(k).size == 0x80000 && card_head_crc_known(k))
            row = k;
    ASSERT_GE(row, 0);
    Image named = test::made_up_image(0x80000, 43);
    test::force_head_crc(named, card_record(row).head_crc32);
    const struct {
        const char* what;
        Image card;
        int stuck;
        DumpVerdict verdict;
        const char* said;
    } cases[] = {
        {"a 512 KiB card the first block names, A18 held low", named, 18, DumpVerdict::Suspect,
         "Address line A18 (card edge pin 33) looks stuck: the first block names a card of "
         "524288 bytes, but the card repeats every 262144 bytes."},
        {"a 128 KiB card, A16 held low", test::made_up_image(0x20000, 44), 16, DumpVerdict::Stable,
         "The card repeats every 65536 bytes, a size no card of the list has; address line A16 "
         "(card edge pin 4) stuck at the card's edge reads the same way."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu::DeviceConfig config;
        config.faults.stuck_address_line = c.stuck;
        InstalledEmulator emu(std::make_unique<HuCard>(c.card, HuCardLayout::Linear), clock,
                              config);
        r = {};
        const DumpResult result = dump_card(out, r);
        EXPECT_EQ(result.size, static_cast<std::int32_t>(c.card.size() / 2));
        EXPECT_EQ(result.size_rule, SizeRule::Mirror);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.ok, c.verdict == DumpVerdict::Stable);
        EXPECT_TRUE(said(c.said)) << ::testing::PrintToString(r.lines);
    }
}

// A card the user's DAT confirms is proven by its checksums: no line is
// looked for, even in bytes that would show one.
TEST_F(Dump, ACardADatConfirmsIsNeverSuspect) {
    const Image card = test::made_up_image(0x8000, 45);
    Image read = card;
    for (auto& b : read)
        b = static_cast<std::uint8_t>(b & ~0x08); // as D3 dead low reads it
    const Digests d = digests(read.data(), read.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", d.crc32);
    std::ofstream(dir_ / "card.dat")
        << "<?xml version=\"1.0\"?>\n<datafile><header><name>Lines DAT</name>"
           "<version>1</version></header><game name=\"Lines Game\"><rom name=\"Lines Game.pce\" "
           "size=\"32768\" crc=\""
        << crc << "\" sha1=\"" << hex_bytes(d.sha1.data(), d.sha1.size())
        << "\"/></game></datafile>\n";
    emu::DeviceConfig config;
    config.faults.dead_data_line = 3;
    InstalledEmulator emu(std::make_unique<HuCard>(card, HuCardLayout::Linear), clock, config);
    fs::create_directories(dir_ / "data");
    emu.platform().set_data_dir((dir_ / "data").string());
    ASSERT_TRUE(import_dat((dir_ / "card.dat").string()).ok);
    const DumpResult result = dump_card(out, r);
    ASSERT_TRUE(result.ok) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(result.verdict, DumpVerdict::Confirmed);
    EXPECT_TRUE(result.line_faults.empty());
}

// A dirty contact on one copy of a 256 KiB card flips a random bit on every
// read of one byte: two reads of it often agree by chance, but the three other
// copies in the window outvote them. Never a wrong byte, never a larger size.
TEST_F(Dump, ADirtyContactIsOutvotedByTheWindowsCopies) {
    const Image image = test::made_up_image(0x40000, 23);
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        emu::DeviceConfig config;
        config.faults.seed = seed;
        config.faults.bit_flip_rate = 1.0;
        config.faults.bit_flip_first = 0x1000;
        config.faults.bit_flip_last = 0x1000;
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock, config);
        r = {};
        const DumpResult result = dump_card(out, r);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.size_rule, SizeRule::Mirror);
        EXPECT_EQ(read_file(out), image);
    }
}

TEST_F(Dump, UnknownCardOfAKnownSizeIsSavedAtThatSize) {
    struct Case {
        const char* what;
        std::int32_t size;
        HuCardLayout layout;
        bool tgx;
        // The reset vector (0xFF00, its handler not starting with SEI) reads
        // as a valid one in both forms.
        bool vector_both_ways = false;
    };
    const Case cases[] = {
        {"256 KiB mirrored", 0x40000, HuCardLayout::Linear, false},
        {"256 KiB mirrored, TurboGrafx-16 form", 0x40000, HuCardLayout::Linear, true},
        {"256 KiB, TurboGrafx-16 form, its vector valid both ways", 0x40000, HuCardLayout::Linear,
         true, true},
        {"768 KiB", 0xC0000, HuCardLayout::Linear, false},
        {"384 KiB split", kSplitCardSize, HuCardLayout::Split384, false},
        {"2.5 MiB banked, announced", kBankedCardSize, HuCardLayout::Banked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = test::row_of_size(c.size);
        ASSERT_GE(row, 0);
        Image image = test::made_up_image(static_cast<std::size_t>(c.size), 14);
        if (c.layout == HuCardLayout::Banked)
            std::memcpy(&image[0x7FFF9], "NEC HE", 6);
        if (c.vector_both_ways) {
            image[0x1FFE] = 0x00;
            image[0x1FFF] = 0xFF;
            image[0x1F00] = 0xD4; // CSH
        }
        test::force_image_crc(image, row);
        Image on_card = image;
        if (c.tgx)
            reverseBits(on_card.data(), c.size);
        InstalledEmulator emu(std::make_unique<HuCard>(on_card, c.layout), clock);
        r = {};
        const DumpResult result = dump_card(out, r);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.size_worked_out);
        EXPECT_EQ(read_file(out), on_card);
        EXPECT_EQ(result.facts.list.row, row);
        EXPECT_EQ(result.facts.list.reversed, c.tgx);
        EXPECT_FALSE(result.facts.list.sha1_matches) << "made-up bytes never have the real SHA-1";
        std::vector<std::string> selects;
        if (c.layout == HuCardLayout::Banked)
            for (int pass = 0; pass < 2; ++pass)
                selects.insert(selects.end(), kBankSelects.begin(), kBankSelects.end());
        EXPECT_EQ(bus_writes(emu.device()), selects);
        EXPECT_EQ(result.verdict, DumpVerdict::Stable);
        EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                            "The card is not in the card table; its data match a known dump of "
                            "this size, which is saved (bytes): " +
                                std::to_string(c.size)),
                  r.lines.end());
        EXPECT_EQ(r.lines[r.lines.size() - 2].rfind("Not a known good dump: the size and CRC32", 0),
                  0u);
    }
}

TEST_F(Dump, MissingOutputFolderFailsBeforeTheCardIsRead) {
    InstalledEmulator emu(
        std::make_unique<HuCard>(test::made_up_image(0x40000, 15), HuCardLayout::Linear), clock);
    const std::string path = (dir_ / "no-such-folder" / "card.pce").string();
    EXPECT_FALSE(dump_card(path, r).ok);
    EXPECT_TRUE(r.progress_calls.empty()) << "nothing read";
    EXPECT_TRUE(emu.device().trace().empty()) << "nothing sent";
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Dump rom fail!");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Dump, FailedOrShortReadsKeepTheExistingFile) {
    struct Case {
        const char* what;
        emu::Faults faults;
    };
    std::vector<Case> cases(3);
    cases[0].what = "unplugged after the second bank select";
    cases[0].faults.unplug_after_commands = 2;
    cases[1].what = "short reads";
    cases[1].faults.short_read_rate = 1.0;
    cases[2].what = "unplugged, files still listed";
    cases[2].faults.unplug_after_commands = 1;
    cases[2].faults.unplug_kind = emu::UnplugKind::Fail;
    Image image = test::made_up_image(kBankedCardSize, 16);
    test::force_head_crc(image, card_record(264).head_crc32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(out, std::ios::binary) << "old image"; }
        emu::DeviceConfig config;
        config.faults = c.faults;
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Banked), clock, config);
        r = {};
        EXPECT_FALSE(dump_card(out, r).ok);
        EXPECT_EQ(r.lines.back(), "Dump rom fail!");
        const Image kept = read_file(out);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << "no temporary file left behind";
    }
}

// Stop, pressed during the first pass, the second pass or before the
// re-reads of a block the passes disagree on: the dump ends there and the
// existing file stays as it was.
TEST_F(Dump, StopEndsTheDumpInEveryPassAndWritesNothing) {
    // Asks to stop once `when` holds of what it has been told.
    struct StopWhen : test::RecordingReporter {
        std::function<bool(const StopWhen&)> when;
        std::size_t second_pass_at = 0; // progress calls before the second pass; 0: not yet
        void show(const char* source, const std::string& tail) override {
            if (std::string(source).rfind("No known good dump confirms", 0) == 0)
                second_pass_at = progress_calls.size();
            test::RecordingReporter::show(source, tail);
        }
        bool cancelled() override { return when(*this); }
    };
    struct Case {
        const char* what;
        std::function<bool(const StopWhen&)> when;
        int passes;        // whole passes done when it stopped
        int blocks_reread; // blocks found to differ
    };
    const Case cases[] = {
        {"first pass", [](const StopWhen& s) { return !s.progress_calls.empty(); }, 0, 0},
        {"second pass",
         [](const StopWhen& s) {
             return s.second_pass_at > 0 && s.progress_calls.size() > s.second_pass_at + 1;
         },
         1, 0},
        {"re-reads",
         [](const StopWhen& s) {
             return s.second_pass_at > 0 && s.progress_calls.size() > s.second_pass_at &&
                    s.progress_calls.back().first == s.progress_calls.back().second;
         },
         2, 1},
    };
    const Image image = test::made_up_image(0x100000, 23);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(out, std::ios::binary) << "old image"; }
        emu::DeviceConfig config; // the first read of card address 0x1000 is wrong
        config.faults.bit_flip_rate = 1.0;
        config.faults.bit_flip_first = 0x1000;
        config.faults.bit_flip_last = 0x1000;
        config.faults.bit_flip_reads = 1;
        config.faults.bit_flip_bits = {2};
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock, config);
        StopWhen stopping;
        stopping.when = c.when;
        const DumpResult result = dump_card(out, stopping);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.passes, c.passes);
        EXPECT_EQ(result.blocks_reread, c.blocks_reread);
        EXPECT_EQ(result.block_reads, 0);
        ASSERT_FALSE(stopping.lines.empty());
        EXPECT_EQ(stopping.lines.back(),
                  "Stopped: the card was not saved; the file was left as it was.");
        const Image kept = read_file(out);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << "no temporary file left behind";
    }
}

TEST_F(Dump, NoDevice) {
    emu::EmulatorPlatform nothing;
    platform::install(&nothing);
    EXPECT_FALSE(dump_card(out, r).ok);
    platform::install(nullptr);
    EXPECT_EQ(r.lines, std::vector<std::string>{"Can not open device."});
    EXPECT_TRUE(r.progress_calls.empty());
}

} // namespace
} // namespace quelpa
