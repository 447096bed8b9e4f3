// The kept erase times: the file's round trip, a damaged file ignored, the
// last few times kept, and a flash run that reads and keeps them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/discovery.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/erase_times.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"
#include "recorder.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A data folder of the test's own, removed with it.
struct DataDir {
    // Built from the process id and the running test's name, so parallel runs and neighbouring
    // tests never share a folder. current_test_info() is null outside a running test, so a DataDir
    // must be created inside a test body.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("quelpa-erase-times-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed run with the same process id may have left. The folder is not created
    // here, so until write() is called a load meets a missing file.
    DataDir() { fs::remove_all(dir); }
    ~DataDir() { fs::remove_all(dir); }
    std::string file() const { return (dir / "erase-times.json").string(); }
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // caller's next load.
    void write(const std::string& text) const {
        fs::create_directories(dir);
        std::ofstream(file(), std::ios::binary) << text;
    }
};

TEST(EraseTimes, KeptFileRoundTrip) {
    EraseLog log;
    log.chips["V3"] = {{1090, 1100, 1080}, {8100}};
    // An empty list beside a filled one must survive the round trip as "never measured", not turn
    // into a time of 0.
    log.chips["V1"] = {{}, {2000, 2600}};
    const EraseLog back = parse_erase_log(format_erase_log(log));
    EXPECT_FALSE(back.damaged);
    ASSERT_EQ(back.chips.size(), 2u);
    EXPECT_EQ(back.chips.at("V3").sector_ms, (std::vector<int>{1090, 1100, 1080}));
    EXPECT_EQ(back.chips.at("V3").chip_ms, (std::vector<int>{8100}));
    // Medians; a figure never measured is the datasheet's.
    const EraseTimes v3 = back.times(FLASH_TYPE_V3);
    // Sorted, the three are 1080, 1090, 1100, so the middle one counts, not the first or last
    // kept.
    EXPECT_EQ(v3.sector_ms, 1090);
    EXPECT_EQ(v3.chip_ms, 8100);
    EXPECT_TRUE(v3.sector_measured && v3.chip_measured);
    const EraseTimes v1 = back.times(FLASH_TYPE_V1);
    // With an even count the median is the mean of the middle two: (2000 + 2600) / 2 = 2300.
    EXPECT_EQ(v1.chip_ms, 2300);
    EXPECT_FALSE(v1.sector_measured);
    EXPECT_EQ(v1.sector_ms, datasheet_erase_times(FLASH_TYPE_V1).sector_ms);
}

TEST(EraseTimes, ADamagedFileIsNotUsed) {
    // The later rows are valid JSON that each break one rule: the format string, the presence of
    // chips, positive numbers, number type, list length (six, where five are kept), list type and
    // the range of an int.
    const char* texts[] = {
        "",
        "{not json",
        "[1, 2]",
        R"({"format": "quelpa erase times 2", "chips": {}})",
        R"({"format": "quelpa erase times 1"})",
        R"({"format": "quelpa erase times 1", "chips": {"V3": {"sector_ms": [-5]}}})",
        R"({"format": "quelpa erase times 1", "chips": {"V3": {"sector_ms": ["1000"]}}})",
        R"({"format": "quelpa erase times 1", "chips": {"V3": {"chip_ms": [1, 2, 3, 4, 5, 6]}}})",
        R"({"format": "quelpa erase times 1", "chips": {"V3": {"chip_ms": 8000}}})",
        R"({"format": "quelpa erase times 1", "chips": {"V3": {"chip_ms": [99999999999]}}})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const EraseLog log = parse_erase_log(text);
        EXPECT_TRUE(log.damaged);
        EXPECT_TRUE(log.chips.empty());
        // A damaged log can still be asked for times: with no chips in it, the answer falls back
        // to the datasheet.
        EXPECT_EQ(log.times(FLASH_TYPE_V3).chip_ms, datasheet_erase_times(FLASH_TYPE_V3).chip_ms);
    }
}

TEST(EraseTimes, KeepsTheLastFewAndReplacesADamagedFile) {
    const DataDir data;
    EXPECT_FALSE(load_erase_log(data.file()).damaged); // missing: empty
    data.write("{damaged");
    EXPECT_TRUE(load_erase_log(data.file()).damaged);
    // Seven times, 100 to 700, go in; the first call replaces the damaged file and the last two
    // push out 100 and 200. The 0 means no chip erase was measured, so chip_ms stays empty.
    for (int ms = 1; ms <= kKeptEraseTimes + 2; ++ms)
        ASSERT_TRUE(keep_erase_time(data.file(), FLASH_TYPE_V3, EraseTook{ms * 100, 0}));
    ASSERT_TRUE(keep_erase_time(data.file(), FLASH_TYPE_V1, EraseTook{0, 2500}));
    const EraseLog log = load_erase_log(data.file());
    EXPECT_FALSE(log.damaged);
    EXPECT_EQ(log.chips.at("V3").sector_ms, (std::vector<int>{300, 400, 500, 600, 700}));
    EXPECT_TRUE(log.chips.at("V3").chip_ms.empty());
    EXPECT_EQ(log.chips.at("V1").chip_ms, (std::vector<int>{2500}));
    EXPECT_FALSE(keep_erase_time("", FLASH_TYPE_V3, EraseTook{100, 0}));
}

// A flash run with a damaged file says so, plans by the datasheet, and
// keeps what its erase took in a new file.
TEST(EraseTimes, TheRunKeepsWhatItsEraseTook) {
    const DataDir data;
    data.write("{damaged");
    ManualClock clock;
    emu::FlashCardConfig config;
    config.family = emu::ChipFamily::V3;
    config.sector_erase_ms = 700;
    // Two 64 KiB sectors of zeros: a card reading 0xFF would count as empty and give no erase to
    // time.
    const Bytes card(2 * 65536, 0x00);
    emu::InstalledEmulator emulator(std::make_unique<emu::FlashCard>(config, clock, card), clock);
    emulator.platform().set_data_dir(data.dir.string());
    ASSERT_TRUE(find_device("PCE"));
    const std::string image = (data.dir / "image.pce").string();
    std::ofstream(image, std::ios::binary) << std::string(2 * 65536, '\x12');
    test::Recorder r;
    ASSERT_TRUE(flash_cartridge(FlashRequest{image, ""}, r, clock).ok) << r.lines.back();
    EXPECT_TRUE(r.saw_prefix("The kept erase times could not be read; the datasheet's figures "
                             "are used, and the file is replaced after this erase: "));
    EXPECT_TRUE(r.saw("2 sector erases, about 3 s, instead of one chip erase, about 129 s, by "
                      "datasheet figures."));
    const EraseLog log = load_erase_log(data.file());
    EXPECT_FALSE(log.damaged);
    // Two sectors are erased but one figure is kept for the run.
    ASSERT_EQ(log.chips.at("V3").sector_ms.size(), 1u);
    // The erase's own time and the polls that see it done.
    EXPECT_GE(log.chips.at("V3").sector_ms[0], 700);
    // Below the 1400 ms both sectors take together, so a total kept in place of a per-sector time
    // would fail here.
    EXPECT_LE(log.chips.at("V3").sector_ms[0], 800);
}

} // namespace
} // namespace quelpa
