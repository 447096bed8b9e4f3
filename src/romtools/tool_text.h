#pragma once
// The words the ROM tools use to say what happened, shared by the window and
// quelpa-cli. A text is an English template marked with QT_TRANSLATE_NOOP
// under the context "RomTools", with %1 .. %9 for file names and numbers; a
// front end passes a Translate that gives the template in its language (the
// command line keeps the English). Plain C++17, no Qt.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace quelpa {

using Translate = std::function<std::string(const char* source)>;

// The English template itself.
std::string untranslated(const char* source);

// `text` with %1 .. %9 replaced by `args` in one pass: an argument that holds
// "%2" (a file name may) stays as it is.
std::string fillText(const std::string& text, const std::vector<std::string>& args);

// tr(source) filled with `args`.
std::string toolText(const Translate& tr, const char* source,
                     const std::vector<std::string>& args = {});

} // namespace quelpa
