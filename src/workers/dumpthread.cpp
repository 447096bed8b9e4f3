#include "dumpthread.h"
#include "host_path.h"

#include <QFile>

#include "operations/dump.h"

void DumpThread::run() {
    // The path as the Qt-free layers take it (see host_path.h).
    const std::string path = hostPath(fileName);
    runOperation([&path](quelpa::Reporter& r) { return quelpa::dump_card(path, r).ok ? 1 : 0; });
}
