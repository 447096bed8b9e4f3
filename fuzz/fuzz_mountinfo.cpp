// The mount table parser: mount points and sources are names anyone who can
// mount a file system (or plug in a labelled stick) chooses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/platform/mountinfo.h"

using namespace quelpa::platform;

namespace {

class Probe : public BlockDeviceProbe {
public:
    bool removable(const MountEntry& mount) override { return (mount.minor & 1) == 0; }
    std::string label(const MountEntry& mount) override { return mount.source.substr(0, 11); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto mounts = parse_mountinfo(text);
    Probe probe;
    const auto volumes = volumes_from_mounts(mounts, probe);
    if (volumes.size() > mounts.size())
        std::abort();
    for (std::size_t i = 1; i < volumes.size(); ++i)
        if (volumes[i].root < volumes[i - 1].root)
            std::abort();
    return 0;
}
