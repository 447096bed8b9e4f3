/*
 * Ties one emulated device to the process-wide platform: the constructor attaches the device, then
 * installs the platform, and the destructor installs null again.
 */
#include "installed_emulator.h"

namespace quelpa::emu {

InstalledEmulator::InstalledEmulator(std::unique_ptr<Card> card, Clock& clock, DeviceConfig config,
                                     const std::string& root)
    : device_(std::move(config), std::move(card), clock) {
    platform_.attach(&device_, root);
    platform::install(&platform_);
}

InstalledEmulator::~InstalledEmulator() {
    platform::install(nullptr);
}

} // namespace quelpa::emu
