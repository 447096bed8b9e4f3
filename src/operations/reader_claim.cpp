#include "operations/reader_claim.h"

#include "romtools/html_text.h"

namespace quelpa {

namespace {

// The holder a lock names may have ended while a program it started keeps
// the lock (it inherited the open folder): the user should look for that one.
void show_ended_holder(const ReaderLock& lock, Reporter& r) {
    if (lock.holder_ended())
        r.show(QT_TRANSLATE_NOOP("Reader",
                                 "That process has ended; a program it started still holds the "
                                 "reader/writer."));
}

} // namespace

void report_reader_in_use(const ReaderLock& lock, Reporter& r) {
    r.show(QT_TRANSLATE_NOOP("Reader", "The reader/writer is in use by another program: "),
           lock.holder());
    show_ended_holder(lock, r);
    r.show(QT_TRANSLATE_NOOP("Reader",
                             "Nothing was sent to it; try again when that program has finished."));
}

bool claim_reader(ReaderLock& lock, const std::string& root, Reporter& r, Clock& clock) {
    bool said_waiting = false;
    for (;;) {
        lock = ReaderLock::take(root);
        if (lock.held())
            return true;
        if (lock.state() == ReaderLock::State::Failed) {
            // Running without the lock could mix another program's commands
            // into this run's: nothing is sent.
            r.show(QT_TRANSLATE_NOOP("Reader", "The reader/writer could not be reserved for this "
                                               "run, so nothing was sent to it: "),
                   html_escape(lock.reason()));
            return false;
        }
        if (!wait_for_reader()) {
            report_reader_in_use(lock, r);
            return false;
        }
        if (!said_waiting) {
            r.show(QT_TRANSLATE_NOOP("Reader",
                                     "Waiting for the reader/writer, in use by another program: "),
                   lock.holder());
            show_ended_holder(lock, r);
            said_waiting = true;
        }
        if (r.cancelled())
            return false;
        clock.wait_ms(kReaderWaitPollMs);
    }
}

} // namespace quelpa
