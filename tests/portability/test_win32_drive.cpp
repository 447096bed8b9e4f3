// The Win32 platform layer against a real drive letter: scripts/test-windows.sh
// maps one to a mounted quelpa-emu under wine, registered as a removable
// drive whose label is PCE_EMU, and names it in QUELPA_TEST_DRIVE ("P:").
// Without that variable the tests are skipped.
#include "device/commands.h"
#include "device/discovery.h"
#include "device/platform/platform.h"
#include "device/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

std::string testDrive() {
    const char* d = std::getenv("QUELPA_TEST_DRIVE");
    return d ? d : "";
}

class Win32Drive : public ::testing::Test {
protected:
    void SetUp() override {
        drive = testDrive();
        if (drive.empty())
            GTEST_SKIP() << "QUELPA_TEST_DRIVE is not set";
    }
    void TearDown() override { platform::restrict_to(""); }
    std::string drive;
};

TEST_F(Win32Drive, VolumeListHasTheRemovableDriveWithItsLabelAndFixedOnesUntouched) {
    const std::vector<platform::Volume> volumes = platform::native().list_volumes();
    const auto it = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const platform::Volume& v) { return v.root == drive; });
    ASSERT_NE(it, volumes.end());
    EXPECT_EQ(it->letter, drive[0] - 'A');
    EXPECT_TRUE(it->removable);
    EXPECT_EQ(it->label, "PCE_EMU");
    // C: is the prefix's fixed system drive: listed, never asked for its label.
    const auto c = std::find_if(volumes.begin(), volumes.end(),
                                [](const platform::Volume& v) { return v.root == "C:"; });
    ASSERT_NE(c, volumes.end());
    EXPECT_FALSE(c->removable);
    EXPECT_EQ(c->label, "");
    // In drive letter order.
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end(),
                               [](const platform::Volume& a, const platform::Volume& b) {
                                   return a.letter < b.letter;
                               }));
}

TEST_F(Win32Drive, FindsTheDeviceReadsItsIdentityAndTalksToIt) {
    platform::restrict_to(drive);
    ASSERT_TRUE(find_device("PCE"));
    EXPECT_EQ(device_root(), drive);
    EXPECT_EQ(std::string(device_identity()).rfind("PCE", 0), 0u) << device_identity();
    EXPECT_EQ(device_path(kDumpFileName), drive + "\\DUMP.ROM");

    // CMD.CMD written through, replies read uncached: the info reply, then the
    // card's first bytes, twice alike.
    std::vector<std::uint8_t> info(4096, 0);
    EXPECT_GT(request_info(info.data()), 0u);
    ASSERT_TRUE(card_start().complete(kBlockSize));
    std::vector<std::uint8_t> first(8192, 0), again(8192, 0);
    ASSERT_EQ(read_dump(first.data(), first.size(), 0), first.size());
    ASSERT_EQ(read_dump(again.data(), again.size(), 0), again.size());
    EXPECT_EQ(first, again);
    EXPECT_NE(std::count(first.begin(), first.end(), 0xFF), 8192);
}

TEST_F(Win32Drive, AnotherLabelIsNotTheDevice) {
    platform::restrict_to(drive);
    EXPECT_FALSE(find_device("TGX"));
    EXPECT_EQ(device_root(), "");
}

} // namespace
