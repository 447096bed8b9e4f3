/*
 * Settles which attached reader/writer a run may use, and says why when there is none. find_reader
 * first refuses when several are attached, then asks find_device, and only when that finds nothing
 * looks for a cause: a denied reader, then one whose lock is busy. No lock is handed back, so the
 * caller still has to claim the reader it was told about.
 */
#include "operations/reader_choice.h"

#include "operations/clock.h"
#include "operations/reader_claim.h"
#include "romtools/html_text.h"

namespace quelpa {

namespace {

constexpr const char* kReaderId = "PCE";

} // namespace

std::string reader_name(const std::string& root, const std::string& label) {
    return root + " (" + label + ")";
}

bool several_readers(Reporter& r) {
    // Denied readers count too, so one that opens and one that does not already make two.
    const std::vector<AttachedReader> readers = attached_readers(kReaderId);
    if (readers.size() < 2)
        return false;
    r.show(QT_TRANSLATE_NOOP("Reader", "Several reader/writers are attached; nothing was sent "
                                       "to any of them. Choose one of them:"));
    for (const AttachedReader& reader : readers)
        r.show_raw(html_escape("  " + reader_name(reader.root, reader.label)));
    r.show(QT_TRANSLATE_NOOP("Reader",
                             "On the command line, name it with --device MOUNTPOINT."));
    return true;
}

int report_denied_readers(Reporter& r) {
    int count = 0;
    for (const AttachedReader& reader : attached_readers(kReaderId)) {
        if (!reader.denied)
            continue;
        r.show(QT_TRANSLATE_NOOP("Reader", "A reader/writer is attached at "),
               html_escape(reader_name(reader.root, reader.label)));
        r.show(QT_TRANSLATE_NOOP("Reader",
                                 "This user may not read or write it (permission denied); "
                                 "use the account that mounted it, or mount it for this user."));
        ++count;
    }
    return count;
}

namespace {

// The root of an attached reader another program holds; empty when none.
std::string held_reader_root() {
    for (const AttachedReader& reader : attached_readers(kReaderId)) {
        if (reader.denied)
            continue;
        // The lock is a temporary that ends with this condition, so a free reader is not kept by
        // the look at it.
        if (ReaderLock::take(reader.root).state() == ReaderLock::State::Busy)
            return reader.root;
    }
    return {};
}

} // namespace

bool report_busy_reader(Reporter& r) {
    const std::string root = held_reader_root();
    if (root.empty())
        return false;
    // Taken again because only the root came back and the message needs the holder, who may have
    // finished in between.
    const ReaderLock lock = ReaderLock::take(root);
    if (lock.state() != ReaderLock::State::Busy)
        return false;
    report_reader_in_use(lock, r);
    return true;
}

ReaderSearch find_reader(Reporter& r, bool name_it) {
    if (several_readers(r))
        return ReaderSearch::Several;
    if (!find_device(kReaderId)) {
        if (report_denied_readers(r) > 0)
            return ReaderSearch::Denied;
        const std::string held = held_reader_root();
        if (held.empty())
            return ReaderSearch::Missing;
        if (!wait_for_reader())
            return report_busy_reader(r) ? ReaderSearch::Busy : ReaderSearch::Missing;
        // Told to wait: the reader is looked for again once it is free.
        ReaderLock lock;
        SystemClock clock;
        // False also covers a lock that failed and a user who stopped waiting; both come back as
        // Busy.
        if (!claim_reader(lock, held, r, clock))
            return ReaderSearch::Busy;
        // Let go before the search, so that the caller's own claim does not meet this one.
        lock = ReaderLock();
        if (!find_device(kReaderId))
            return ReaderSearch::Missing;
    }
    if (name_it)
        r.reader_used(html_escape(reader_name(device_root(), device_label())));
    return ReaderSearch::Found;
}

} // namespace quelpa
