#include "infothread.h"

void InfoThread::run() {
    // The lines continue the window's Info report, whose texts belong to Gui.
    runOperation(
        [this](quelpa::Reporter& r) {
            return quelpa::identify_by_contents(r, report, session) ? 1 : 0;
        },
        "Gui");
}
