#include "upfwthread.h"

void UpFWThread::run() {
    runOperation([](quelpa::Reporter& r) {
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "The firmware update is not built yet."));
        return 0;
    });
}
