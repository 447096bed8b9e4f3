#pragma once
// What the Linux layer reads from sysfs and udev's /dev/disk/by-label, as
// plain file work on folders given by the caller, so tests can point it at a
// fake tree.

#include "device/platform/mountinfo.h"
#include "device/platform/platform.h"

#include <string>
#include <vector>

namespace quelpa::platform {

// Whether the block device whose sysfs folder (links resolved, e.g.
// /sys/devices/.../block/sdb/sdb1) is `dir` is a removable medium: its own
// "removable" flag or that of its disk, or a USB controller above it.
bool sysfs_removable(const std::string& dir);

// Decodes udev's \xNN escapes in by-label names.
std::string decode_udev_name(const std::string& name);

// The block devices of `by_label` (udev's /dev/disk/by-label) whose label
// begins with "PCE" or "GEN", that sysfs (`sys_class_block`, normally
// /sys/class/block) calls removable, and that no entry of `mounts` mounts;
// ordered by device name. Each is named /dev/<kernel name>.
std::vector<UnmountedVolume> find_unmounted_volumes(const std::vector<MountEntry>& mounts,
                                                    const std::string& by_label,
                                                    const std::string& sys_class_block);

} // namespace quelpa::platform
