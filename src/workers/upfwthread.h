#pragma once

#include "worker.h"

class UpFWThread : public Worker {
    Q_OBJECT
public:
    UpFWThread() = default;

protected:
    void run() override;
};
