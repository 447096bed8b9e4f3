#pragma once

#include "worker.h"

#include "operations/info_report.h"

// The second part of Info: reads a card the first part could not name and
// names it by its whole contents. `report` is the first part's result, set
// by the main window before each start.
class InfoThread : public Worker {
    Q_OBJECT
  public:
    InfoThread() = default;

    quelpa::InfoReport report;

  protected:
    void run() override;
};
