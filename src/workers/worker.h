#pragma once
// What the three worker threads share: their signals, the Stop slot, the
// cancel flag, and the frame of a run (flag cleared at the start, messages
// translated under the worker's class name, exactly one outcome at the end).

#include <QAtomicInt>
#include <QString>
#include <QThread>

#include <functional>

#include "operations/reporter.h"

class Worker : public QThread {
    Q_OBJECT
public:
    // A worker is never deleted: every one is kept in a process-wide list
    // until the process ends (so leak checkers see it as still in use).
    explicit Worker(QObject* parent = nullptr);

    // 1 when a stop was requested since the run began.
    QAtomicInt cancelFlag{0};

    // Starts a run after the previous thread of this worker has fully ended,
    // so a quick second start is never lost.
    void startRun();

signals:
    void show(QString text);
    void set_progress(int ile, int max);
    // The progress bar's format for the part of the run that begins
    // ("Erase %p%", translated).
    void phase(QString format);
    void error(int err);

public slots:
    void canceled();

protected:
    // Runs one operation: clears the flag, hands the operation a reporter
    // that emits this worker's signals, then emits its outcome (1 success,
    // 0 failure or stop) as the last signal of the run. Texts are translated
    // under `context`, by default this worker's class name.
    void runOperation(const std::function<int(quelpa::Reporter&)>& operation,
                      const char* context = nullptr);

    // The translation of `source` under this worker's class name.
    QString translated(const char* source) const;
};

// `text` in the user's language: the sentence and every translated value in
// it, each under its own context, the other values as they are.
QString translatedText(const quelpa::Text& text);

// The reporter a worker hands to its operation.
class WorkerReporter : public quelpa::Reporter {
public:
    explicit WorkerReporter(Worker& worker, std::function<void(QString)> emitShow,
                            std::function<void(int, int)> emitProgress, const char* context,
                            std::function<void(QString)> emitPhase = {});
    void show(const char* source, const std::string& tail = {}) override;
    void show_raw(const std::string& text) override;
    void show_text(const quelpa::Text& text) override;
    void progress(int ile, int max) override;
    void phase(const char* label) override;
    bool cancelled() override;

private:
    Worker& worker_;
    std::function<void(QString)> emitShow_;
    std::function<void(int, int)> emitProgress_;
    const char* context_;
    std::function<void(QString)> emitPhase_;
};
