#include "dumpthread.h"

void DumpThread::run() {
    runOperation([](quelpa::Reporter& r) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "The dump is not built yet."));
        return 0;
    });
}
