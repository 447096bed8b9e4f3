#include "infothread.h"

void InfoThread::run() {
    runOperation(
        [this](quelpa::Reporter& r) { return quelpa::identify_by_contents(r, report) ? 1 : 0; });
}
