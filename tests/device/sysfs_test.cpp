// Attached reader/writers that are not mounted, found in a fake sysfs and
// udev by-label tree laid out as the kernel and udev lay out the real ones.
#ifdef __linux__

#include "device/platform/sysfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quelpa::platform {
namespace {

namespace fs = std::filesystem;

class FakeTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quelpa-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dev/disk/by-label");
        fs::create_directories(root / "sys/class/block");
    }
    void TearDown() override { fs::remove_all(root); }

    // A block device: its sysfs folder below `parent` (a disk folder for a
    // partition), its dev numbers, and its node in /dev.
    void device(const std::string& parent, const std::string& name, const std::string& numbers,
                const char* removable = nullptr) {
        const fs::path dir = root / "sys/devices" / parent / name;
        fs::create_directories(dir);
        std::ofstream(dir / "dev") << numbers << "\n";
        if (removable)
            std::ofstream(dir / "removable") << removable << "\n";
        fs::create_symlink(fs::path("../../devices") / parent / name,
                           root / "sys/class/block" / name);
        std::ofstream(root / "dev" / name);
    }
    void label(const std::string& encoded, const std::string& name) {
        fs::create_symlink("../../" + name, root / "dev/disk/by-label" / encoded);
    }
    std::vector<UnmountedVolume> find(const std::vector<MountEntry>& mounts = {}) {
        return find_unmounted_volumes(mounts, (root / "dev/disk/by-label").string(),
                                      (root / "sys/class/block").string());
    }

    fs::path root;
};

const std::string kUsbDisk =
    "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
const std::string kCardReader = "pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0";
const std::string kFixed = "pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1";

TEST_F(FakeTree, FindsUnmountedRemovableVolumesWithADeviceLabel) {
    // A USB stick's partition (its disk says nothing of removable), a whole
    // medium with the removable flag, and a label with a space in it.
    device(kUsbDisk.substr(0, kUsbDisk.rfind('/')), "sdb", "8:16", "0");
    device(kUsbDisk, "sdb1", "8:17");
    label("PCE_PCB02", "sdb1");
    device("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block", "sdc", "8:32", "1");
    label("GENERIC", "sdc");
    device(kCardReader.substr(0, kCardReader.rfind('/')), "mmcblk0", "179:0", "1");
    device(kCardReader, "mmcblk0p1", "179:1");
    label("PCE\\x20CARD", "mmcblk0p1");

    const auto found = find();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].device, "/dev/mmcblk0p1");
    EXPECT_EQ(found[0].label, "PCE CARD");
    EXPECT_EQ(found[1].device, "/dev/sdb1");
    EXPECT_EQ(found[1].label, "PCE_PCB02");
    EXPECT_EQ(found[2].device, "/dev/sdc");
    EXPECT_EQ(found[2].label, "GENERIC");
}

TEST_F(FakeTree, LeavesOutMountedFixedAndOtherVolumes) {
    device(kUsbDisk.substr(0, kUsbDisk.rfind('/')), "sdb", "8:16", "0");
    device(kUsbDisk, "sdb1", "8:17");
    label("PCE_MOUNTED", "sdb1"); // mounted: discovery sees it
    device(kUsbDisk, "sdb2", "8:18");
    label("pce_lower", "sdb2"); // case matters, as in discovery
    device(kUsbDisk, "sdb3", "8:19");
    label("DATA", "sdb3"); // not a device label
    device(kFixed.substr(0, kFixed.rfind('/')), "nvme0n1", "259:0", "0");
    device(kFixed, "nvme0n1p1", "259:1");
    label("PCE_ON_A_FIXED_DISK", "nvme0n1p1"); // fixed disks never count
    label("PCE_GONE", "sdz9");                 // a dangling link

    MountEntry mounted;
    mounted.mount_point = "/media/user/PCE_MOUNTED";
    mounted.fstype = "vfat";
    mounted.source = "/dev/sdb1";
    mounted.major = 8;
    mounted.minor = 17;
    EXPECT_TRUE(find({mounted}).empty());
}

TEST_F(FakeTree, NoByLabelFolderIsNoVolume) {
    fs::remove_all(root / "dev/disk/by-label");
    EXPECT_TRUE(find().empty());
}

} // namespace
} // namespace quelpa::platform

#endif
