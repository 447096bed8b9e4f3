/*
 * Feeds a fixed mountinfo text through parse_mountinfo and volumes_from_mounts and compares the
 * resulting entries and volumes. The probe passed to the second step answers from the device
 * numbers alone and records label requests, so no real disk or mount is needed.
 */
#include "device/platform/mountinfo.h"

#include <gtest/gtest.h>

namespace quelpa::platform {
namespace {

// Block devices 8:1 (a fixed disk) and 8:17 (a USB stick).
class FakeProbe : public BlockDeviceProbe {
public:
    std::vector<std::string> labels_asked;
    bool removable(const MountEntry& m) override { return m.major == 8 && m.minor == 17; }
    std::string label(const MountEntry& m) override {
        labels_asked.push_back(m.mount_point);
        return "PCE_STICK";
    }
};

// Seven of the nine lines parse; the garbage line and the one with x:y as device numbers are
// dropped without an error. The doubled backslash puts \040 into the text, the octal escape for a
// space.
const char* kSample =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "61 28 8:17 / /media/user/PCE\\040DRIVE rw,nosuid shared:7 - vfat /dev/sdb1 rw,fmask=0022\n"
    "70 28 0:45 / /tmp/emu\\040two rw,nosuid,nodev,relatime - fuse.quelpa-emu quelpa-emu:GENERIC rw\n"
    "71 28 0:46 / /tmp/emu1 rw,nosuid - fuse.quelpa-emu quelpa-emu:PCE\\040X rw,user_id=0\n"
    "72 28 0:47 / /net/remote rw - fuse.sshfs host:/srv rw\n"
    "73 28 0:48 / /tmp/fake rw - ext4 quelpa-emu:PCE rw\n"
    "garbage line\n"
    "74 28 x:y / /bad rw - ext4 /dev/sdc1 rw\n";

TEST(Mountinfo, ParsesFieldsAndEscapes) {
    const std::vector<MountEntry> mounts = parse_mountinfo(kSample);
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[2].mount_point, "/media/user/PCE DRIVE");
    // This line has the optional field shared:7 before the dash, so the type cannot be taken from
    // a fixed column.
    EXPECT_EQ(mounts[2].fstype, "vfat");
    EXPECT_EQ(mounts[2].source, "/dev/sdb1");
    EXPECT_EQ(mounts[2].major, 8u);
    EXPECT_EQ(mounts[2].minor, 17u);
    EXPECT_EQ(mounts[4].source, "quelpa-emu:PCE X");
}

TEST(Mountinfo, VolumesInMountPointOrderWithEmulatorMountsRemovable) {
    FakeProbe probe;
    const std::vector<Volume> v = volumes_from_mounts(parse_mountinfo(kSample), probe);
    // proc, sshfs and the ext4 mount with an emulator-like source drop out: that source counts
    // only together with the type fuse.quelpa-emu.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].root, "/");
    EXPECT_FALSE(v[0].removable);
    EXPECT_EQ(v[0].label, "");
    EXPECT_EQ(v[1].root, "/media/user/PCE DRIVE");
    EXPECT_TRUE(v[1].removable);
    EXPECT_EQ(v[1].label, "PCE_STICK");
    // "emu two" comes before "emu1" because a space sorts before the digit 1.
    EXPECT_EQ(v[2].root, "/tmp/emu two");
    EXPECT_TRUE(v[2].removable);
    EXPECT_EQ(v[2].label, "GENERIC");
    EXPECT_EQ(v[3].root, "/tmp/emu1");
    EXPECT_EQ(v[3].label, "PCE X");
    for (const Volume& vol : v)
        EXPECT_EQ(vol.letter, -1);
    // Labels are looked up for removable block devices only.
    EXPECT_EQ(probe.labels_asked, std::vector<std::string>{"/media/user/PCE DRIVE"});
}

} // namespace
} // namespace quelpa::platform
