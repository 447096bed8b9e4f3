#pragma once
// UTF-8 as texts from outside arrive: file names, card data and device texts
// are bytes that need not be valid UTF-8. Plain C++17, no Qt.

#include <cstddef>
#include <string>

namespace quelpa {

// The length (1 to 4) of the well-formed UTF-8 character that starts at
// `text[i]`, or 0 when the bytes there are not one (a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF, or a
// character cut short by the end of the text).
std::size_t utf8CharLength(const std::string& text, std::size_t i);

bool isValidUtf8(const std::string& text);

// The bidirectional formatting character whose UTF-8 bytes start at
// `text[i]` (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), or 0.
// Such a character reorders what follows it on the line, so a name holding
// one can show as another name.
char32_t bidiControlAt(const std::string& text, std::size_t i);

// The visible escape of a bidirectional formatting character: "\u202e".
std::string bidiEscape(char32_t c);

// `text` as it may go to a terminal: control characters (but line feeds when
// `keepLineFeeds`), DEL, C1 controls and bytes that are not UTF-8 are written
// as visible \xNN escapes, bidirectional formatting characters as \uNNNN, so
// file names, card data and device texts can never move the cursor, change
// colours, retitle the window or reorder the line.
std::string visibleText(const std::string& text, bool keepLineFeeds = false);

// `text` without the bytes of a character that a cut at a byte count left
// incomplete at its end, so that what is shown never holds half a character.
std::string withoutCutCharacter(std::string text);

} // namespace quelpa
