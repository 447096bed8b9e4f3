#include "info_report.h"

#include "console.h"
#include "gui.h"

void runInfoReport(Gui& gui) {
    gui.console->output(Gui::tr("The Info report is not built yet."));
}
