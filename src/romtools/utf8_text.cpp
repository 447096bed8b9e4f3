#include "romtools/utf8_text.h"

#include <cstdio>

namespace quelpa {

std::size_t utf8CharLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool isValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8CharLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

char32_t bidiControlAt(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    // U+061C is D8 9C; U+200E, U+200F, U+202A..U+202E and U+2066..U+2069 are
    // E2 80 8E.., E2 80 AA.. and E2 81 A6...
    if (byte(0) == 0xD8 && byte(1) == 0x9C)
        return 0x061C;
    if (byte(0) != 0xE2)
        return 0;
    const unsigned b1 = byte(1), b2 = byte(2);
    if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE)))
        return 0x2000 + (b2 - 0x80);
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)
        return 0x2040 + (b2 - 0x80);
    return 0;
}

std::string bidiEscape(char32_t c) {
    char esc[12];
    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
    return esc;
}

std::string visibleText(const std::string& text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    char esc[8];
    for (std::size_t i = 0; i < text.size();) {
        if (const char32_t bidi = bidiControlAt(text, i)) {
            out += bidiEscape(bidi);
            i += bidi == 0x061C ? 2 : 3;
            continue;
        }
        const std::size_t n = utf8CharLength(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // C1 controls are U+0080..U+009F, written C2 80..C2 9F.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n == 0 || c1 || (n == 1 && (c < 0x20 || c == 0x7F) && !(keepLineFeeds && c == '\n'))) {
            const std::size_t bytes = c1 ? 2 : 1;
            for (std::size_t k = 0; k < bytes; ++k) {
                std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(text[i + k]));
                out += esc;
            }
            i += bytes;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string withoutCutCharacter(std::string text) {
    // The last lead byte, at most three bytes back: when the bytes from it
    // on are a character begun but not finished, they go.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const std::size_t i = text.size() - back;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (c >= 0xC2 && c <= 0xF4 && utf8CharLength(text, i) == 0) {
            // Only a prefix of a character is dropped, not other bad bytes.
            const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (back < want)
                text.erase(i);
        }
        break;
    }
    return text;
}

} // namespace quelpa
