/*
 * Reads mount table text line by line into entries, then turns those entries into a sorted list of
 * volumes. Lines are split at white space first and unescaped afterwards, so a mount point
 * containing a space stays one field. The second step makes no system calls itself: it asks the
 * probe passed in about block devices, and recognises emulator mounts by their source and type
 * alone. No state is kept between calls.
 */
#include "device/platform/mountinfo.h"

#include <algorithm>
#include <sstream>

namespace quelpa::platform {

namespace {

// Fields of mountinfo escape space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // For \040 the digits give 0, 4 and 0, so 4 << 3 = 32, a space. The first digit stops at 3
        // so the value fits in a byte; a backslash without three such digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// "8:17" gives major 8 and minor 17. Comparing used with each part's length refuses trailing
// characters such as "8x:17", and the catch covers text that is no number or too large. The
// outputs are written only on success.
bool parse_device_number(const std::string& text, unsigned& major, unsigned& minor) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    try {
        std::size_t used = 0;
        const unsigned long ma = std::stoul(text.substr(0, colon), &used);
        if (used != colon)
            return false;
        const unsigned long mi = std::stoul(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1)
            return false;
        major = static_cast<unsigned>(ma);
        minor = static_cast<unsigned>(mi);
        return true;
    } catch (...) {
        return false;
    }
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<MountEntry> parse_mountinfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - fstype source super-options
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word)
            f.push_back(word);
        // The number of optional fields varies, so the dash is searched for from index 6 on, past
        // the fixed fields. The min keeps the start inside a short line, and three items must
        // remain: the dash, the type and the source.
        const auto dash = std::find(f.begin() + std::min<std::size_t>(f.size(), 6), f.end(), "-");
        if (f.size() < 6 || dash == f.end() || f.end() - dash < 3)
            continue;
        MountEntry entry;
        if (!parse_device_number(f[2], entry.major, entry.minor))
            continue;
        entry.mount_point = unescape(f[4]);
        entry.fstype = unescape(*(dash + 1));
        entry.source = unescape(*(dash + 2));
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<Volume> volumes_from_mounts(const std::vector<MountEntry>& mounts,
                                        BlockDeviceProbe& probe) {
    std::vector<const MountEntry*> order;
    for (const MountEntry& m : mounts)
        order.push_back(&m);
    // Stable, so mounts stacked on the same mount point keep their order from the table.
    std::stable_sort(order.begin(), order.end(), [](const MountEntry* a, const MountEntry* b) {
        return a->mount_point < b->mount_point;
    });

    std::vector<Volume> volumes;
    for (const MountEntry* m : order) {
        Volume v;
        v.root = m->mount_point;
        // Tested before the major number, since a FUSE mount normally has major 0 and would be
        // dropped below. The source "quelpa-emu:PCE" gives the label "PCE".
        if (starts_with(m->source, kEmulatorSourcePrefix) && starts_with(m->fstype, "fuse")) {
            v.removable = true;
            v.label = m->source.substr(std::string(kEmulatorSourcePrefix).size());
        } else if (m->major != 0) {
            v.removable = probe.removable(*m);
            if (v.removable)
                v.label = probe.label(*m);
        } else {
            continue; // proc, sysfs, tmpfs, other FUSE file systems: no medium behind them
        }
        volumes.push_back(std::move(v));
    }
    return volumes;
}

} // namespace quelpa::platform
