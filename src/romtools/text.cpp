#include "romtools/text.h"

#include "romtools/html_text.h"
#include "romtools/tool_text.h"

namespace quelpa {

std::string english(const Text& text) {
    if (!text.source)
        return text.value;
    std::vector<std::string> args;
    args.reserve(text.args.size());
    for (const Text& arg : text.args)
        args.push_back(english(arg));
    return fillText(text.source, args);
}

Text html_values(Text text) {
    if (!text.source)
        text.value = html_escape(text.value);
    for (Text& arg : text.args)
        arg = html_values(std::move(arg));
    return text;
}

} // namespace quelpa
