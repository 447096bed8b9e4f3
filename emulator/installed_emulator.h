#pragma once
// One emulated reader/writer installed as the process's platform for the
// life of the object: what a test of the device operations needs in one
// line. The device sits at root "/emu" with its label; find_device("PCE")
// finds it.
//
//   ManualClock clock;
//   InstalledEmulator emu(std::make_unique<FlashCard>(FlashCardConfig{}, clock), clock);
//   ... run the operation with `clock` ...
//   EXPECT_EQ(emu.device().trace().front(), "CARD_START");

#include <memory>
#include <string>

#include "device.h"
#include "emu_platform.h"

namespace quelpa::emu {

class InstalledEmulator {
public:
    InstalledEmulator(std::unique_ptr<Card> card, Clock& clock, DeviceConfig config = {},
                      const std::string& root = "/emu");
    ~InstalledEmulator();
    InstalledEmulator(const InstalledEmulator&) = delete;
    InstalledEmulator& operator=(const InstalledEmulator&) = delete;

    Device& device() { return device_; }
    EmulatorPlatform& platform() { return platform_; }

private:
    Device device_;
    EmulatorPlatform platform_;
};

} // namespace quelpa::emu
