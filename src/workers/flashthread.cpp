#include "flashthread.h"
#include "host_path.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "operations/clock.h"
#include "operations/flash.h"

void FlashThread::run() {
    quelpa::FlashRequest request;
    request.path = hostPath(fileName);
    request.display_name = QDir::toNativeSeparators(fileName).toStdString();
    runOperation([this, &request](quelpa::Reporter& r) {
        quelpa::SystemClock system;
        // Waits hand the thread's pending events their turn; a worker
        // without an event loop has none, and then only sleeps.
        system.set_idle_hook([] {
            if (QAbstractEventDispatcher::instance())
                QCoreApplication::processEvents();
        });
        quelpa::Clock& clock = clock_ ? *clock_ : system;
        return quelpa::flash_cartridge(request, r, clock).ok ? 1 : 0;
    });
}
