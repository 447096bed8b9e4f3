#include "device/platform/platform.h"

#include <atomic>

namespace quelpa::platform {

namespace {
std::atomic<Platform*> installed{nullptr};
} // namespace

Platform& current() {
    Platform* p = installed.load();
    return p ? *p : native();
}

void install(Platform* platform) {
    installed.store(platform);
}

} // namespace quelpa::platform
