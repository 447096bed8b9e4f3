#pragma once
// The user's own DATs: reference lists of good dumps that collectors and
// preservation groups publish as Logiqx XML files (often inside a .zip), or
// in the older clrmamepro text format (dat_clrmamepro.h), read into the same
// DatFile:
//
//   <datafile>
//     <header><name>NEC - PC Engine</name><version>20240101</version></header>
//     <game name="Some Game (Japan)">
//       <rom name="Some Game (Japan).pce" size="262144" crc="1a2b3c4d"
//            md5="…" sha1="…" status="verified"/>
//     </game>
//   </datafile>
//
// An imported DAT is kept per user in one file beside the learned checksums
// (dats.tsv in the platform's data folder), replaced as a whole on every
// change, so it is never half written, and changed only under the lock of
// user_file_lock.h, so two changes at once never lose one:
//
//   # Quelpa DATs 2
//   D	name	version	description
//   G	game
//   R	size	crc32	md5	sha1	status	rom
//
// Every R line belongs to the G line above it, every G line to the D line
// above it: a game's name is written once however many ROMs it has. A
// checksum the DAT did not give is "-". Files of the first form ("# Quelpa
// DATs 1", the game's name on every R line: R size crc32 md5 sha1 status
// game rom) are still read, and written in the new form at the next change.
// A file that does not read this way is not used. The file is never written
// larger than kMaxDatStoreBytes, the most it is read back up to: an import
// that would make it larger is refused and the file left as it was.
//
// Cards are checked against the DATs after the built-in list: an image
// matches an entry of its size whose CRC-32 is the image's in either byte
// form; every checksum the entry has must then agree for the entry to vouch
// for the image. "nodump" entries are not kept (they have no data to match),
// and "baddump" ones name a card but never call it a good dump.
//
// The XML is read with expat. A DAT needs no entity declarations, so a file
// that declares any is refused (which also keeps entity expansion out), and
// files are bounded in size before they are read.
//
// The code: reading a file and its .zip (user_dats.cpp), each format
// (dat_xml.cpp, dat_clrmamepro.cpp) with the rules they share
// (dat_fields.h), the kept file with imports and removals (dat_store.cpp),
// and matching (dat_match.cpp).

#include "romtools/json_writer.h"
#include "romtools/text.h"
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelpa {

// A file larger than this (or a zipped DAT that unpacks larger) is not read.
constexpr std::int64_t kMaxDatBytes = 64 << 20;
// Entries larger than the largest image a card holds are not kept.
constexpr std::int64_t kMaxDatRomBytes = 0x800000;
// The user's DATs file is read up to this size, and never written larger.
constexpr std::int64_t kMaxDatStoreBytes = 64 << 20;

struct DatRom {
    std::string game; // the game's name
    std::string rom;  // the ROM's file name
    std::int32_t size = 0;
    std::optional<std::uint32_t> crc32;
    std::optional<std::array<std::uint8_t, 16>> md5;
    std::optional<std::array<std::uint8_t, 20>> sha1;
    std::string status = "good"; // as the DAT says: "good", "verified", "baddump", ...
    // Whether the DAT calls the dump good ("good", "verified" or no status).
    bool good_status() const { return status == "good" || status == "verified"; }
};

struct DatFile {
    std::string name;        // the header's name (the file's name when it has none)
    std::string version;     // the header's version; may be empty
    std::string description; // the header's description; may be empty
    std::vector<DatRom> roms;
};

struct DatReadResult {
    bool ok = false;
    std::string error;          // one line: why the file is not a DAT we can use
    Text reason{std::string()}; // the same as the window translates it (text.h)
    DatFile dat;
    int nodump = 0;   // "nodump" entries, not kept
    int unusable = 0; // entries without a checksum, without a usable size or too large
};

// Sets `result`'s reason for a refusal and its English `error`.
template <typename Result> void refuse(Result& result, Text reason) {
    result.error = english(reason);
    result.reason = std::move(reason);
}

// Reads a Logiqx XML DAT from memory. `fallback_name` names a DAT whose
// header has no name.
DatReadResult parse_dat_xml(const char* data, std::size_t size,
                            const std::string& fallback_name = "DAT");

// Reads a DAT from the bytes of a file: clrmamepro text when it starts as
// one (looks_like_clrmamepro), XML otherwise, or a .zip holding one (its
// only .dat, .xml or .txt member, or its only member). `name` (the file's
// name without its folder and extension) names a DAT whose header has none.
DatReadResult read_dat_bytes(std::vector<char> bytes, const std::string& name);

// read_dat_bytes of the file at `path`, at most kMaxDatBytes of it; errors
// start with the path.
DatReadResult read_dat_file(const std::string& path);

enum class DatStoreState {
    Missing, // no file (or no data folder): no DATs
    Ok,
    Damaged, // a line that does not read: the file is not used
    Foreign, // not a DATs file of ours (or too large): not used
};

// The entries of a store by size and CRC-32, for matching (user_dats.cpp).
struct DatIndex;

struct DatStore {
    DatStoreState state = DatStoreState::Missing;
    std::vector<DatFile> dats;
    int bad_line = 0; // the first line that made the file damaged (1-based)
    // Built when the file is read. A store whose `dats` were changed since
    // (or were filled by hand) gets a new one for each match instead.
    std::shared_ptr<const DatIndex> index;
    // Builds `index` for the current `dats`.
    void build_index();
    bool usable() const { return state == DatStoreState::Ok; }
    // A file is there but is damaged or not ours: it is not used, and is
    // said so in one line.
    bool not_used() const {
        return state == DatStoreState::Damaged || state == DatStoreState::Foreign;
    }
    // The distinct sizes of every entry, smallest first.
    std::vector<std::int32_t> sizes() const;
};

// The user's file: the platform's data folder and "dats.tsv"; empty when the
// platform has no data folder.
std::string dats_file_path();

DatStore parse_dat_store(const std::string& text);
std::string format_dat_store(const std::vector<DatFile>& dats);
// Reads `path` (a missing file is an empty store).
DatStore load_dat_store(const std::string& path);
// The user's DATs (load_dat_store of dats_file_path()).
DatStore load_user_dats();

struct DatImportResult {
    bool ok = false;
    std::string error;
    Text reason{std::string()}; // `error` as the window translates it (text.h)
    std::string name;           // of the DAT imported
    std::string version;
    int entries = 0; // kept
    int nodump = 0;
    int unusable = 0;
    bool replaced = false; // a DAT of the same name was there and was replaced
};

// Reads the DAT at `path` and keeps it in the user's file, replacing one of
// the same name. A DAT with no entry a card could hold is refused, and so is
// one that would make the file larger than kMaxDatStoreBytes (the file is
// then left as it was).
DatImportResult import_dat(const std::string& path);

// Drops the DAT called `name` from the user's file; false with `error` when
// there is none or the file cannot be written, and `reason` (when given) as
// the window translates it (text.h).
bool remove_dat(const std::string& name, std::string& error, Text* reason = nullptr);

// One entry of a DAT that names an image.
struct DatMatch {
    std::string dat;     // the DAT's name
    std::string version; // the DAT's version
    DatRom entry;
    bool reversed = false; // matched in the bit-reversed (TurboGrafx-16) form
    // Every checksum the entry gives is the image's (in that form). When only
    // the CRC-32 agrees the entry names the card but does not vouch for it.
    bool hashes_agree = false;
    // The DAT vouches for the image: its checksums agree and it calls it good.
    bool good() const { return hashes_agree && entry.good_status(); }
};

// Adds the keys that name `match` in a JSON answer (dat_name, dat_version,
// dat_game, dat_rom, dat_status, dat_hashes_agree, dat_good, dat_form): the
// dump's and identify's answers give the same.
void add_dat_match_keys(JsonObject& json, const DatMatch& match);

// The entry of the user's DATs that best names the `size` bytes of `image`
// (a good entry before a bad dump, one whose checksums all agree before one
// that agrees only in its CRC-32, the PC Engine form first), or nothing.
std::optional<DatMatch> match_dats(const DatStore& store, const std::uint8_t* image,
                                   std::int32_t size);

// For an unknown card's 1 MiB window read linearly from card address 0
// (`available` bytes): the smallest size of the DATs whose image the window
// starts with and that a DAT vouches for (good()); 384 KiB is also tried as
// the split layout (window bytes 0..0x3FFFF then 0x80000..0x9FFFF), and then
// `split` is set. 0 when none.
struct DatWindowMatch {
    std::int32_t size = 0;
    bool split = false;
    DatMatch match;
};
DatWindowMatch match_dats_in_window(const DatStore& store, const std::uint8_t* window,
                                    std::int32_t available);

// The entry the DATs have for the image of card-table row `row` (same size,
// and its SHA-1, or its CRC-32 where the entry has no SHA-1), vouched for by
// the DAT; for proposing a file name before the card is read whole.
std::optional<DatMatch> dat_entry_for_row(const DatStore& store, int row);

// One line on how the built-in list and a DAT disagree about an image, or
// empty when they do not: one calls it a good dump and the other names it
// but does not (a bad dump, or other checksums). `list_row` is the row the
// list's CRC-32 names (-1: none) and `list_good` whether its SHA-1 agrees.
std::string dat_list_disagreement(const std::optional<DatMatch>& dat, int list_row, bool list_good);
// The same as one sentence the window translates (text.h); an empty value
// when they agree.
Text dat_list_disagreement_text(const std::optional<DatMatch>& dat, int list_row, bool list_good);

// "NAME (VERSION): GAME [ROM], STATUS" for console lines and reports.
std::string dat_match_text(const DatMatch& match);
// The same, with the status words the window translates (text.h).
Text dat_match_words(const DatMatch& match);

// The file name a dump of the matched card gets: the DAT's ROM name (the
// game's when the entry has none) made safe by dat_rom_file_name
// (card_file_name.h); .sgx when the name has it or the DAT is a SuperGrafx
// one.
std::string dat_file_name(const DatMatch& match);

} // namespace quelpa
