/*
 * Runs the update from the built-in firmware package as one worker operation, on the set clock or
 * a system clock.
 */
#include "upfwthread.h"

#include "firmware/firmware_package.h"
#include "firmware/firmware_update.h"
#include "operations/clock.h"

void UpFWThread::run() {
    runOperation([this](quelpa::Reporter& r) {
        quelpa::SystemClock system;
        quelpa::Clock& clock = clock_ ? *clock_ : system;
        return quelpa::run_firmware_update(r, clock, quelpa::builtin_firmware_package());
    });
}
