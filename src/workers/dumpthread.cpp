#include "dumpthread.h"
#include "host_path.h"

#include <QDir>
#include <QFile>

#include "operations/dump.h"

void DumpThread::answerFile(const QString& path) {
    fileName = path;
    {
        QMutexLocker lock(&answerLock_);
        answer_ = path;
    }
    answered_.release();
}

QString DumpThread::waitForFile(const QString& name) {
    // An answer left from a run that Stop ended while it waited.
    answered_.tryAcquire(answered_.available());
    emit fileWanted(name);
    while (!answered_.tryAcquire(1, 50))
        if (cancelFlag.loadAcquire() == 1)
            return {};
    QMutexLocker lock(&answerLock_);
    return answer_;
}

void DumpThread::run() {
    quelpa::DumpOptions options;
    options.choose_file = [this](const std::string& name) {
        // The path as the Qt-free layers take it (see host_path.h).
        return hostPath(waitForFile(QString::fromStdString(name)));
    };
    runOperation([this, &options](quelpa::Reporter& r) {
        const quelpa::DumpResult result = quelpa::dump_card({}, r, options);
        if (!result.ok)
            return 0;
        // Where the image went, in the system's own form of a path.
        emit show(translated(QT_TRANSLATE_NOOP("DumpThread", "Saved: %1"))
                      .arg(QDir::toNativeSeparators(shownPath(result.path)).toHtmlEscaped()));
        return 1;
    });
}
