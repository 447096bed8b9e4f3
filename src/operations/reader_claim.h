#pragma once
// Taking the reader/writer for one run of an operation (see
// device/reader_lock.h): every operation claims the volume it found before
// it sends its first command, and keeps the claim until it returns.

#include <string>

#include "device/reader_lock.h"
#include "operations/clock.h"
#include "operations/reporter.h"

namespace quelpa {

// How often a waiting run looks at the lock again.
constexpr int kReaderWaitPollMs = 250;

// Takes the lock of the reader at `root` into `lock`. When another program
// holds it: with wait_for_reader() set, waits (saying so once) until it is
// free or the user stops; otherwise reports the holder at once. True when
// the run may go on, which is only when the lock is held: a lock that cannot
// be taken for any other reason is reported with the reason and refuses the
// run, since nothing would then keep a second program out.
bool claim_reader(ReaderLock& lock, const std::string& root, Reporter& r, Clock& clock);

// What a run says, once, when it finds the reader held by another program
// (a busy `lock`) and gives up: who holds it, and that nothing was sent.
void report_reader_in_use(const ReaderLock& lock, Reporter& r);

} // namespace quelpa
