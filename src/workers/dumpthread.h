#pragma once

#include <QMutex>
#include <QSemaphore>

#include "worker.h"

// The window's Dump. The file is asked for once the card is read and
// checked, named after what this run found on the card in the slot: the
// worker emits fileWanted and waits (Stop ends the wait) until the window
// answers through answerFile.
class DumpThread : public Worker {
    Q_OBJECT
public:
    DumpThread() = default;

    // The file this run saves to: the window's answer (empty when none was
    // chosen), set on the window's thread.
    QString fileName;

    // The window's answer to fileWanted; empty: no file.
    void answerFile(const QString& path);

signals:
    // The card was read: the window asks for the file, proposing `name`.
    void fileWanted(QString name);

protected:
    void run() override;

private:
    QString waitForFile(const QString& name);
    QMutex answerLock_;
    QString answer_;
    QSemaphore answered_;
};
