#include "romtools/tool_text.h"

namespace quelpa {

std::string untranslated(const char* source) {
    return source;
}

std::string fillText(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < args.size()) {
            out += args[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string toolText(const Translate& tr, const char* source,
                     const std::vector<std::string>& args) {
    return fillText(tr ? tr(source) : std::string(source), args);
}

} // namespace quelpa
