#pragma once
// Turning the kernel's table of mounted file systems (/proc/self/mountinfo)
// into candidate volumes. Plain string work, kept apart from the system
// calls so it can be tested with sample text.

#include "device/platform/platform.h"

#include <string>
#include <vector>

namespace quelpa::platform {

// One line of mountinfo, with its octal escapes (\040 for a space) decoded.
struct MountEntry {
    std::string mount_point;
    std::string fstype; // "ext4", "vfat", "fuse.quelpa-emu", ...
    std::string source; // the file system's source or fsname: "/dev/sdb1", "quelpa-emu:PCE"
    unsigned major = 0; // block device of the mount (0 for virtual file systems)
    unsigned minor = 0;
};

// The source prefix of the emulated reader/writer's FUSE mount; the rest of
// the source is its volume label.
constexpr const char* kEmulatorSourcePrefix = "quelpa-emu:";

// Parses mountinfo text; malformed lines are skipped.
std::vector<MountEntry> parse_mountinfo(const std::string& text);

// What the volume list needs to know about a block device.
class BlockDeviceProbe {
public:
    virtual ~BlockDeviceProbe() = default;
    // Whether the mount's block device is a removable medium.
    virtual bool removable(const MountEntry& mount) = 0;
    // The file system label of the mount's block device ("" when none).
    virtual std::string label(const MountEntry& mount) = 0;
};

// Candidate volumes from mounts, ordered by mount point (byte order):
// mounts of a block device, and the emulated reader/writer's FUSE mounts,
// which count as removable with the label their source carries. Virtual file
// systems are left out. Labels are asked for removable volumes only.
std::vector<Volume> volumes_from_mounts(const std::vector<MountEntry>& mounts,
                                        BlockDeviceProbe& probe);

} // namespace quelpa::platform
