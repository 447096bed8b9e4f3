// Info beyond the first block: cards named by their whole contents, the
// learned checksums that name them the next time, and flash cards that hold
// one game. Forged cards: made-up bytes whose whole-image CRC-32 is a list
// row's, so no game data is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "card.h"
#include "emu_platform.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/dump.h"
#include "operations/html_text.h"
#include "operations/info_report.h"
#include "operations/learned_cards.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using test::Image;
using Lines = std::vector<std::string>;

bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool has_prefix(const Lines& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Stops the read at its first progress report.
struct StoppingReporter : test::RecordingReporter {
    bool cancelled() override { return !progress_calls.empty(); }
};

class InfoByContents : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = fs::temp_directory_path() /
                ("quelpa-learned-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
    }
    void TearDown() override { fs::remove_all(data_); }

    std::unique_ptr<InstalledEmulator> install(std::unique_ptr<emu::Card> card) {
        auto emu = std::make_unique<InstalledEmulator>(std::move(card), clock_);
        emu->platform().set_data_dir(data_.string());
        return emu;
    }
    // A forged card of `size` bytes for row `row`, as the card holds it.
    static Image forged(int row, bool tgx, std::uint32_t seed) {
        const std::int32_t size = card_record(row).size;
        Image image = test::made_up_image(static_cast<std::size_t>(size), seed);
        if (size == 0x280000)
            std::memcpy(&image[0x7FFF9], "NEC HE", 6);
        test::force_image_crc(image, row);
        if (tgx)
            reverseBits(image.data(), size);
        return image;
    }
    static Lines card_lines(int row) {
        const CardRecord c = card_record(row);
        Lines l = {"--Cartridge information--", "Title name: \n" + html_escape(c.title)};
        if (c.title_local.size() > 1)
            l.push_back(html_escape(c.title_local));
        l.insert(l.end(), {"Year: " + html_escape(c.year), "Company: " + html_escape(c.company),
                           "Size: " + std::to_string(c.size)});
        return l;
    }
    static bool contains_run(const Lines& lines, const Lines& run) {
        return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
    }

    ManualClock clock_;
    fs::path data_;
};

TEST_F(InfoByContents, ForgedCardsInEveryLayoutAndFormAreNamedThenLearned) {
    struct Case {
        int row;
        HuCardLayout layout;
    };
    // Rows of the list outside the eight with a known first block, but for the
    // one 2.5 MiB card: made-up bytes never hit its first block.
    const Case cases[] = {
        {test::row_of_size(0x80000), HuCardLayout::Linear},
        {test::row_of_size(0x60000), HuCardLayout::Split384},
        {test::row_of_size(0x280000), HuCardLayout::Banked},
    };
    std::uint32_t seed = 20;
    for (const Case& c : cases)
        for (bool tgx : {false, true}) {
            SCOPED_TRACE(card_record(c.row).title + (tgx ? " tgx" : ""));
            auto emu = install(std::make_unique<HuCard>(forged(c.row, tgx, ++seed), c.layout));

            test::RecordingReporter quick;
            InfoReport report = info_report(quick);
            const long quick_reads = emu->device().stats().dump_reads;
            EXPECT_TRUE(report.needs_read);
            EXPECT_FALSE(report.identified);
            EXPECT_EQ(quick.lines.back(), "<hr><br>");

            test::RecordingReporter read;
            ASSERT_TRUE(identify_by_contents(read, report));
            EXPECT_EQ(report.identified_by, IdentifiedBy::Contents);
            EXPECT_TRUE(contains_run(read.lines, card_lines(c.row)));
            EXPECT_TRUE(has_prefix(read.lines, "Recognised by its whole contents (CRC32), but the "
                                               "SHA-1 differs"))
                << "made-up bytes never have the real SHA-1";
            EXPECT_TRUE(has(read.lines, "Learned: the next Info names this card without reading "
                                        "it whole."));
            EXPECT_EQ(read.progress_calls.back(), (std::pair<int, int>{100, 100}));

            // The next Info names it from the learned table, reading no more
            // than the first blocks.
            const long reads_before = emu->device().stats().dump_reads;
            emu->device().clear_trace();
            test::RecordingReporter again;
            const InfoReport second = info_report(again);
            EXPECT_EQ(second.identified_by, IdentifiedBy::Learned);
            EXPECT_FALSE(second.needs_read);
            EXPECT_TRUE(contains_run(again.lines, card_lines(c.row)));
            EXPECT_TRUE(has(again.lines, "Named from the learned table (recognised earlier by its "
                                         "whole contents)."));
            EXPECT_EQ(emu->device().stats().dump_reads - reads_before, quick_reads)
                << "no more than the first part of Info reads";
            for (const std::string& t : emu->device().trace())
                EXPECT_EQ(t.rfind("BUS_WRITE 001ff", 0), std::string::npos) << "no bank select";
        }
}

TEST_F(InfoByContents, ADumpThatMatchesTheListTeachesInfo) {
    const int row = test::row_of_size(0xC0000);
    auto emu = install(std::make_unique<HuCard>(forged(row, false, 8), HuCardLayout::Linear));
    test::RecordingReporter dump;
    fs::create_directories(data_);
    ASSERT_TRUE(dump_card((data_ / "card.pce").string(), dump).ok);
    EXPECT_TRUE(
        has(dump.lines, "Learned: the next Info names this card without reading it whole."));
    test::RecordingReporter info;
    const InfoReport report = info_report(info);
    EXPECT_EQ(report.identified_by, IdentifiedBy::Learned);
    EXPECT_TRUE(contains_run(info.lines, card_lines(row)));
}

TEST_F(InfoByContents, UnknownCardIsNotInTheListAndNothingIsLearned) {
    auto emu =
        install(std::make_unique<HuCard>(test::made_up_image(0x40000, 3), HuCardLayout::Linear));
    test::RecordingReporter r;
    InfoReport report = info_report(r);
    ASSERT_TRUE(report.needs_read);
    ASSERT_TRUE(identify_by_contents(r, report));
    EXPECT_EQ(report.identified_by, IdentifiedBy::None);
    EXPECT_TRUE(has_prefix(r.lines, "Not in the card list: CRC32 "));
    EXPECT_EQ(r.lines.back().substr(r.lines.back().size() - 13), "1048576 bytes");
    EXPECT_FALSE(fs::exists(data_));
}

TEST_F(InfoByContents, StopEndsTheReadAndTheNextRunIsUnaffected) {
    const int row = test::row_of_size(0x40000);
    auto emu = install(std::make_unique<HuCard>(forged(row, false, 4), HuCardLayout::Linear));
    test::RecordingReporter quick;
    InfoReport report = info_report(quick);
    StoppingReporter stopping;
    const auto reads_before = emu->device().stats().dump_reads;
    EXPECT_FALSE(identify_by_contents(stopping, report));
    EXPECT_TRUE(has(stopping.lines, "Stopped: the card was not identified."));
    EXPECT_EQ(report.identified_by, IdentifiedBy::None);
    EXPECT_LT(emu->device().stats().dump_reads - reads_before, 6) << "the read ended early";

    test::RecordingReporter again;
    EXPECT_TRUE(identify_by_contents(again, report));
    EXPECT_EQ(report.card.title, card_record(row).title);
}

TEST_F(InfoByContents, DamagedOrForeignLearnedFileIsIgnoredWithOneLine) {
    const int row = test::row_of_size(0x40000);
    const Image card = forged(row, false, 5);
    char head[9];
    std::snprintf(head, sizeof head, "%08x", crc32(8192, card.data()));
    const std::string magic = "# Quelpa learned cards 1\n";
    struct Case {
        const char* what;
        std::string text;
        bool warned;
    };
    const Case cases[] = {
        {"foreign", "hello\n", true},
        {"damaged row", magic + head + "\tbig\t00000000\tX\n", true},
        {"empty", "", true},
        {"a row naming no card of the list", magic + head + "\t262144\t00000000\tX\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(data_);
        std::ofstream(data_ / "learned-cards.tsv", std::ios::binary) << c.text;
        auto emu = install(std::make_unique<HuCard>(card, HuCardLayout::Linear));
        test::RecordingReporter r;
        const InfoReport report = info_report(r);
        EXPECT_FALSE(report.identified);
        EXPECT_TRUE(report.needs_read);
        EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("The learned-cards file is damaged", 0) == 0;
                                }),
                  c.warned ? 1 : 0);
    }
}

TEST_F(InfoByContents, FlashCardWithOneGameIsNamedWithinWhatWasWritten) {
    struct Case {
        const char* what;
        int row;
        bool expanded; // 384 KiB stored as the flash stores it, over 1 MiB
    };
    const Case cases[] = {
        {"256 KiB, the rest erased", test::row_of_size(0x40000), false},
        {"384 KiB in its expanded form", test::row_of_size(0x60000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image game = forged(c.row, false, c.expanded ? 7 : 6);
        Image written = game;
        if (c.expanded) {
            written.assign(0x100000, 0);
            const int blocks[] = {0, 1, 0, 1, 2, 2, 2, 2};
            for (int k = 0; k < 8; ++k)
                std::memcpy(&written[k * 0x20000u], &game[blocks[k] * 0x20000u], 0x20000);
        }
        emu::FlashCardConfig config;
        config.family = emu::ChipFamily::V3;
        config.capacity = 0x100000;
        auto emu = install(std::make_unique<emu::FlashCard>(config, clock_, written));
        test::RecordingReporter r;
        InfoReport report = info_report(r);
        EXPECT_FALSE(report.multigame) << "its 0x1800 holds code bytes, not a game table";
        ASSERT_TRUE(report.needs_read);
        ASSERT_TRUE(identify_by_contents(r, report));
        EXPECT_EQ(report.identified_by, IdentifiedBy::Contents);
        EXPECT_TRUE(contains_run(r.lines, card_lines(c.row)));
    }
}

TEST(LearnedCards, ImportRefusesAndCountsRowsThatContradict) {
    const fs::path dir = fs::temp_directory_path() / ("quelpa-import-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    emu::EmulatorPlatform platform;
    platform.set_data_dir((dir / "data").string());
    platform::install(&platform);

    const int a = test::row_of_size(0x40000), b = test::row_of_size(0x80000);
    ASSERT_EQ(learn_card(0x11111111, a), LearnOutcome::Added);
    auto row_line = [](std::uint32_t head, int row) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08x\t%d\t%08x\t", head, card_record(row).size,
                      card_record(row).image_crc32);
        return std::string(buf) + "any title\n";
    };
    std::ofstream(dir / "shared.tsv") << "# Quelpa learned cards 1\n"
                                      << row_line(0x22222222, b) // new: added
                                      << row_line(0x11111111, a) // learned already
                                      << row_line(0x11111111, b) // learned for another card
                                      << "33333333\t262144\t00000000\tnot a card of the list\n";
    const ImportResult r = import_learned((dir / "shared.tsv").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.already, 1);
    EXPECT_EQ(r.refused, 2);

    std::string error;
    ASSERT_TRUE(export_learned((dir / "out.tsv").string(), error)) << error;
    const LearnedTable exported = load_learned((dir / "out.tsv").string());
    EXPECT_EQ(exported.find(0x11111111), a);
    EXPECT_EQ(exported.find(0x22222222), b);
    EXPECT_EQ(exported.rows.size(), 2u);

    EXPECT_FALSE(import_learned((dir / "missing.tsv").string()).ok);
    platform::install(nullptr);
    fs::remove_all(dir);
}

} // namespace
} // namespace quelpa
