#include <gtest/gtest.h>

#include <filesystem>

#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/clock.h"
#include "operations/dump_stages.h"
#include "operations/flash_chip.h"
#include "recorder.h"

namespace quelpa {
namespace {

// The read plan is a value: it is named without a device.
TEST(DumpStages, PlanNames) {
    const struct {
        ReadPlan plan;
        const char* name;
    } cases[] = {
        {{}, "linear"},
        {{ReadSegment{-1, 0, 0, 0x80000}}, "linear"},
        {{ReadSegment{-1, 0, 0, 0x40000}, ReadSegment{-1, 0x80000, 0x40000, 0x20000}}, "split"},
        {{ReadSegment{0, 0, 0, 0x100000}, ReadSegment{0, 0x80000, 0x100000, 0x80000},
          ReadSegment{1, 0x80000, 0x180000, 0x80000}},
         "banked"},
        {{ReadSegment{-1, 0, 0, 0x100000}, ReadSegment{-1, 0, 0x100000, 0x100000, 8}},
         "flash-windows"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan_name(c.plan), c.name);
}

TEST(DumpStages, ReadPlanFollowsTheDumpOptions) {
    DatStore dats;
    DumpOptions options;
    options.full_window = true;
    const ReadOptions read = choose_read_plan(options, FLASH_TYPE_V3, dats);
    EXPECT_TRUE(read.full_window);
    EXPECT_TRUE(read.keep_window); // cut only once a second read confirmed it
    EXPECT_TRUE(read.stoppable);
    EXPECT_EQ(read.dats, &dats);
    EXPECT_EQ(read.flash_type, FLASH_TYPE_V3);
    EXPECT_FALSE(choose_read_plan(DumpOptions{}, 0, dats).full_window);
}

// Stop pressed while the dump waits for a flash chip still erasing: the
// dump's own stop, not a failure.
TEST(DumpStages, StopWhileTheChipIsBusyIsAStop) {
    ManualClock clock; // the emulated erase never ends
    emu::FlashCardConfig config;
    config.erase_running_ms = 60000;
    emu::InstalledEmulator emu(std::make_unique<emu::FlashCard>(config, clock), clock);
    test::Recorder r;
    r.stop = [&r] { return r.saw_prefix("The flash chip is still busy"); };
    const std::string out =
        (std::filesystem::path(::testing::TempDir()) / "quelpa-stages-busy.pce").string();
    const DumpResult result = dump_card(out, r);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.stopped);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Stopped: the card was not saved; the file was left as it was.");
    EXPECT_FALSE(r.saw("Dump rom fail!"));
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace quelpa
