#pragma once

#include "worker.h"

namespace quelpa {
class Clock;
}

class FlashThread : public Worker {
    Q_OBJECT
public:
    FlashThread() = default;

    // Path of the file this run works on; set before each start.
    QString fileName;

    // The clock the flash waits on (the system clock unless a test sets
    // another). Not owned; set only while no run is going.
    void setClock(quelpa::Clock* clock) { clock_ = clock; }

protected:
    void run() override;

private:
    quelpa::Clock* clock_ = nullptr;
};
