/*
 * Finds removable volumes with a matching label that nothing has mounted. find_unmounted_volumes
 * goes through the by-label folder, decodes each link's name, follows the link to a kernel device
 * name, then uses that name to get the device number and the resolved sysfs folder.
 * sysfs_removable depends on that resolution, because its disk and USB tests work on the text of
 * the path. Unreadable files and broken links turn into empty strings, so such entries are skipped
 * without an error.
 */
#include "device/platform/sysfs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quelpa::platform {

namespace {

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool flag_set(const std::string& dir) {
    return first_line(dir + "/removable") == "1";
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_device_label(const std::string& label) {
    return label.rfind("PCE", 0) == 0 || label.rfind("GEN", 0) == 0;
}

} // namespace

bool sysfs_removable(const std::string& dir) {
    // A partition has no removable flag of its own; its disk is the parent.
    if (flag_set(dir) || flag_set(dir.substr(0, dir.rfind('/'))))
        return true;
    // A USB ancestor: /sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/...
    std::size_t pos = 0;
    // A digit must follow: /usb2 counts, while a folder such as /usbmisc does not. Moving pos past
    // each match keeps the search going forward.
    while ((pos = dir.find("/usb", pos)) != std::string::npos) {
        pos += 4;
        if (pos < dir.size() && std::isdigit(static_cast<unsigned char>(dir[pos])))
            return true;
    }
    return false;
}

std::string decode_udev_name(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Needs two hex digits after the x; a cut-off or malformed escape is copied as it stands.
        // PCE\x20A becomes PCE A.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out.push_back(
                static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::vector<UnmountedVolume> find_unmounted_volumes(const std::vector<MountEntry>& mounts,
                                                    const std::string& by_label,
                                                    const std::string& sys_class_block) {
    std::vector<UnmountedVolume> found;
    DIR* d = opendir(by_label.c_str());
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        const std::string label = decode_udev_name(entry);
        // The dot test on the raw name skips . and .. too; the label test needs the decoded name.
        if (entry[0] == '.' || !is_device_label(label))
            continue;
        // udev's link points at the device node: ../../sdb1
        const std::string kernel_name = base_name(resolved(by_label + "/" + entry));
        if (kernel_name.empty())
            continue;
        const std::string sys_dir = resolved(sys_class_block + "/" + kernel_name);
        unsigned major = 0, minor = 0;
        char colon = 0;
        // The file holds text such as 8:17, read as major 8 and minor 17. Mounts are compared by
        // these numbers, so the name a device was mounted under does not matter.
        std::istringstream numbers(first_line(sys_class_block + "/" + kernel_name + "/dev"));
        if (sys_dir.empty() || !(numbers >> major >> colon >> minor) || colon != ':' ||
            !sysfs_removable(sys_dir))
            continue;
        const bool mounted = std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& m) {
            return m.major == major && m.minor == minor;
        });
        if (!mounted)
            found.push_back({"/dev/" + kernel_name, label});
    }
    closedir(d);
    // readdir gives no fixed order. This one goes by text, so /dev/sdb10 comes before /dev/sdb2.
    std::sort(found.begin(), found.end(), [](const UnmountedVolume& a, const UnmountedVolume& b) {
        return a.device < b.device;
    });
    return found;
}

} // namespace quelpa::platform
