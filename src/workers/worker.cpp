/*
 * Carries an operation's messages from a worker thread out as Qt signals. runOperation wraps the
 * operation in a WorkerReporter whose callbacks emit the worker's signals. Texts are translated on
 * the way: plain sources under the reporter's context, Text values under the contexts they carry.
 * Stop travels the other way, through cancelFlag, which the reporter reads in cancelled().
 */
#include "worker.h"

#include "romtools/tool_text.h"

#include <QCoreApplication>

#include <vector>

Worker::Worker(QObject* parent) : QThread(parent) {
    // Never freed: the workers outlive every window.
    static auto* const all = new std::vector<Worker*>;
    // The append takes no lock, so workers have to be constructed one at a time.
    all->push_back(this);
}

void Worker::startRun() {
    // The outcome signal is emitted while run() is still finishing, and start() does nothing on a
    // running thread. The wait blocks the caller until that thread has ended.
    wait();
    start(QThread::NormalPriority);
}

// Only raises the flag; the operation notices when it next polls. The release store pairs with the
// acquire load in cancelled().
void Worker::canceled() { cancelFlag.storeRelease(1); }

QString Worker::translated(const char* source) const {
    return QCoreApplication::translate(metaObject()->className(), source);
}

void Worker::runOperation(const std::function<int(quelpa::Reporter&)>& operation,
                          const char* context) {
    cancelFlag.storeRelease(0);
    WorkerReporter reporter(
        *this, [this](QString text) { emit show(text); },
        [this](int ile, int max) { emit set_progress(ile, max); },
        context ? context : metaObject()->className(),
        [this](QString format) { emit phase(format); });
    // Any result other than 1 counts as failure, so 2 or -1 is emitted as 0.
    const int outcome = operation(reporter) == 1 ? 1 : 0;
    emit error(outcome);
}

// `context` is kept as a pointer, so its text has to outlive the reporter, as literals and class
// names do.
WorkerReporter::WorkerReporter(Worker& worker, std::function<void(QString)> emitShow,
                               std::function<void(int, int)> emitProgress, const char* context,
                               std::function<void(QString)> emitPhase)
    : worker_(worker), emitShow_(std::move(emitShow)), emitProgress_(std::move(emitProgress)),
      context_(context), emitPhase_(std::move(emitPhase)) {}

void WorkerReporter::show(const char* source, const std::string& tail) {
    // translate() returns the source itself when it finds no translation; the comparison below
    // relies on that.
    QString text = QCoreApplication::translate(context_, source);
    // What every operation says about the reader it uses (reader_choice.h,
    // reader_claim.h) is translated once, under "Reader".
    if (text == QLatin1String(source))
        text = QCoreApplication::translate("Reader", source);
    emitShow_(text + QString::fromStdString(tail));
}

void WorkerReporter::show_raw(const std::string& text) { emitShow_(QString::fromStdString(text)); }

void WorkerReporter::show_text(const quelpa::Text& text) {
    emitShow_(translatedText(text));
}

namespace {

// Recursive: a Text without a source is a plain value and ends the descent. Arguments are
// translated before the sentence is filled, so "(card %1)" with the plain value 2 gives "(card
// 2)".
std::string translatedUtf8(const quelpa::Text& text) {
    if (!text.source)
        return text.value;
    std::vector<std::string> args;
    args.reserve(text.args.size());
    for (const quelpa::Text& arg : text.args)
        args.push_back(translatedUtf8(arg));
    // Filled in one pass, so a value that holds "%2" (a file name may) stays.
    const std::string sentence =
        text.context ? QCoreApplication::translate(text.context, text.source).toStdString()
                     : std::string(text.source);
    return quelpa::fillText(sentence, args);
}

} // namespace

QString translatedText(const quelpa::Text& text) {
    return QString::fromStdString(translatedUtf8(text));
}

void WorkerReporter::progress(int ile, int max) { emitProgress_(ile, max); }

void WorkerReporter::phase(const char* label) {
    // The callback is empty by default, and calling an empty std::function throws.
    if (emitPhase_)
        emitPhase_(QCoreApplication::translate("Progress", label));
}

bool WorkerReporter::cancelled() { return worker_.cancelFlag.loadAcquire() == 1; }
