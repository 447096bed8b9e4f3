/*
 * Turns plain text into HTML fragments and back again. html_escape writes the entities and
 * character references; both decoders run through one loop, unescaped, whose two flags decide
 * whether tags are dropped and whether decoded control characters become visible escapes.
 * entity_at has to know every form html_escape writes, so the two must be changed together.
 */
#include "romtools/html_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "romtools/utf8_text.h"

namespace quelpa {

namespace {

// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not count; as negative plain chars
// they would fall below 0x20.
bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Decodes the entity at html[i] when it is one html_escape writes; returns
// its length (0 when there is none) and the character in `c`.
std::size_t entity_at(const std::string& html, std::size_t i, char& c) {
    static const struct {
        const char* entity;
        char c;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
    for (const auto& e : kEntities) {
        const std::size_t n = std::strlen(e.entity);
        // compare stops at the end of the string, so a cut-off "&am" there simply does not match.
        if (html.compare(i, n, e.entity) == 0) {
            c = e.c;
            return n;
        }
    }
    // &#xH; or &#xHH; for a control character.
    if (html.compare(i, 3, "&#x") == 0) {
        const std::size_t end = html.find(';', i + 3);
        // One or two digits: in "&#x1b;" at i = 0 the ';' is at 5, and the length returned is 6.
        if (end != std::string::npos && end > i + 3 && end <= i + 5) {
            char* stop = nullptr;
            const std::string digits = html.substr(i + 3, end - i - 3);
            const long v = std::strtol(digits.c_str(), &stop, 16);
            if (*stop == 0 && v >= 0 && v < 0x80 && is_control(static_cast<unsigned char>(v))) {
                c = static_cast<char>(v);
                return end - i + 1;
            }
        }
    }
    return 0;
}

// A decoded character goes straight to the output and is not looked at again, so "&amp;lt;" gives
// "&lt;" and not "<".
std::string unescaped(const std::string& html, bool strip_tags, bool visible_controls) {
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        if (strip_tags && html[i] == '<') {
            const std::size_t end = html.find('>', i);
            // A '<' that is never closed drops the rest of the text.
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        char c = 0;
        const std::size_t n = html[i] == '&' ? entity_at(html, i, c) : 0;
        if (n == 0) {
            out += html[i++];
            continue;
        }
        i += n;
        if (visible_controls && is_control(static_cast<unsigned char>(c))) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char32_t bidi = bidiControlAt(text, i)) {
            out += bidiEscape(bidi);
            // U+061C takes two bytes in UTF-8, the others three; the loop's own ++i steps over the
            // last one.
            i += bidi == 0x061C ? 1 : 2;
            continue;
        }
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (is_control(static_cast<unsigned char>(c))) {
                char ref[8];
                std::snprintf(ref, sizeof ref, "&#x%x;", static_cast<unsigned char>(c));
                out += ref;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string html_unescape(const std::string& html) {
    return unescaped(html, false, false);
}

std::string html_to_plain(const std::string& html) {
    return unescaped(html, true, true);
}

} // namespace quelpa
