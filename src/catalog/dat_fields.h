#pragma once
// What both DAT readers (dat_xml.cpp, dat_clrmamepro.cpp) and the kept file
// (dat_store.cpp) share: the rules for texts, sizes and checksums, so that a
// ROM reads the same from either format and is written back as it was read.
// Internal to the DAT files of this folder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/user_dats.h"

namespace quelpa::dat_fields {

// Names and texts longer than this are cut: no game needs more.
constexpr std::size_t kMaxText = 400;
// Entries of one DAT kept at most; a DAT of every HuCard has a few thousand.
constexpr std::size_t kMaxEntries = 200000;

bool parse_crc(const std::string& text, std::uint32_t& value);

// A size in bytes, decimal or "0x" hex, from 1 to the largest card image.
bool parse_rom_size(const std::string& text, std::int32_t& value);

// A text from outside, fit for one field of a tab-separated line and for a
// console: control characters become spaces, the ends are trimmed, and a
// text too long is cut at a character boundary (a file name before its
// extension, which it keeps: a dump may be named after it).
std::string clean_text(const std::string& in, bool file_name = false);

// The fields of one ROM as a DAT gives them; null where it gives none.
struct RomFields {
    const char* name = nullptr;
    const char* size = nullptr;
    const char* crc = nullptr;
    const char* md5 = nullptr;
    const char* sha1 = nullptr;
    const char* status = nullptr;
};

// Keeps the ROM of `game` in `r`, or counts it as a nodump or unusable
// entry. False, with `why`, when the DAT already holds kMaxEntries.
bool add_rom(DatReadResult& r, const std::string& game, const RomFields& fields, Text& why);

// False, with `r` refused, when a DAT of `size` bytes is larger than the
// kMaxDatBytes either reader takes.
bool fits_dat_limit(DatReadResult& r, std::size_t size);

// The end of reading either format: a DAT read with an error keeps nothing;
// one without a name of its own is named after `fallback` (the file's name),
// else "DAT".
DatReadResult finish_read(DatReadResult& r, const std::string& fallback);

bool starts_with(const char* data, std::size_t size, const char* prefix);
// `suffix` in lower case.
bool ends_with_nocase(const std::string& s, const char* suffix);
// `word` in lower case.
bool contains_nocase(const std::string& text, const char* word);
// A path's file name without its folder and extension.
std::string base_name(const std::string& path);

// Reads a whole file of at most `limit` bytes; false when it is larger (`why`
// is then `too_large`, a text marked under "Dats" with the limit in %1) or
// cannot be read (`why` says so in words of our own, `said` (when given) in
// the system's). The buffer is as large as the file says, one byte more to
// see it grew meanwhile (then it is read again, once).
bool read_bounded(const std::string& path, std::vector<char>& bytes, Text& why, std::int64_t limit,
                  const char* too_large, std::string* said = nullptr);

} // namespace quelpa::dat_fields
