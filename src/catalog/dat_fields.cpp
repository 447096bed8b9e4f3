/*
 * Turns the raw texts of a DAT into checked values and stored entries, and reads files into memory
 * under a size limit. A ROM's fields pass through add_rom, which cleans its texts, parses its size
 * and checksums, and then appends the entry to the result or only counts it. finish_read comes
 * last: it settles the DAT's name and sets ok, or empties the DAT if an error was recorded. No
 * state is kept between calls; everything gathered lives in the DatReadResult handed along.
 */
#include "catalog/dat_fields.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "catalog/card_file_name.h"
#include "catalog/user_files.h"
#include "romtools/host_files.h"
#include "romtools/utf8_path.h"

namespace quelpa::dat_fields {

// The first byte of the text is the highest: "1A2B3C4D" becomes 0x1A2B3C4D. `value` is left alone
// on failure.
bool parse_crc(const std::string& text, std::uint32_t& value) {
    std::array<std::uint8_t, 4> b{};
    if (!parse_hex_bytes(text, b.data(), b.size()))
        return false;
    value = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
            static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    return true;
}

bool parse_rom_size(const std::string& text, std::int32_t& value) {
    std::int64_t v = 0;
    // A bare "0x" is too short to count as hex, so it is read as decimal and refused at the "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t from = hex ? 2 : 0;
    // Ten digits at most, leading zeros included, keep the sum below 16^10 = 2^40, so `v` cannot
    // overflow before the range check. "0x40000" gives 262144.
    if (text.size() <= from || text.size() - from > 10)
        return false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9'               ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + d;
    }
    // Must come before the cast, which narrows to 32 bits.
    if (v <= 0 || v > kMaxDatRomBytes)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::string clean_text(const std::string& in, bool file_name) {
    // Most texts are clean already (every text read back from the kept file).
    const auto is_clean = [](const std::string& t) {
        if (t.empty())
            return true;
        if (t.size() > kMaxText || t.front() == ' ' || t.back() == ' ')
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(t.data());
        for (std::size_t i = 0, n = t.size(); i < n; ++i)
            if (p[i] < 0x20 || p[i] == 0x7F)
                return false;
        return true;
    };
    if (is_clean(in))
        return in;
    std::string out;
    // Bytes from 0x80 up are kept, so UTF-8 characters of several bytes survive.
    for (char c : in) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    // Cutting can leave a space at the new end, so a second pass trims again.
    for (int pass = 0; pass < 2; ++pass) {
        const auto first = out.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        out = out.substr(first, out.find_last_not_of(' ') - first + 1);
        if (out.size() <= kMaxText)
            break;
        if (file_name) {
            out = cut_keeping_extension(out, kMaxText);
        } else {
            std::size_t cut = kMaxText;
            // out[cut] is the first byte dropped. While it is a UTF-8 continuation byte
            // (10xxxxxx), the cut would split a character: with a two-byte character at 399 and
            // 400, the cut moves back to 399.
            while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
                --cut;
            out.resize(cut);
        }
    }
    return out;
}

// True also for an entry that was only counted, so the caller reads on; false means stop. `game`
// is stored as given, while the ROM's name and status are cleaned here.
bool add_rom(DatReadResult& r, const std::string& game, const RomFields& f, Text& why) {
    DatRom rom;
    rom.game = game;
    rom.rom = clean_text(f.name ? f.name : "", true);
    // A status that is only blanks is none: the kept file has no empty one.
    if (std::string status = clean_text(f.status ? f.status : ""); !status.empty())
        rom.status = std::move(status);
    // Tested before size and checksums, so a nodump without them is not counted as unusable.
    if (rom.status == "nodump") {
        ++r.nodump;
        return true;
    }
    // A size is required. A checksum may be absent, but one that is present and malformed makes
    // the whole entry unusable, even if the others are good.
    bool usable = f.size && parse_rom_size(f.size, rom.size);
    if (f.crc && usable) {
        std::uint32_t v = 0;
        usable = parse_crc(f.crc, v);
        rom.crc32 = v;
    }
    if (f.md5 && usable) {
        std::array<std::uint8_t, 16> v{};
        usable = parse_hex_bytes(f.md5, v.data(), v.size());
        rom.md5 = v;
    }
    if (f.sha1 && usable) {
        std::array<std::uint8_t, 20> v{};
        usable = parse_hex_bytes(f.sha1, v.data(), v.size());
        rom.sha1 = v;
    }
    // Matching starts from the CRC-32 or the SHA-1; an MD5 alone is not kept.
    if (!usable || (!rom.crc32 && !rom.sha1)) {
        ++r.unusable;
        return true;
    }
    if (rom.game.empty())
        rom.game = rom.rom;
    // Only entries about to be stored reach this limit; nodump and unusable ones do not count
    // towards it.
    if (r.dat.roms.size() >= kMaxEntries) {
        why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "holds more than %1 entries"),
                   {std::to_string(kMaxEntries)});
        return false;
    }
    r.dat.roms.push_back(std::move(rom));
    return true;
}

// The length is compared first, so memcmp stays within `data`, which needs no terminating null.
bool starts_with(const char* data, std::size_t size, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

bool ends_with_nocase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    // Only `s` is lowered, so a capital in `suffix` would never match. The cast matters because
    // tolower is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

bool contains_nocase(const std::string& text, const char* word) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// Both slash kinds separate folders on every platform, and only the last extension goes:
// "dats\a.b.dat" gives "a.b".
std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A dot at the very start is part of the name, so ".dat" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

bool read_bounded(const std::string& path, std::vector<char>& bytes, Text& why, std::int64_t limit,
                  const char* too_large, std::string* said) {
    // Each attempt asks for the size anew, so a file that grew past `limit` after the first is
    // refused as too large.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        const std::uintmax_t length = std::filesystem::file_size(pathFromUtf8(path), ec);
        if (!ec && length > static_cast<std::uintmax_t>(limit)) {
            why = Text("Dats", too_large, {std::to_string(limit)});
            return false;
        }
        // A file whose size is not known (not a regular file) is refused by
        // the read itself.
        const std::int64_t room = ec ? 1 : static_cast<std::int64_t>(length) + 1;
        bytes.assign(static_cast<std::size_t>(room), '\0');
        const HostFileResult r =
            readHostFile(path, reinterpret_cast<std::uint8_t*>(bytes.data()), room);
        if (!r.ok) {
            // The window says what is wrong in words of its own; the
            // system's are for the command line.
            if (said)
                *said = r.error;
            // Asked only after the read failed, to choose the message; it does not decide whether
            // the file is accepted.
            const auto type = std::filesystem::status(pathFromUtf8(path), ec).type();
            why = type == std::filesystem::file_type::not_found
                      ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "no such file"))
                  : type == std::filesystem::file_type::directory
                      ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "is a folder, not a file"))
                  : type != std::filesystem::file_type::regular
                      ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "is not a regular file"))
                      : Text("Dats", QT_TRANSLATE_NOOP("Dats", "cannot be read"));
            return false;
        }
        // A spare byte left over shows the end was reached: for 1000 bytes, room is 1001 and a
        // count of 1000 is complete. A count of 1001 means the file grew. A file that shrank is
        // accepted at its shorter length.
        if (r.count < room) {
            bytes.resize(static_cast<std::size_t>(r.count));
            return true;
        }
    }
    why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "changed while it was read"));
    return false;
}

bool fits_dat_limit(DatReadResult& r, std::size_t size) {
    if (size <= static_cast<std::size_t>(kMaxDatBytes))
        return true;
    refuse(r, Text("Dats",
                   QT_TRANSLATE_NOOP("Dats", "is larger than the %1 bytes a DAT is read up to"),
                   {std::to_string(kMaxDatBytes)}));
    return false;
}

DatReadResult finish_read(DatReadResult& r, const std::string& fallback) {
    if (!r.error.empty()) {
        // A refusal with no translated reason of its own shows its English.
        if (empty(r.reason))
            r.reason = Text(r.error);
        // Entries gathered before the error are dropped too, so a refused DAT is never half
        // loaded; the nodump and unusable counts stay.
        r.dat = DatFile{};
        return r;
    }
    if (r.dat.name.empty())
        r.dat.name = clean_text(fallback);
    // Reached when the fallback is empty or only blanks once cleaned, so an accepted DAT always
    // has a name.
    if (r.dat.name.empty())
        r.dat.name = "DAT";
    r.ok = true;
    return r;
}

} // namespace quelpa::dat_fields
