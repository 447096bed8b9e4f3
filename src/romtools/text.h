#pragma once
// A console line made of one translated sentence and the values in its
// %1 .. %9. A value is either shown as it is (a number, a hash, a path, a
// card title, HTML-escaped by whoever makes it) or is itself a translated
// text (a verdict, a unit, a rule's name), so that no English word is put
// together with a translated one. The window translates every text under its
// own context; the command line prints the English sources filled in.

#include <string>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace quelpa {

struct Text {
    // A value shown as it is.
    Text(std::string shown) : value(std::move(shown)) {}
    // `source` marked with QT_TRANSLATE_NOOP under `context`, filled with `args`
    // (a null `context`: `source` is not translated).
    Text(const char* context, const char* source, std::vector<Text> args = {})
        : context(context), source(source), args(std::move(args)) {}

    const char* context = nullptr;
    const char* source = nullptr; // nullptr: `value` as it is
    std::string value;
    std::vector<Text> args;
};

// `first` followed by `second`, each translated on its own: for a line whose
// translated beginning is followed by a text of its own.
inline Text joined(Text first, Text second) {
    return Text(nullptr, "%1%2", {std::move(first), std::move(second)});
}

// The text in English, as the command line prints it.
std::string english(const Text& text);

// `text` with every value shown as it is HTML-escaped, for the console.
Text html_values(Text text);

// True when the text says nothing (an empty value).
inline bool empty(const Text& text) {
    return !text.source && text.value.empty();
}

} // namespace quelpa
