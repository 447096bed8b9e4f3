#pragma once
// Learned checksums: cards the program recognised by their whole contents,
// remembered by the CRC-32 of their first 8 KiB (what the quick part of Info
// reads), so the next Info names them without reading the whole card. Not
// the first 512 bytes the built-in table uses: different cards share those
// (rows 21 and 22 of the table do), and a learned name must never be wrong.
// Kept per user in a small text file in the platform's data folder
// (learned-cards.tsv), changed only under the lock of user_file_lock.h:
//
//   # Quelpa learned cards 2
//   # first-8k-crc32  size  crc32  sha1  title
//   8f3a61c2	524288	0c9a1d4e	<40 hex digits>	Gunhed
//
// Lines starting with '#' after the first are comments. A row is the CRC-32
// of the first 8 KiB as the card gives them (so a TurboGrafx-16 card has its
// own), then the size in bytes, the whole-image CRC-32 and the whole-image
// SHA-1 of a card of the built-in list, which together name exactly one list
// row; the title is for people and is not read back. CRCs are 8 hex digits,
// the SHA-1 40, fields are separated by one tab. The file is replaced as a
// whole (a new file renamed over the old), so it is never half written.
//
// A learned name is a proven name: a card is learned only from a whole read
// whose CRC-32 and SHA-1 both match the list, and a row names a card only
// when its SHA-1 is the list row's. Files of the first format
// ("# Quelpa learned cards 1", rows without a SHA-1) are still read, but
// their rows were learned without the SHA-1 check: they never name a card
// and are not carried into the file when it is next written. Rows naming no
// list row are never used, and neither are rows that share their first-8 KiB
// CRC with a row naming another card: the first 8 KiB cannot tell those
// cards apart, so both are dropped (in a file, on import and when learning).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quelpa {

struct LearnedRow {
    std::uint32_t first_crc32 = 0;
    int row = -1; // the card-table row
};

enum class LearnedState {
    Missing, // no file (or no data folder): an empty table
    Ok,
    Damaged, // a line that does not read as a row: the file is not used
    Foreign, // not a learned-cards file at all: not used
};

struct LearnedTable {
    LearnedState state = LearnedState::Missing;
    std::vector<LearnedRow> rows;
    int skipped = 0;  // well-formed rows that name no card of the list (or
                      // not with the list's SHA-1), or share their key
                      // with a row naming another card
    int unproven = 0; // rows of the first format, without a SHA-1: not used
    int bad_line = 0; // the first line that made the file damaged (1-based)

    // The row learned for this CRC of the first 8 KiB, or -1.
    int find(std::uint32_t first_crc32) const;
};

// The user's file: the platform's data folder and "learned-cards.tsv"; empty
// when the platform has no data folder.
std::string learned_file_path();

LearnedTable parse_learned(const std::string& text);
std::string format_learned(const std::vector<LearnedRow>& rows);
// Reads `path` (a missing file is an empty table).
LearnedTable load_learned(const std::string& path);

// Why `candidate` may not join `table`, or nullptr when it may: the row must
// be a list row, and the table must not have learned that CRC for another
// card.
const char* learned_conflict(const LearnedTable& table, const LearnedRow& candidate);

enum class LearnOutcome { Added, AlreadyKnown, Refused, Unproven, NotKept };

// Adds a card recognised by its contents to the user's file (written
// atomically). `sha1` is the SHA-1 of the whole image read, in the PC Engine
// form: Unproven, and nothing learned, unless it is the list row's. NotKept
// when there is no data folder, the file is damaged or foreign (it is left
// alone), it cannot be written, or another program holds its lock (see
// user_file_lock.h) longer than the wait for it. Two cards with the same first 8 KiB: the
// row learned for the first is dropped and the outcome is Refused, so
// neither is named from the table.
LearnOutcome learn_card(std::uint32_t first_crc32, int row,
                        const std::array<std::uint8_t, 20>& sha1);

struct ImportResult {
    bool ok = false;   // the rows were read and the user's file written
    std::string error; // why not
    int added = 0;
    int already = 0; // rows the file held already
    int refused = 0; // rows that contradict the list or the learned table
    int unproven = 0; // rows without a SHA-1 (first format): not taken
};

// Merges the learned rows of `path` into the user's file. A row whose first
// 8 KiB CRC the user's file has learned for another card is refused and
// drops that row too.
ImportResult import_learned(const std::string& path);

// Writes the user's learned rows to `path`; false with `error` on failure.
bool export_learned(const std::string& path, std::string& error);

} // namespace quelpa
