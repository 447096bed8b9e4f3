// The dump report as an output of the dump: never the image (also not the
// name a folder dump gives it), written before the dump says it succeeded,
// and a report that cannot be written after the card was read is a failure
// that says where the image is.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "card.h"
#include "catalog/card_file_name.h"
#include "emu_platform.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/dump.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;

// Removes `folder` when the dump shows its report lines: the image is saved
// by then, the report not yet.
struct FolderRemover : test::RecordingReporter {
    fs::path folder;
    void show_raw(const std::string& text) override {
        if (text.rfind("Dump report:", 0) == 0)
            fs::remove_all(folder);
        RecordingReporter::show_raw(text);
    }
};

class DumpReport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("quelpa-dump-report-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A card the list names: its file name in a folder is known.
        image_ = test::made_up_image(0x8000, 12);
        test::force_head_crc(image_, card_record(319).head_crc32);
        test::force_image_crc(image_, 319);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    test::Image image_;
    ManualClock clock;
};

TEST_F(DumpReport, IsWrittenBeforeTheSuccessLine) {
    InstalledEmulator emu(std::make_unique<HuCard>(image_, HuCardLayout::Linear), clock);
    test::RecordingReporter r;
    DumpOptions options;
    options.report = (dir_ / "report.json").string();
    const DumpResult result = dump_card((dir_ / "card.pce").string(), r, options);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(r.lines.back(), "Dump rom success!");
    // The command line's English, its words as scripts read them.
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(),
                        "Dump report: stable, 2 pass(es), 32768 bytes (list, linear plan), "
                        "device PCE_PCB02_FW301"),
              r.lines.end())
        << ::testing::PrintToString(r.lines);
    std::ifstream in(options.report);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\"size\": 32768, "), std::string::npos) << text;
    EXPECT_NE(text.find("\"file\": \"" + result.path + "\""), std::string::npos) << text;
}

TEST_F(DumpReport, TheNameAFolderDumpGivesTheImageIsRefusedBeforeAnythingIsWritten) {
    InstalledEmulator emu(std::make_unique<HuCard>(image_, HuCardLayout::Linear), clock);
    test::RecordingReporter r;
    DumpOptions options;
    options.into_folder = true;
    options.report = (dir_ / card_file_name(319)).string();
    const DumpResult result = dump_card(dir_.string(), r, options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(fs::is_empty(dir_)) << "neither image nor report";
    EXPECT_TRUE(r.lines.size() >= 2 &&
                r.lines[r.lines.size() - 2].rfind("The dump report would replace the image", 0) == 0)
        << r.lines.back();
    EXPECT_EQ(r.lines.back(), "Dump rom fail!");
}

TEST_F(DumpReport, AReportThatCannotBeWrittenAfterTheReadSaysTheImageWasSaved) {
    InstalledEmulator emu(std::make_unique<HuCard>(image_, HuCardLayout::Linear), clock);
    FolderRemover r;
    r.folder = dir_ / "reports";
    fs::create_directories(r.folder);
    DumpOptions options;
    options.report = (r.folder / "report.json").string();
    const std::string image = (dir_ / "card.pce").string();
    const DumpResult result = dump_card(image, r, options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(fs::exists(image));
    ASSERT_GE(r.lines.size(), 3u);
    const auto end = r.lines.end();
    EXPECT_EQ(end[-3], "The image was saved as: " + image);
    EXPECT_EQ(end[-2].rfind("The dump report could not be written: " + options.report +
                                " (the folder ",
                            0),
              0u)
        << end[-2];
    EXPECT_EQ(end[-1], "Dump rom fail!");
    for (const auto& line : r.lines)
        EXPECT_NE(line, "Dump rom success!");
}

} // namespace
} // namespace quelpa
