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
#include "catalog/learned_cards.h"
#include "emu_platform.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/dump.h"
#include "operations/info_report.h"
#include "romtools/html_text.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using test::Image;
using Lines = std::vector<std::string>;

// These tests put a card image into an emulated device, run Info or a dump on it, and compare the
// recorded report lines, read counts and written files with what is expected. The first part of
// Info returns a report, which the whole-contents read then takes and completes, so the two calls
// come in that order. The tests of Info and the dump share a fixture with a data directory of
// their own, where a learned file may be planted beforehand or looked for afterwards. The last
// tests leave the card out and work on the learned table itself: parsing, learning, import and
// export.
bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Searching backwards from position 0 can match only at the start of the line, so this is a
// starts-with test.
bool has_prefix(const Lines& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Stops the read at its first progress report.
struct StoppingReporter : test::RecordingReporter {
    // Becomes true once a progress call has been recorded and stays true, so the read gets under
    // way before it is told to stop.
    bool cancelled() override { return !progress_calls.empty(); }
};

class InfoByContents : public ::testing::Test {
  protected:
    // The process id and the test name keep tests running side by side out of each other's
    // directory. The directory is cleared but not created, because one test checks that Info
    // leaves it absent.
    void SetUp() override {
        data_ = fs::temp_directory_path() /
                ("quelpa-learned-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
    }
    void TearDown() override { fs::remove_all(data_); }

    // Info and the dump take no card argument, so the returned emulator must stay alive while they
    // run. The data directory is set here, before any of them can look for the learned file.
    std::unique_ptr<InstalledEmulator> install(std::unique_ptr<emu::Card> card) {
        auto emu = std::make_unique<InstalledEmulator>(std::move(card), clock_);
        emu->platform().set_data_dir(data_.string());
        return emu;
    }
    // A forged card of `size` bytes for row `row`, as the card holds it.
    static Image forged(int row, bool tgx, std::uint32_t seed) {
        const std::int32_t size = card_record(row).size;
        Image image = test::made_up_image(static_cast<std::size_t>(size), seed);
        // The text fills 0x7FFF9 to 0x7FFFE, just below 512 KiB, without a terminating zero. It
        // must go in before the CRC is forced, since a later change would spoil the match.
        if (size == 0x280000)
            std::memcpy(&image[0x7FFF9], "NEC HE", 6);
        test::force_image_crc(image, row);
        // Reversal comes last: the list's CRC-32 belongs to the image in its plain form, and the
        // card holds the reversed one.
        if (tgx)
            reverseBits(image.data(), size);
        return image;
    }
    // The block Info should print for a row, in its order. The texts are escaped as the report
    // escapes them, or a title with an ampersand would not compare equal.
    static Lines card_lines(int row) {
        const CardRecord c = card_record(row);
        Lines l = {"--Cartridge information--", "Title name: \n" + html_escape(c.title)};
        // A local title of no or one character is expected to get no line.
        if (c.title_local.size() > 1)
            l.push_back(html_escape(c.title_local));
        l.insert(l.end(), {"Year: " + html_escape(c.year), "Company: " + html_escape(c.company),
                           "Size: " + std::to_string(c.size),
                           std::string("Region: ") + card_region_name(c.region)});
        return l;
    }
    // The lines must stand together and in order; an extra line between two of them breaks the
    // match.
    static bool contains_run(const Lines& lines, const Lines& run) {
        return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
    }
    // The user's learned file holding `rows`, written as learning writes it.
    void write_learned(const std::vector<LearnedRow>& rows) {
        // Opening a file for writing does not create its directory, and SetUp leaves that absent.
        fs::create_directories(data_);
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        // Binary mode keeps the line ends as format_learned wrote them.
        std::ofstream(data_ / "learned-cards.tsv", std::ios::binary) << format_learned(rows);
    }
    // Compared as a whole line, so a report that dropped the warning about what was not checked
    // would fail.
    static constexpr const char* kLearnedLine =
        "Named from the learned table: from the first 8 KiB of a card read whole before; not "
        "checked whole this time.";

    ManualClock clock_;
    fs::path data_;
};

TEST_F(InfoByContents, ForgedCardsAreNamedButNotLearnedAndProvenRowsNameThem) {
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
    // Raised before each use, so the six rounds get seeds 21 to 26 and six different images.
    std::uint32_t seed = 20;
    for (const Case& c : cases)
        for (bool tgx : {false, true}) {
            SCOPED_TRACE(card_record(c.row).title + (tgx ? " tgx" : ""));
            const Image card = forged(c.row, tgx, ++seed);
            auto emu = install(std::make_unique<HuCard>(card, c.layout));

            test::RecordingReporter quick;
            InfoReport report = info_report(quick);
            // The emulator is new in this round, so the running total is the cost of the first
            // part alone. It is the measure for the second Info below.
            const long quick_reads = emu->device().stats().dump_reads;
            EXPECT_TRUE(report.needs_read);
            EXPECT_FALSE(report.identified);
            EXPECT_EQ(quick.lines.back(), "<hr><br>");

            test::RecordingReporter read;
            // Takes the report of the first part and fills in the result in place. A failure ends
            // the test here, as the checks below need a finished read.
            ASSERT_TRUE(identify_by_contents(read, report));
            EXPECT_EQ(report.identified_by, IdentifiedBy::Contents);
            EXPECT_TRUE(contains_run(read.lines, card_lines(c.row)));
            EXPECT_TRUE(has_prefix(read.lines, "Recognised by its whole contents (CRC32), but the "
                                               "SHA-1 differs"))
                << "made-up bytes never have the real SHA-1";
            EXPECT_FALSE(has_prefix(read.lines, "Learned:")) << "a SHA-1 that differs teaches nothing";
            EXPECT_FALSE(fs::exists(data_ / "learned-cards.tsv"));
            EXPECT_EQ(read.progress_calls.back(), (std::pair<int, int>{100, 100}));

            // A proven row (as a read whose SHA-1 agreed writes it) names the
            // card from the first blocks alone, saying what was not checked.
            write_learned({{crc32(8192, card.data()), c.row}});
            // The counter runs on through the whole read above, so only the difference belongs to
            // the second Info.
            const long reads_before = emu->device().stats().dump_reads;
            // Drops the accesses of the whole read, which would otherwise be searched for bank
            // selects too.
            emu->device().clear_trace();
            test::RecordingReporter again;
            const InfoReport second = info_report(again);
            EXPECT_EQ(second.identified_by, IdentifiedBy::Learned);
            EXPECT_FALSE(second.needs_read);
            EXPECT_TRUE(contains_run(again.lines, card_lines(c.row)));
            EXPECT_TRUE(has(again.lines, kLearnedLine));
            EXPECT_EQ(emu->device().stats().dump_reads - reads_before, quick_reads)
                << "no more than the first part of Info reads";
            for (const std::string& t : emu->device().trace())
                EXPECT_EQ(t.rfind("BUS_WRITE 001ff", 0), std::string::npos) << "no bank select";
            // The next round expects no learned file after its read, so this round's planted one
            // has to go.
            fs::remove_all(data_);
        }
}

// The reported case: a card that begins as a learned card but differs later
// is named from the learned table only as what its first 8 KiB say, and a
// dump of it trusts nothing learned: it checks the whole card.
TEST_F(InfoByContents, ACardThatOnlyBeginsAsALearnedOneIsCheckedWholeByTheDump) {
    const int row = test::row_of_size(0xC0000);
    const Image learned = forged(row, false, 8);
    Image card = learned;
    // 0x9000 is 36864, beyond the 8192 bytes of the key, so this card still finds the learned row.
    // One changed bit is enough to change the CRC-32 of the whole image.
    card[0x9000] ^= 0x01; // past the first 8 KiB
    write_learned({{crc32(8192, learned.data()), row}});
    auto emu = install(std::make_unique<HuCard>(card, HuCardLayout::Linear));

    test::RecordingReporter info;
    const InfoReport report = info_report(info);
    EXPECT_EQ(report.identified_by, IdentifiedBy::Learned);
    EXPECT_TRUE(has(info.lines, kLearnedLine));

    test::RecordingReporter dump;
    // The target directory exists already, because write_learned created it.
    const DumpResult d = dump_card((data_ / "card.pce").string(), dump);
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.size_worked_out);
    // The row stands for 0xC0000 bytes, 768 KiB. A dump that believed it would stop there instead
    // of giving the full 1 MiB.
    EXPECT_EQ(d.size, 0x100000) << "the learned row does not give the size";
    // A negative row means that no card of the list matched.
    EXPECT_LT(d.facts.list.row, 0);
    EXPECT_FALSE(d.facts.list.known_good());
    EXPECT_TRUE(has_prefix(dump.lines, "Not a known good dump"));
}

TEST_F(InfoByContents, ADumpWhoseSha1DiffersTeachesNothing) {
    const int row = test::row_of_size(0xC0000);
    auto emu = install(std::make_unique<HuCard>(forged(row, false, 8), HuCardLayout::Linear));
    test::RecordingReporter dump;
    // The dump's target lies in this directory. It therefore exists in this test, and only the
    // learned file itself can be checked for absence.
    fs::create_directories(data_);
    const DumpResult d = dump_card((data_ / "card.pce").string(), dump);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.facts.list.row, row);
    EXPECT_FALSE(d.facts.list.sha1_matches);
    EXPECT_FALSE(has_prefix(dump.lines, "Learned:"));
    EXPECT_FALSE(fs::exists(data_ / "learned-cards.tsv"));
    test::RecordingReporter info;
    // Info afterwards shows that the dump left nothing behind that could name the card, whichever
    // other way Info ends.
    EXPECT_NE(info_report(info).identified_by, IdentifiedBy::Learned);
}

TEST_F(InfoByContents, UnknownCardIsNotInTheListAndNothingIsLearned) {
    auto emu =
        install(std::make_unique<HuCard>(test::made_up_image(0x40000, 3), HuCardLayout::Linear));
    test::RecordingReporter r;
    InfoReport report = info_report(r);
    ASSERT_TRUE(report.needs_read);
    // The same reporter records both parts, so the last line looked at below comes from the whole
    // read.
    ASSERT_TRUE(identify_by_contents(r, report));
    EXPECT_EQ(report.identified_by, IdentifiedBy::None);
    EXPECT_TRUE(has_prefix(r.lines, "Not in the card list: CRC32 "));
    // The expected ending is 13 characters long: a space, six digits, a space and the word bytes.
    // 262144 is 0x40000, the size of the made-up image.
    EXPECT_EQ(r.lines.back().substr(r.lines.back().size() - 13), " 262144 bytes")
        << "sized by its repeats";
    // Not even the directory may appear: a card that teaches nothing causes no write in the data
    // directory.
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
    // Counted from before the stopped read, so the reads of the first part do not weigh in.
    EXPECT_LT(emu->device().stats().dump_reads - reads_before, 6) << "the read ended early";

    test::RecordingReporter again;
    // The report of the stopped run is used again on purpose: stopping must leave it fit for
    // another try, which then names the card.
    EXPECT_TRUE(identify_by_contents(again, report));
    EXPECT_EQ(report.card.title, card_record(row).title);
}

TEST_F(InfoByContents, DamagedOrForeignLearnedFileIsIgnoredWithOneLine) {
    const int row = test::row_of_size(0x40000);
    const Image card = forged(row, false, 5);
    // Eight hex digits and the terminating zero.
    char head[9];
    std::snprintf(head, sizeof head, "%08x", crc32(8192, card.data()));
    const std::string magic = "# Quelpa learned cards 2\n";
    const std::string no_sha1(40, '0');
    // This card's row as the first format wrote it (learned without the
    // SHA-1 check), and with a SHA-1 that is not the list's.
    char listed[32];
    // Continues a row after its key: a tab, the size in decimal, a tab and the CRC-32 in eight hex
    // digits, as in a tab, 262144, a tab and the CRC.
    std::snprintf(listed, sizeof listed, "\t%d\t%08x", card_record(row).size,
                  card_record(row).image_crc32);
    struct Case {
        const char* what;
        std::string text;
        // True where the text cannot be read as a learned file, an empty one included. Rows that
        // are well formed but cannot be used are passed over without a word.
        bool warned;
    };
    const Case cases[] = {
        {"foreign", "hello\n", true},
        {"damaged row", magic + head + "\tbig\t00000000\tX\n", true},
        {"empty", "", true},
        {"a row naming no card of the list",
         magic + head + "\t262144\t00000000\t" + no_sha1 + "\tX\n", false},
        {"a first-format row without a SHA-1", "# Quelpa learned cards 1\n" + std::string(head) +
                                                   listed + "\tX\n",
         false},
        {"a row whose SHA-1 is not the list's", magic + head + listed + "\t" + no_sha1 + "\tX\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(data_);
        // Opening for output empties the file first, so each case replaces the text of the one
        // before.
        std::ofstream(data_ / "learned-cards.tsv", std::ios::binary) << c.text;
        auto emu = install(std::make_unique<HuCard>(card, HuCardLayout::Linear));
        test::RecordingReporter r;
        const InfoReport report = info_report(r);
        EXPECT_FALSE(report.identified);
        EXPECT_TRUE(report.needs_read);
        // Counts the warnings instead of looking for one, so a second copy of the line would fail
        // as well.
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
            // The assigned zeros only set the length: the eight copies of 0x20000 bytes below
            // cover all of the 0x100000.
            written.assign(0x100000, 0);
            // Which 128 KiB piece of the game goes to each eighth of the flash: the first two
            // pieces twice, then the third four times. For k = 5 the piece at 0x40000 of the game
            // lands at 0xA0000.
            const int blocks[] = {0, 1, 0, 1, 2, 2, 2, 2};
            for (int k = 0; k < 8; ++k)
                std::memcpy(&written[k * 0x20000u], &game[blocks[k] * 0x20000u], 0x20000);
        }
        emu::FlashCardConfig config;
        config.family = emu::ChipFamily::V3;
        // 1 MiB, which the expanded form fills exactly, while the 256 KiB game leaves three
        // quarters of it erased.
        config.capacity = 0x100000;
        auto emu = install(std::make_unique<emu::FlashCard>(config, clock_, written));
        test::RecordingReporter r;
        InfoReport report = info_report(r);
        EXPECT_FALSE(report.multigame) << "its 0x1800 holds code bytes, not a game table";
        ASSERT_TRUE(report.needs_read);
        ASSERT_TRUE(identify_by_contents(r, report));
        EXPECT_EQ(report.identified_by, IdentifiedBy::Contents);
        // The row's CRC-32 covers the game alone, so a match shows that the erased rest or the
        // repeated pieces were left out of the sum.
        EXPECT_TRUE(contains_run(r.lines, card_lines(c.row)));
    }
}

// One line of a learned file: key, size, CRC-32, SHA-1 and title, parted by tabs. Without proven
// the SHA-1 field is left out altogether, which gives the first format. The title is not the
// list's, so rows that are accepted show that it plays no part.
std::string row_line(std::uint32_t head, int row, bool proven = true) {
    const CardRecord c = card_record(row);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x\t%d\t%08x\t", head, c.size, c.image_crc32);
    std::string line = buf;
    if (proven) {
        // Twenty bytes of two digits each make the 40 characters of the field. The buffer can be
        // reused because its text is already in the line.
        for (std::uint8_t b : c.sha1) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            line += buf;
        }
        line += "\t";
    }
    return line + "any title\n";
}

TEST(LearnedCards, RowsAreUsedOnlyWithTheListsSha1AndSharedKeysDropEachOther) {
    const int a = test::row_of_size(0x40000), b = test::row_of_size(0x80000);
    const std::string v2 = "# Quelpa learned cards 2\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t rows;
        // Skipped counts rows dropped for a shared key, unproven those that carry no SHA-1. In the
        // third case key 1 names two cards and loses both rows, so two are skipped and only the
        // row of key 2 remains.
        int skipped, unproven;
    };
    const Case cases[] = {
        {"a proven row", v2 + row_line(1, a), 1, 0, 0},
        {"the first format: rows without a SHA-1",
         "# Quelpa learned cards 1\n" + row_line(1, a, false) + row_line(2, b, false), 0, 0, 2},
        {"one key, two cards: both dropped", v2 + row_line(1, a) + row_line(1, b) + row_line(2, b),
         1, 2, 0},
        {"one key, the same card twice", v2 + row_line(1, a) + row_line(1, a), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LearnedTable t = parse_learned(c.text);
        // Dropped rows do not make a file damaged: the state stays Ok even when no row is left.
        EXPECT_EQ(t.state, LearnedState::Ok);
        EXPECT_EQ(t.rows.size(), c.rows);
        EXPECT_EQ(t.skipped, c.skipped);
        EXPECT_EQ(t.unproven, c.unproven);
        // The row count alone would not do: the third case also ends with one row, but that one
        // has key 2.
        EXPECT_EQ(t.find(1), c.rows == 1 && c.skipped == 0 ? a : -1);
    }
}

// Gives the learned-file functions a platform with a data directory and no card. The platform is a
// member, so it lives as long as the test that uses it.
class LearnedFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quelpa-import-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        platform_.set_data_dir((dir_ / "data").string());
        platform::install(&platform_);
    }
    void TearDown() override {
        // The installed pointer is withdrawn before platform_ is destroyed, so nothing is left
        // pointing at a dead object.
        platform::install(nullptr);
        fs::remove_all(dir_);
    }
    // Loads the file afresh at each call, so the checks see what was really written to disk.
    LearnedTable mine() const { return load_learned(learned_file_path()); }

    fs::path dir_;
    emu::EmulatorPlatform platform_;
};

TEST_F(LearnedFile, LearningNeedsTheListsSha1AndTwoCardsWithOneKeyUnlearnEachOther) {
    const int a = test::row_of_size(0x40000), b = test::row_of_size(0x80000);
    std::array<std::uint8_t, 20> wrong = card_sha1(a);
    // One bit in the last of the 20 bytes, so a comparison that stopped early would take it for a
    // match.
    wrong[19] ^= 1;
    EXPECT_EQ(learn_card(0x11111111, a, wrong), LearnOutcome::Unproven);
    EXPECT_FALSE(fs::exists(learned_file_path())) << "nothing written";
    EXPECT_EQ(learn_card(0x11111111, a, card_sha1(a)), LearnOutcome::Added);
    EXPECT_EQ(learn_card(0x11111111, a, card_sha1(a)), LearnOutcome::AlreadyKnown);
    EXPECT_EQ(mine().find(0x11111111), a);
    // The second card brings a valid SHA-1 of its own, so it is the shared key that gets it
    // refused. The row learned before goes too, since the key no longer tells the two apart.
    EXPECT_EQ(learn_card(0x11111111, b, card_sha1(b)), LearnOutcome::Refused);
    EXPECT_EQ(mine().find(0x11111111), -1);
    EXPECT_TRUE(mine().rows.empty());
}

TEST_F(LearnedFile, ImportRefusesAndCountsRowsThatContradict) {
    const int a = test::row_of_size(0x40000), b = test::row_of_size(0x80000),
              c = test::row_of_size(0x20000);
    ASSERT_EQ(learn_card(0x11111111, a, card_sha1(a)), LearnOutcome::Added);
    ASSERT_EQ(learn_card(0x44444444, c, card_sha1(c)), LearnOutcome::Added);
    std::ofstream(dir_ / "shared.tsv") << "# Quelpa learned cards 2\n"
                                       << row_line(0x22222222, b) // new: added
                                       << row_line(0x11111111, a) // learned already
                                       << row_line(0x44444444, b) // learned for another card
                                       << "33333333\t262144\t00000000\t" << std::string(40, '0')
                                       << "\tnot a card of the list\n";
    // Of the four rows one is new and one is known. The refused two are the key already learned
    // for another card and the row that matches no card of the list.
    const ImportResult r = import_learned((dir_ / "shared.tsv").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.already, 1);
    EXPECT_EQ(r.refused, 2);

    std::string error;
    ASSERT_TRUE(export_learned((dir_ / "out.tsv").string(), error)) << error;
    // The export is read back through the ordinary loader, so this also shows that an exported
    // file can be loaded again.
    const LearnedTable exported = load_learned((dir_ / "out.tsv").string());
    EXPECT_EQ(exported.find(0x11111111), a);
    EXPECT_EQ(exported.find(0x22222222), b);
    EXPECT_EQ(exported.find(0x44444444), -1) << "the shared key names neither card";
    // Keys 0x11111111 and 0x22222222 remain. The contradicting import removed 0x44444444, although
    // it had been learned here first.
    EXPECT_EQ(exported.rows.size(), 2u);

    // Rows of the first format are counted and not taken.
    std::ofstream(dir_ / "old.tsv") << "# Quelpa learned cards 1\n" << row_line(0x55555555, c, false);
    const ImportResult old = import_learned((dir_ / "old.tsv").string());
    // A file whose rows are all unproven still counts as a successful import; only the numbers
    // show that nothing was taken.
    ASSERT_TRUE(old.ok) << old.error;
    EXPECT_EQ(old.added, 0);
    EXPECT_EQ(old.unproven, 1);
    EXPECT_EQ(mine().find(0x55555555), -1);

    EXPECT_FALSE(import_learned((dir_ / "missing.tsv").string()).ok);
}

} // namespace
} // namespace quelpa
