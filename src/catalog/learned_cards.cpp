/*
 * Turns learned-cards text into a checked table and back, and changes the user's file by reading
 * it whole, editing the rows in memory and replacing it. Text is read by parse_learned, which
 * resolves each row to a card-table index and removes clashing keys, so the code after it can
 * count on one row for a key. learn_card and import_learned load the user's file only after taking
 * its lock and keep the lock through the write, while export_learned only reads it. A damaged or
 * foreign user file stops all three before anything is written.
 */
#include "catalog/learned_cards.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "catalog/card_database.h"
#include "catalog/user_file_lock.h"
#include "catalog/user_files.h"
#include "romtools/host_files.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

// format_learned writes this line and parse_learned compares it exactly, so after a change here
// existing files would read as Foreign.
constexpr char kMagic[] = "# Quelpa learned cards 2";
// The first format: rows without the SHA-1, learned without checking it.
constexpr char kMagicUnproven[] = "# Quelpa learned cards 1";
constexpr char kFileName[] = "learned-cards.tsv";
// Far more than every card of the list; a bigger file is not ours.
constexpr std::int64_t kMaxFileSize = 1 << 20;

// Takes exactly eight digits in either case. Each shifts the value left by four bits, so 32 bits
// are filled and none is lost: "0000001f" gives 0x1f. On failure `value` may hold the digits read
// so far.
bool parse_hex32(const std::string& text, std::uint32_t& value) {
    if (text.size() != 8)
        return false;
    value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
}

// The limit of eight digits keeps the sum inside an int32, the largest being 99999999. Signs and
// spaces are refused, leading zeros are taken.
bool parse_size(const std::string& text, std::int32_t& value) {
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parse_sha1(const std::string& text, std::array<std::uint8_t, 20>& value) {
    return parse_hex_bytes(text, value.data(), value.size());
}

// Pads with zeros because parse_hex32 refuses any length but eight: 0x1f becomes "0000001f". The
// ninth byte of the buffer holds the terminator.
std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Drops every row whose key another row holds for a different card, counting
// them; of rows equal in key and card one is kept.
int drop_shared_keys(std::vector<LearnedRow>& rows) {
    std::vector<LearnedRow> kept;
    int dropped = 0;
    for (const LearnedRow& r : rows) {
        // Compared with the full input and not with `kept`, so that every row of a clash goes,
        // whichever came first: one key given for card rows 3, 3 and 7 drops all three and counts
        // three.
        const bool clash = std::any_of(rows.begin(), rows.end(), [&](const LearnedRow& o) {
            return o.first_crc32 == r.first_crc32 && o.row != r.row;
        });
        // A twin is left out without being counted: the same key and card given twice leaves one
        // row and a count of zero.
        const bool twin = std::any_of(kept.begin(), kept.end(), [&](const LearnedRow& o) {
            return o.first_crc32 == r.first_crc32;
        });
        if (clash)
            ++dropped;
        else if (!twin)
            kept.push_back(r);
    }
    rows = std::move(kept);
    return dropped;
}

bool write_rows(const std::string& path, const std::vector<LearnedRow>& rows, std::string& error) {
    // `ec` keeps create_directories from throwing on a file system error; a folder that could not
    // be made shows up as a failed write below.
    std::error_code ec;
    std::filesystem::create_directories(pathFromUtf8(path).parent_path(), ec);
    const std::string text = format_learned(rows);
    const HostFileResult w =
        writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (!w.ok)
        error = w.error;
    return w.ok;
}

} // namespace

// A table that is not Ok answers -1 for every key, whatever rows it holds. The first match is
// enough, since parse_learned leaves one row for a key.
int LearnedTable::find(std::uint32_t first_crc32) const {
    if (state != LearnedState::Ok)
        return -1;
    for (const LearnedRow& r : rows)
        if (r.first_crc32 == first_crc32)
            return r.row;
    return -1;
}

std::string learned_file_path() {
    return user_data_file(kFileName);
}

// The first malformed line gives up the whole table, while a well-formed row that names no listed
// card is only counted. Shared keys are removed last, because a clash can be seen only once all
// rows are resolved to cards.
LearnedTable parse_learned(const std::string& text) {
    LearnedTable table;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool proven = true;
    while (std::getline(in, line)) {
        ++number;
        // Takes off the carriage return of a file saved with CRLF line ends; with it the first
        // line would not equal kMagic and the file would be Foreign.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kMagic && line != kMagicUnproven) {
                table.state = LearnedState::Foreign;
                return table;
            }
            proven = line == kMagic;
            table.state = LearnedState::Ok;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = split_tabs(line);
        LearnedRow row;
        std::int32_t size = 0;
        std::uint32_t crc = 0;
        std::array<std::uint8_t, 20> sha{};
        // The field count is tested first because the parsers index `f`. The title is not needed,
        // so a row without one is still whole. Rows of the first format are checked for their form
        // too, so a bad one damages the file although none of them is used.
        if (f.size() < (proven ? 4u : 3u) || !parse_hex32(f[0], row.first_crc32) ||
            !parse_size(f[1], size) || !parse_hex32(f[2], crc) ||
            (proven && !parse_sha1(f[3], sha))) {
            table.state = LearnedState::Damaged;
            table.bad_line = number;
            table.rows.clear();
            return table;
        }
        if (!proven) {
            ++table.unproven;
            continue;
        }
        row.row = find_card_by_image(size, crc);
        // The -1 of an unknown card must be caught before card_sha1 is asked for that row.
        if (row.row < 0 || sha != card_sha1(row.row))
            ++table.skipped;
        else
            table.rows.push_back(row);
    }
    // An empty file is one cut short.
    if (number == 0)
        table.state = LearnedState::Damaged;
    table.skipped += drop_shared_keys(table.rows);
    return table;
}

// Size, checksums and title are taken from the card table, so a LearnedRow needs only its key and
// index. The index is not checked here: each row must already name a card.
std::string format_learned(const std::vector<LearnedRow>& rows) {
    std::string text = std::string(kMagic) + "\n# first-8k-crc32\tsize\tcrc32\tsha1\ttitle\n";
    for (const LearnedRow& r : rows) {
        const CardRecord card = card_record(r.row);
        text += hex32(r.first_crc32) + "\t" + std::to_string(card.size) + "\t" +
                hex32(card.image_crc32) + "\t" + hex_bytes(card.sha1.data(), card.sha1.size()) + "\t" + card.title + "\n";
    }
    return text;
}

// An empty path and a file that is not there leave the state Missing, which callers may write
// over; a file too large or not readable becomes Foreign, which they leave alone.
LearnedTable load_learned(const std::string& path) {
    LearnedTable table;
    if (path.empty())
        return table;
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(path), ec))
        return table;
    // As long as the file says, one byte more to see it grew (another
    // program replaced it meanwhile: then once more); never more than a
    // learned-cards file can be.
    std::string text;
    // Reads at most twice; the third pass gives up as Foreign. For a length of 100, `room` is 101:
    // a count of 100 means the end was reached, 101 that the file grew and its length must be
    // asked again.
    for (int attempt = 0;; ++attempt) {
        const std::uintmax_t length = std::filesystem::file_size(pathFromUtf8(path), ec);
        if (ec || length > static_cast<std::uintmax_t>(kMaxFileSize) || attempt == 2) {
            table.state = LearnedState::Foreign;
            return table;
        }
        const auto room = static_cast<std::int64_t>(length) + 1;
        // `room` is at least 1, so &text[0] is valid for an empty file too, which parse_learned
        // then calls Damaged.
        text.assign(static_cast<std::size_t>(room), '\0');
        const HostFileResult r =
            readHostFile(path, reinterpret_cast<std::uint8_t*>(&text[0]), room);
        if (!r.ok) {
            table.state = LearnedState::Foreign;
            return table;
        }
        if (r.count < room) {
            text.resize(static_cast<std::size_t>(r.count));
            break;
        }
    }
    return parse_learned(text);
}

// The answer is a string literal, so there is nothing to free. The same key for the same card is
// no conflict; callers ask find first to recognise that case.
const char* learned_conflict(const LearnedTable& table, const LearnedRow& candidate) {
    if (candidate.row < 0 || candidate.row >= kCardCount)
        return "names no card of the list";
    for (const LearnedRow& r : table.rows)
        if (r.first_crc32 == candidate.first_crc32 && r.row != candidate.row)
            return "these first 8 KiB were learned for another card";
    return nullptr;
}

LearnOutcome learn_card(std::uint32_t first_crc32, int row,
                        const std::array<std::uint8_t, 20>& sha1) {
    if (row < 0 || row >= kCardCount || sha1 != card_sha1(row))
        return LearnOutcome::Unproven;
    const std::string path = learned_file_path();
    if (path.empty())
        return LearnOutcome::NotKept;
    // Read, changed and replaced under the lock, so that a card another
    // program learns meanwhile is kept.
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held())
        return LearnOutcome::NotKept;
    LearnedTable table = load_learned(path);
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign)
        return LearnOutcome::NotKept;
    const LearnedRow candidate{first_crc32, row};
    // Without this test a known card would be added a second time, since learned_conflict lets an
    // equal row through.
    if (table.find(first_crc32) == row)
        return LearnOutcome::AlreadyKnown;
    std::string error;
    if (learned_conflict(table, candidate)) {
        // Two cards begin alike: the first block cannot tell them apart.
        table.rows.erase(
            std::remove_if(table.rows.begin(), table.rows.end(),
                           [&](const LearnedRow& r) { return r.first_crc32 == first_crc32; }),
            table.rows.end());
        write_rows(path, table.rows, error);
        return LearnOutcome::Refused;
    }
    table.rows.push_back(candidate);
    return write_rows(path, table.rows, error) ? LearnOutcome::Added : LearnOutcome::NotKept;
}

ImportResult import_learned(const std::string& from) {
    ImportResult result;
    const std::string path = learned_file_path();
    if (path.empty()) {
        result.error = "no data folder to keep learned cards in";
        return result;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(from), ec)) {
        result.error = from + ": no such file";
        return result;
    }
    // Read before the lock is taken, so an unusable file is refused without waiting for the lock.
    const LearnedTable incoming = load_learned(from);
    if (incoming.state != LearnedState::Ok) {
        result.error = from + (incoming.state == LearnedState::Damaged
                                   ? ": damaged at line " + std::to_string(incoming.bad_line)
                                   : ": not a learned-cards file");
        return result;
    }
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held()) {
        result.error = lock.error();
        return result;
    }
    LearnedTable table = load_learned(path);
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign) {
        result.error = path + ": the learned-cards file is damaged; remove it first";
        return result;
    }
    // A missing file is a valid start for an import, but find answers -1 until the state is Ok.
    table.state = LearnedState::Ok;
    // Rows the parser skipped count as refused: two of them and one conflict below make three.
    result.refused = incoming.skipped;
    result.unproven = incoming.unproven;
    bool changed = false;
    // parse_learned left each incoming key once, so a key erased in this loop cannot be added back
    // by a later row.
    for (const LearnedRow& r : incoming.rows) {
        if (table.find(r.first_crc32) == r.row) {
            ++result.already;
        } else if (learned_conflict(table, r)) {
            // Two cards begin alike: neither may be named from the table.
            ++result.refused;
            table.rows.erase(std::remove_if(table.rows.begin(), table.rows.end(),
                                            [&](const LearnedRow& o) {
                                                return o.first_crc32 == r.first_crc32;
                                            }),
                             table.rows.end());
            changed = true;
        } else {
            table.rows.push_back(r);
            ++result.added;
            changed = true;
        }
    }
    // With nothing changed the file is not rewritten and the import still succeeds. After a failed
    // write the counts stay filled in, so `ok` has to be looked at first.
    if (changed && !write_rows(path, table.rows, result.error)) {
        result.error = path + ": " + result.error;
        return result;
    }
    result.ok = true;
    return result;
}

// A missing file is no error here: the export then holds only the two header lines.
bool export_learned(const std::string& to, std::string& error) {
    const LearnedTable table = load_learned(learned_file_path());
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign) {
        error = learned_file_path() + ": the learned-cards file is damaged";
        return false;
    }
    const std::string text = format_learned(table.rows);
    const HostFileResult w =
        writeHostFileAtomic(to, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (!w.ok)
        error = to + ": " + w.error;
    return w.ok;
}

} // namespace quelpa
