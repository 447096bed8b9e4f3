#pragma once

#include "worker.h"

namespace quelpa {
class Clock;
}

// The firmware update on its own thread (firmware/firmware_update.h). It
// cannot be stopped: the window keeps Stop off while it runs.
class UpFWThread : public Worker {
    Q_OBJECT
  public:
    UpFWThread() = default;

    // The clock the update waits on (the system clock unless a test sets
    // another). Not owned; set only while no run is going.
    void setClock(quelpa::Clock* clock) { clock_ = clock; }

  protected:
    void run() override;

  private:
    quelpa::Clock* clock_ = nullptr;
};
