/*
 * Builds file names for dumps from a list row, from a DAT's name or from a size and CRC-32. Names
 * from outside go through safe_file_name first, and dat_rom_file_name then settles the extension,
 * trims, cuts and finally checks for device names. Cuts are measured in bytes but fall between
 * UTF-8 characters.
 */
#include "catalog/card_file_name.h"

#include <algorithm>
#include <cstdio>

#include "catalog/card_database.h"

namespace quelpa {

std::string safe_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        // Compared as unsigned, since bytes from 0x80 up may be negative as plain char and would
        // pass for control characters; UTF-8 text goes through unchanged.
        const auto u = static_cast<unsigned char>(c);
        const bool refused = u < 0x20 || u == 0x7F || std::string("<>:\"/\\|?*").find(c) !=
                                                          std::string::npos;
        out += refused ? '_' : c;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    // A name of nothing but dots and spaces is empty by now, and "..." becomes "_".
    return out.empty() ? "_" : out;
}

namespace {

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_nocase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    // Both must end together, so "CONS" does not equal "CON".
    return i == a.size() && !b[i];
}

// Where `name`'s extension starts (its dot), or npos when it has none: a
// dot after the first byte and 1 to 7 letters or digits after it, with a
// letter among them ("Game v1.1" has none).
std::size_t extension_at(const std::string& name) {
    const auto dot = name.rfind('.');
    // The difference counts the dot too, so 2 to 8 here means 1 to 7 characters after it.
    if (dot == std::string::npos || dot == 0 || name.size() - dot < 2 || name.size() - dot > 8)
        return std::string::npos;
    bool letter = false;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        if (!is_ascii_alnum(name[i]))
            return std::string::npos;
        letter = letter || !(name[i] >= '0' && name[i] <= '9');
    }
    return letter ? dot : std::string::npos;
}

// Windows opens a device for these names, with any extension.
bool reserved_device_name(const std::string& stem) {
    // Only the part before the first dot counts, less its trailing spaces: "con .1" is tested as
    // "con". Without a dot, npos makes substr take the whole stem.
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* n : kNames)
        if (equal_nocase(base, n))
            return true;
    return base.size() == 4 && (equal_nocase(base.substr(0, 3), "COM") ||
                                equal_nocase(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

std::size_t utf8_cut(const std::string& text, std::size_t at) {
    if (at >= text.size())
        return text.size();
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to that character's
    // first byte. Cutting a two-byte character at 1 gives 0, which drops it whole.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

std::string cut_keeping_extension(const std::string& name, std::size_t max_bytes) {
    if (name.size() <= max_bytes)
        return name;
    const std::size_t dot = extension_at(name);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // The extension alone would fill the limit, so the name is cut as plain text and the extension
    // is not kept whole.
    if (extension.size() >= max_bytes)
        return name.substr(0, utf8_cut(name, max_bytes));
    const std::string stem = name.substr(0, dot == std::string::npos ? name.size() : dot);
    // With "Long Name.pce" and a limit of 8, the extension takes 4 bytes and the stem keeps 4:
    // "Long.pce".
    return stem.substr(0, utf8_cut(stem, max_bytes - extension.size())) + extension;
}

std::string dat_rom_file_name(const std::string& name, bool supergrafx) {
    // File systems take names of 255 bytes; the dump also needs room for the
    // temporary name it writes first.
    constexpr std::size_t kMaxName = 200;
    std::string stem = safe_file_name(name);
    std::string extension = supergrafx ? ".sgx" : ".pce";
    if (const std::size_t dot = extension_at(stem); dot != std::string::npos) {
        const std::string own = stem.substr(dot);
        // The DAT's own .pce or .sgx wins over `supergrafx` and keeps its letter case.
        if (equal_nocase(own, ".pce") || equal_nocase(own, ".sgx"))
            extension = own;
        stem.resize(dot);
    }
    // A leading dot hides the file (and "." and ".." are folders).
    stem.erase(0, stem.find_first_not_of(". "));
    stem.resize(utf8_cut(stem, kMaxName - extension.size()));
    // The cut can leave a dot or space at the end that was inside the name before, so the end is
    // trimmed again.
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' '))
        stem.pop_back();
    if (stem.empty())
        stem = "_";
    // Tested after the trimming, which can itself uncover a device name: ".con.txt" has become
    // "con" here and turns into "con_". The underscore goes before the first dot because the name
    // is judged by that part.
    if (reserved_device_name(stem)) {
        const std::size_t end = std::min(stem.find('.'), stem.size());
        stem.insert(end, "_");
    }
    return stem + extension;
}

std::string card_file_name(int row) {
    const CardRecord rec = card_record(row);
    const bool supergrafx = rec.region == CardRegion::JapanSuperGrafx;
    return safe_file_name(rec.title + " (" + card_region_short(rec.region) + ")") +
           (supergrafx ? ".sgx" : ".pce");
}

std::string unknown_card_file_name(std::int32_t size, std::uint32_t crc32) {
    char buf[64];
    // The size is rounded down to whole KiB and the CRC padded to eight digits: 262144 bytes with
    // CRC 0x1a2b gives "Unknown card 256 KiB 00001a2b.pce".
    std::snprintf(buf, sizeof buf, "Unknown card %d KiB %08x.pce", size / 1024, crc32);
    return buf;
}

} // namespace quelpa
