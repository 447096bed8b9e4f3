#pragma once
// The firmware update: brings the reader/writer's firmware up to the
// package's version, one 1 KiB page at a time, skipping pages that already
// match and verifying every page it writes.
//
// It finds the device with the firmware-mode link, checks its identity,
// version and boot loader against the package, restarts it into its boot
// loader (a five-second countdown), erases firmware page 0, writes pages 23
// down to 0 with the payload masked by the device key, and restarts it into
// the new firmware. Every path that masks the payload restores it, so the
// package in memory is always unmasked between runs. There is no cancel
// point: a stopped update would leave the device without a firmware.

#include "firmware/firmware_package.h"
#include "operations/clock.h"
#include "operations/reporter.h"

namespace quelpa {

constexpr int kRebootCountdownSteps = 5;
constexpr int kRebootStepMs = 1000;
constexpr int kPageEraseWaitMs = 100;
// After the countdown the boot loader is looked for this long, once every
// kRebootLookMs: a reader that re-enumerates and is mounted again by the
// desktop can take longer than the countdown.
constexpr int kRebootLookMs = 30000;
constexpr int kRebootLookStepMs = 500;

// Runs the whole update; 1 when every page is current (also a device whose
// firmware already was, left alone), 0 on any failure (after a message that
// names it). Messages are marked for translation under
// "UpFWThread".
int run_firmware_update(Reporter& reporter, Clock& clock, FirmwarePackage& package);

} // namespace quelpa
