// A reader/writer that is attached but not mounted: every device operation
// that finds no device names it and the command that mounts it, and a
// mounted one is used as before, without the hint.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "emu_platform.h"
#include "operations/clock.h"
#include "operations/dump.h"
#include "operations/flash.h"
#include "operations/info_report.h"
#include "recorder.h"

namespace quelpa {
namespace {

// Runs info, dump and flash against an emulated platform whose list of unmounted volumes each test
// sets, and compares the complete recorded output. The platform is installed globally, so a test
// installs it before running the operation and the fixture removes it afterwards.
class UnmountedPlatform : public emu::EmulatorPlatform {
  public:
    std::vector<platform::UnmountedVolume> unmounted;
    std::vector<platform::UnmountedVolume> unmounted_volumes() override { return unmounted; }
};

struct Operation {
    const char* name;
    const char* not_found;
    std::function<void(Reporter&)> run;
};

// The expected first line differs: info says "find", while dump and flash say "open".
const Operation kOperations[] = {
    {"info", "Can not find device.", [](Reporter& r) { info_report(r); }},
    {"dump", "Can not open device.", [](Reporter& r) { dump_card("unused.pce", r); }},
    {"flash", "Can not open device.",
     [](Reporter& r) {
         // The image is read before the device is looked for.
         const std::string image = ::testing::TempDir() + "quelpa-unmounted-" +
                                   std::to_string(::getpid()) + ".pce";
         // The temporary stream closes at the end of this statement, so all 8192 bytes are on disk
         // before the flash reads them.
         std::ofstream(image, std::ios::binary) << std::string(8192, '\x3C');
         ManualClock clock;
         flash_cartridge({image, ""}, r, clock);
         std::remove(image.c_str());
     }},
};

// Found by GoogleTest through argument-dependent lookup; without it a failing parameter would
// print as raw bytes.
void PrintTo(const Operation& o, std::ostream* os) {
    *os << o.name;
}

class UnmountedHint : public ::testing::TestWithParam<Operation> {
  protected:
    // The installed platform is a local of the test body and is already destroyed here, so the
    // global pointer must be dropped.
    void TearDown() override { platform::install(nullptr); }
};

TEST_P(UnmountedHint, NamesEachUnmountedReaderAndHowToMountIt) {
    UnmountedPlatform os;
    os.unmounted = {{"/dev/sdb1", "PCE_PCB02"}, {"/dev/sdc", "GEN<1>"}};
    platform::install(&os);
    test::Recorder r;
    GetParam().run(r);
    // Two lines per volume, in list order. The label is HTML-escaped, so GEN<1> arrives as
    // GEN&lt;1&gt;.
    const std::vector<std::string> expected = {
        GetParam().not_found, "A reader/writer is attached but not mounted: /dev/sdb1 (PCE_PCB02)",
        "Mount it, then try again: udisksctl mount -b /dev/sdb1",
        "A reader/writer is attached but not mounted: /dev/sdc (GEN&lt;1&gt;)",
        "Mount it, then try again: udisksctl mount -b /dev/sdc"};
    EXPECT_EQ(r.lines, expected);
}

TEST_P(UnmountedHint, NothingMoreWhenNoneIsAttached) {
    UnmountedPlatform os;
    platform::install(&os);
    test::Recorder r;
    GetParam().run(r);
    // Comparing the whole list also proves that no hint line follows.
    EXPECT_EQ(r.lines, std::vector<std::string>{GetParam().not_found});
}

INSTANTIATE_TEST_SUITE_P(Operations, UnmountedHint, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quelpa
