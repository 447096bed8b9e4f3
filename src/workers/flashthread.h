#pragma once

#include "worker.h"

class FlashThread : public Worker {
    Q_OBJECT
public:
    FlashThread() = default;

    // Path of the file this run works on; set before each start.
    QString fileName;
protected:
    void run() override;
};
