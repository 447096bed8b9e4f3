// What a dump and Info cost the link: the command files they send and the
// DUMP.ROM reads they make, counted by the emulator. A card a DAT confirms is
// read once, an unknown card that fills the window twice, both in pieces of
// one mass-storage command (120 KiB) and with the card set up once. Info by
// contents reads the card once, carrying on from the card as its report left
// it: no card start or setup again, and the first block not read twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "card.h"
#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/card_read.h"
#include "operations/clock.h"
#include "operations/dump.h"
#include "operations/info_report.h"
#include "recorder.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;

// Before the card is read, on every card: the card start and its window (2
// command files), the flash probe (6: the register block opened and set to
// work mode, a reset, then each chip family's identify sequence followed by a
// reset), the card start and window again (2).
constexpr long kSetupFiles = 10;
// The busy check's two reads and the probe's three.
constexpr long kSetupReads = 5;
// Info's report: the card start before the probe has no window to set.
constexpr long kInfoSetupFiles = kSetupFiles - 1;

constexpr long pieces(std::int32_t bytes) {
    return (bytes + kReadPiece - 1) / kReadPiece;
}

std::string hex_of(const std::uint8_t* data, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

class ReadPace : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("quelpa-pace-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Dumps `image` and returns the emulator's counts of the whole dump.
    emu::DeviceStats dump(const test::Image& image, bool vouched, DumpResult& result) {
        InstalledEmulator emu(std::make_unique<HuCard>(image, HuCardLayout::Linear), clock_);
        emu.platform().set_data_dir((dir_ / "data").string());
        if (vouched) {
            // A DAT of the user's that lists the image as a good dump.
            const Digests d = digests(image.data(), image.size());
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08x", d.crc32);
            std::ofstream((dir_ / "good.dat").string())
                << "<?xml version=\"1.0\"?>\n<datafile><header><name>Pace</name></header>\n"
                   "<game name=\"Card (World)\"><rom name=\"Card (World).pce\" size=\""
                << image.size() << "\" crc=\"" << crc << "\" md5=\"" << hex_of(d.md5.data(), 16)
                << "\" sha1=\"" << hex_of(d.sha1.data(), 20)
                << "\" status=\"verified\"/></game>\n</datafile>\n";
            const DatImportResult imported = import_dat((dir_ / "good.dat").string());
            EXPECT_TRUE(imported.ok) << imported.error;
        }
        test::RecordingReporter r;
        result = dump_card((dir_ / "card.pce").string(), r);
        return emu.device().stats();
    }

    // An unknown card of 1 MiB, for Info.
    std::unique_ptr<InstalledEmulator> install(std::uint32_t seed) {
        auto emu = std::make_unique<InstalledEmulator>(
            std::make_unique<HuCard>(test::made_up_image(kUnknownCardSize, seed),
                                     HuCardLayout::Linear),
            clock_);
        emu->platform().set_data_dir((dir_ / "data").string());
        return emu;
    }

    fs::path dir_;
    ManualClock clock_;
};

long card_starts(const std::vector<std::string>& trace) {
    return std::count(trace.begin(), trace.end(), "CARD_START");
}

TEST_F(ReadPace, ACardADatConfirmsIsReadOnceAndAnUnknownOneTwiceWithNoMoreSetup) {
    constexpr std::int32_t kWindow = kUnknownCardSize;
    // The first block (8 KiB) names no card; the rest of the window follows it.
    const long one_pass = 1 + pieces(kWindow - kIdentifyBytes);
    const struct {
        const char* name;
        bool vouched;
        int passes;
        long reads;
        std::uint32_t seed;
    } cases[] = {
        {"a DAT confirms it", true, 1, one_pass, 51},
        {"unknown, filling the window", false, 2, one_pass + pieces(kWindow), 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Image image = test::made_up_image(static_cast<std::size_t>(kWindow), c.seed);
        DumpResult result;
        const emu::DeviceStats stats = dump(image, c.vouched, result);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.passes, c.passes);
        EXPECT_EQ(stats.command_writes, kSetupFiles) << "the reads send no command file";
        EXPECT_EQ(stats.dump_reads, kSetupReads + c.reads);
        EXPECT_EQ(pieces(kWindow), 9) << "1 MiB is nine commands";
    }
}

TEST_F(ReadPace, InfoByContentsCarriesOnFromTheReportWithNoSecondSetup) {
    const long rest = pieces(kUnknownCardSize - kIdentifyBytes);
    enum class Run { CarriedOn, CheckedAgain, OnItsOwn };
    const struct {
        const char* name;
        Run run;
        long files; // after the report
        long reads; // after the report
    } cases[] = {
        {"carried on, as the command line runs it", Run::CarriedOn, 0, rest},
        {"the first block checked again, as the window runs it", Run::CheckedAgain, 0, 1 + rest},
        {"a run of its own, without the report's state", Run::OnItsOwn, 2, 1 + rest},
    };
    std::uint32_t seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Image image = test::made_up_image(kUnknownCardSize, ++seed);
        auto emu = install(seed);
        test::Recorder r;
        InfoSession session;
        InfoReport report = info_report(r, session);
        ASSERT_TRUE(report.needs_read);
        EXPECT_TRUE(session.held()) << "the report keeps the reader for the read";
        const emu::DeviceStats quick = emu->device().stats();
        EXPECT_EQ(quick.command_writes, kInfoSetupFiles);
        EXPECT_EQ(quick.dump_reads, kSetupReads + 1);
        emu->device().clear_trace();

        if (c.run == Run::OnItsOwn)
            session.release();
        if (c.run == Run::CheckedAgain)
            session.check_card_again();
        ASSERT_TRUE(identify_by_contents(r, report, session));
        EXPECT_FALSE(session.held()) << "the read uses the session up";
        const emu::DeviceStats stats = emu->device().stats();
        EXPECT_EQ(stats.command_writes - quick.command_writes, c.files);
        EXPECT_EQ(stats.dump_reads - quick.dump_reads, c.reads);
        EXPECT_EQ(card_starts(emu->device().trace()), c.files / 2);
        EXPECT_EQ(report.contents_size, kUnknownCardSize);
        EXPECT_EQ(report.contents_crc32, crc32(image.size(), image.data()));
        EXPECT_TRUE(r.saw_prefix("Not in the card list: CRC32 "));
    }
}

TEST_F(ReadPace, InfoStartsACardAfreshWhenTheCheckFindsAnotherOne) {
    auto emu = install(71);
    test::Recorder r;
    InfoSession session;
    InfoReport report = info_report(r, session);
    ASSERT_TRUE(report.needs_read);
    const test::Image other = test::made_up_image(kUnknownCardSize, 72);
    emu->device().insert_card(std::make_unique<HuCard>(other, HuCardLayout::Linear));
    emu->device().clear_trace();

    session.check_card_again();
    ASSERT_TRUE(identify_by_contents(r, report, session));
    EXPECT_EQ(card_starts(emu->device().trace()), 1);
    EXPECT_EQ(report.contents_crc32, crc32(other.size(), other.data()))
        << "the card in the slot is read whole, from its own first block";
}

TEST_F(ReadPace, OnlyACardToBeReadWholeKeepsTheReader) {
    // A card that reads as all ones answers nothing worth reading.
    auto emu = std::make_unique<InstalledEmulator>(
        std::make_unique<HuCard>(test::Image(0x40000, 0xFF), HuCardLayout::Linear), clock_);
    test::Recorder r;
    InfoSession session;
    const InfoReport report = info_report(r, session);
    EXPECT_FALSE(report.needs_read);
    EXPECT_FALSE(session.held());
}

} // namespace
} // namespace quelpa
