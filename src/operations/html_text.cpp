#include "html_text.h"

#include <cstring>

namespace quelpa {

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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
            out += c;
        }
    }
    return out;
}

std::string html_to_plain(const std::string& html) {
    static const struct {
        const char* entity;
        char c;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        if (html[i] == '&') {
            bool matched = false;
            for (const auto& e : kEntities) {
                const std::size_t n = std::strlen(e.entity);
                if (html.compare(i, n, e.entity) == 0) {
                    out += e.c;
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out += html[i++];
    }
    return out;
}

} // namespace quelpa
