#include "dumpthread.h"
#include "host_path.h"

#include <QDir>
#include <QFile>

#include "operations/dump.h"

void DumpThread::run() {
    // The path as the Qt-free layers take it (see host_path.h).
    const std::string path = hostPath(fileName);
    runOperation([this, &path](quelpa::Reporter& r) {
        const quelpa::DumpResult result = quelpa::dump_card(path, r);
        if (!result.ok)
            return 0;
        // Where the image went, in the system's own form of a path.
        emit show(translated(QT_TRANSLATE_NOOP("DumpThread", "Saved: %1"))
                      .arg(QDir::toNativeSeparators(shownPath(result.path)).toHtmlEscaped()));
        return 1;
    });
}
