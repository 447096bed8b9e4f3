#include "dumpthread.h"
#include "host_path.h"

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
    runOperation(
        [&options](quelpa::Reporter& r) { return quelpa::dump_card({}, r, options).ok ? 1 : 0; });
}
