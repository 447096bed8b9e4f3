#pragma once

#include "worker.h"

#include "operations/info_report.h"

// The second part of Info: reads a card the first part could not name and
// names it by its whole contents. `report` is the first part's result and
// `session` the reader and card as it left them, both set by the main window
// before each start (a run uses the session up).
class InfoThread : public Worker {
    Q_OBJECT
  public:
    InfoThread() = default;

    quelpa::InfoReport report;
    quelpa::InfoSession session;

  protected:
    void run() override;
};
