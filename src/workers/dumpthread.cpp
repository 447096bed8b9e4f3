#include "dumpthread.h"

#include <QFile>

#include "operations/dump.h"

void DumpThread::run() {
    // The path in the system's file-name encoding, as the file call wants it.
    const std::string path = QFile::encodeName(fileName).toStdString();
    runOperation([&path](quelpa::Reporter& r) { return quelpa::dump_card(path, r).ok ? 1 : 0; });
}
