/*
 * Builds the paths of the user's data files and turns their fields from text into bytes and back.
 * A line is cut at its tabs, and parse_hex_bytes reads what hex_bytes writes.
 */
#include "catalog/user_files.h"

#include "device/platform/platform.h"

namespace quelpa {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string user_data_file(const char* name) {
    const std::string dir = platform::current().data_dir();
    if (dir.empty())
        return {};
#ifdef _WIN32
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // At the last field tab is npos, and substr cuts the oversized count to the end of the
        // line. "a\t" gives two fields, "a" and an empty one.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string hex_bytes(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: 0x3f becomes "3f".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool parse_hex_bytes(const std::string& text, std::uint8_t* out, std::size_t n) {
    if (text.size() != 2 * n)
        return false;
    // A bad digit stops the loop with the earlier bytes already written, so `out` counts only when
    // true is returned.
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

} // namespace quelpa
