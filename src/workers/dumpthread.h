#pragma once

#include "worker.h"

class DumpThread : public Worker {
    Q_OBJECT
public:
    DumpThread() = default;

    // Path of the file this run works on; set before each start.
    QString fileName;
protected:
    void run() override;
};
