#pragma once
// How a device operation talks to whoever runs it: the GUI's worker threads,
// the Info report on the GUI thread, or the command-line tool.

#include <string>

#include "romtools/text.h"

// Marks a text for the translation tools without needing Qt here. The text is
// passed through unchanged; the front end translates it under its context.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace quelpa {

class Reporter {
public:
    virtual ~Reporter() = default;

    // One console line. `source` is an English text marked with
    // QT_TRANSLATE_NOOP; the front end translates it and appends `tail`
    // (values, file names, device texts) untranslated. Either may be HTML.
    virtual void show(const char* source, const std::string& tail = {}) = 0;

    // A line that is never translated (device identity, game names, separators).
    virtual void show_raw(const std::string& text) = 0;

    // One console line made of two texts that are each translated: `first`
    // then `second`, both marked with QT_TRANSLATE_NOOP. A reporter that does
    // not translate prints them as they are.
    virtual void show_joined(const char* first, const char* second) { show(first, second); }

    // One console line that is one sentence with its values (text.h): the
    // front end translates the sentence and every translated value in it. A
    // reporter that does not translate prints the English.
    virtual void show_text(const Text& text) { show_raw(english(text)); }

    // Names the reader/writer the run uses, as soon as it is found: `name`
    // is "MOUNT (LABEL)", HTML-escaped. One console line unless the front end
    // shows it otherwise.
    virtual void reader_used(const std::string& name) {
        show(QT_TRANSLATE_NOOP("Reader", "Reader/writer: "), name);
    }

    // Progress: `ile` done out of `max`.
    virtual void progress(int ile, int max) = 0;

    // The part of the run the progress that follows belongs to (its progress
    // starts again from 0): `label` is marked with QT_TRANSLATE_NOOP under
    // "Progress" and holds "%p%" where the percentage goes ("Erase %p%").
    // The window's progress bar shows it; a reporter may ignore it.
    virtual void phase(const char* label) { (void)label; }

    // True once the user asked the operation to stop.
    virtual bool cancelled() = 0;
};

} // namespace quelpa
