#include "operations/reader_choice.h"

#include "operations/html_text.h"

namespace quelpa {

namespace {

constexpr const char* kReaderId = "PCE";

} // namespace

std::string reader_name(const std::string& root, const std::string& label) {
    return root + " (" + label + ")";
}

bool several_readers(Reporter& r) {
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

ReaderSearch find_reader(Reporter& r, bool name_it) {
    if (several_readers(r))
        return ReaderSearch::Several;
    if (!find_device(kReaderId))
        return report_denied_readers(r) > 0 ? ReaderSearch::Denied : ReaderSearch::Missing;
    if (name_it)
        r.reader_used(html_escape(reader_name(device_root(), device_label())));
    return ReaderSearch::Found;
}

} // namespace quelpa
