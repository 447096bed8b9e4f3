#include "flashthread.h"

void FlashThread::run() {
    runOperation([](quelpa::Reporter& r) {
        r.show(QT_TRANSLATE_NOOP("FlashThread", "The flash is not built yet."));
        return 0;
    });
}
