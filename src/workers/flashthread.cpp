#include "flashthread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

#include "operations/clock.h"
#include "operations/flash.h"

void FlashThread::run() {
    quelpa::FlashRequest request;
#ifdef Q_OS_WIN
    // The Windows layers take UTF-8 and open it with the wide-character API;
    // encodeName would give the ANSI code page, which cannot name every file.
    request.path = fileName.toStdString();
#else
    request.path = QFile::encodeName(fileName).toStdString();
#endif
    request.display_name = fileName.toStdString();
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
