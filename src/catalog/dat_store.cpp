// The user's kept DATs: the file dats.tsv, imports and removals.
#include "catalog/user_dats.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "catalog/dat_fields.h"
#include "catalog/user_file_lock.h"
#include "catalog/user_files.h"
#include "romtools/host_files.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

using namespace dat_fields;

// parse_dat_store compares the whole first line with this text, so changing it makes files already
// written Foreign unless the old text is still accepted, as kMagicFirst is.
constexpr char kMagic[] = "# Quelpa DATs 2";
// The first form: the game's name on every R line.
constexpr char kMagicFirst[] = "# Quelpa DATs 1";
constexpr char kFileName[] = "dats.tsv";

// False with `why` (and `error`, the English with the system's own words)
// when the file cannot be written.
bool write_store(const std::string& path, const std::vector<DatFile>& dats, std::string& error,
                 Text& why) {
    // The text is built and measured in full before the disk is touched, so a refusal for size
    // leaves the old file as it was.
    const std::string text = format_dat_store(dats);
    // Never more than is read back: a file too large would make every DAT
    // unusable.
    if (static_cast<std::int64_t>(text.size()) > kMaxDatStoreBytes) {
        why = Text("Dats",
                   QT_TRANSLATE_NOOP("Dats", "%1: the DATs would take %2 bytes, more than the %3 "
                                             "bytes the DATs file is read up to; nothing was "
                                             "changed (remove DATs you no longer need first)"),
                   {path, std::to_string(text.size()), std::to_string(kMaxDatStoreBytes)});
        error = english(why);
        return false;
    }
    std::error_code ec;
    // A failure here is not looked at: without the folder the write below fails too, and that
    // gives the reason.
    std::filesystem::create_directories(pathFromUtf8(path).parent_path(), ec);
    const HostFileResult w =
        writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (!w.ok) {
        why = Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1: cannot be written; nothing was changed"),
                   {path});
        error = path + ": " + w.error;
    }
    return w.ok;
}

} // namespace

// An empty path stands for no data folder; import_dat, remove_dat and load_dat_store each test for
// it before they touch the disk.
std::string dats_file_path() {
    return user_data_file(kFileName);
}

// A D line opens a DAT, a G line names the game of the R lines under it, and an R line adds a ROM
// to the last DAT. One bad line rejects the whole file. Both forms end up as the same DatStore, so
// the next write turns a file of the first form into the second.
DatStore parse_dat_store(const std::string& text) {
    DatStore store;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool first_form = false;
    bool in_game = false; // a G line since the last D line
    std::string game;
    // Drops the DATs read so far, so that no caller takes the part before the bad line for the
    // whole file. Lines count from 1, comments and blank ones included.
    auto damaged = [&store, &number] {
        store.state = DatStoreState::Damaged;
        store.bad_line = number;
        store.dats.clear();
        return store;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the CR of a CRLF ending, which would spoil the comparison with the magic
        // and the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kMagic && line != kMagicFirst) {
                store.state = DatStoreState::Foreign;
                return store;
            }
            first_form = line == kMagicFirst;
            store.state = DatStoreState::Ok;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = split_tabs(line);
        // Texts read as they are written (see clean_text), so that what is
        // read is written back the same.
        for (std::string& field : f)
            field = clean_text(field);
        // Version and description may be empty, but all 4 fields must be there. A D line that
        // fails this test falls through to the checks below and ends as damaged.
        if (f[0] == "D" && f.size() == 4 && !f[1].empty()) {
            store.dats.push_back(DatFile{f[1], f[2], f[3], {}});
            // The next R line needs a G line of its own, so a ROM cannot fall under the previous
            // DAT's game.
            in_game = false;
            continue;
        }
        // A G line before any D line ends as damaged, so in_game implies that there is a DAT.
        if (!first_form && f[0] == "G" && f.size() == 2 && !f[1].empty() &&
            !store.dats.empty()) {
            game = f[1];
            in_game = true;
            continue;
        }
        // The first form: R size crc32 md5 sha1 status game rom.
        if (first_form) {
            if (f[0] != "R" || f.size() != 8 || f[6].empty())
                return damaged();
            game = f[6];
            // Without the game the 8 fields become the 7 of the second form: the ROM's name moves
            // from f[7] to f[6], and the code below serves both.
            f.erase(f.begin() + 6);
        } else if (f[0] != "R" || f.size() != 7 || !in_game) {
            return damaged();
        }
        // Only the first form can get here without a DAT; dats.back() below needs one.
        if (store.dats.empty())
            return damaged();
        DatRom rom;
        std::uint32_t crc = 0;
        std::array<std::uint8_t, 16> md5{};
        std::array<std::uint8_t, 20> sha1{};
        // "-" means that the hash is absent. A ROM needs a CRC32 or a SHA-1: an MD5 alone makes
        // the file damaged. The status must be given and cannot be nodump, while the ROM's name
        // may be empty.
        if (!parse_rom_size(f[1], rom.size) || (f[2] != "-" && !parse_crc(f[2], crc)) ||
            (f[3] != "-" && !parse_hex_bytes(f[3], md5.data(), md5.size())) ||
            (f[4] != "-" && !parse_hex_bytes(f[4], sha1.data(), sha1.size())) ||
            (f[2] == "-" && f[4] == "-") || f[5].empty() || f[5] == "nodump")
            return damaged();
        // An absent hash stays unset, so it cannot be taken for a hash of zeros.
        if (f[2] != "-")
            rom.crc32 = crc;
        if (f[3] != "-")
            rom.md5 = md5;
        if (f[4] != "-")
            rom.sha1 = sha1;
        rom.status = f[5];
        rom.game = game;
        rom.rom = f[6];
        store.dats.back().roms.push_back(std::move(rom));
    }
    // A text without a single line never reached the magic test; bad_line is then 0. The magic
    // line alone is a good store with no DATs.
    if (number == 0)
        return damaged();
    store.build_index();
    return store;
}

std::string format_dat_store(const std::vector<DatFile>& dats) {
    std::string text = std::string(kMagic) +
                       "\n# D\tname\tversion\tdescription\n"
                       "# G\tgame\n"
                       "# R\tsize\tcrc32\tmd5\tsha1\tstatus\trom\n";
    for (const DatFile& d : dats) {
        text += "D\t" + clean_text(d.name) + "\t" + clean_text(d.version) + "\t" +
                clean_text(d.description) + "\n";
        // Starts at null for each DAT, so its first ROM always gets a G line, as the parser asks
        // after a D line.
        const std::string* game = nullptr; // of the last G line
        std::string name;
        for (const DatRom& r : d.roms) {
            // Comparing the raw names first spares cleaning the same one for every ROM of a game.
            // An empty game always goes in, because its G line comes from the ROM's own name:
            // a.bin and b.bin get "G a.bin" and "G b.bin".
            if (!game || r.game != *game || r.game.empty()) {
                std::string next = clean_text(r.game);
                if (next.empty())
                    next = clean_text(r.rom);
                // A G line with an empty name would make the file damaged when it is read back.
                if (next.empty())
                    next = "-";
                // Different raw names can be equal once cleaned; they then share one G line.
                if (!game || next != name)
                    text += "G\t" + next + "\n";
                name = std::move(next);
                game = &r.game;
            }
            // Room for 8 digits and the ending null. Leading zeros are kept: 0x1a2b is written as
            // 00001a2b.
            char crc[9] = "-";
            if (r.crc32)
                std::snprintf(crc, sizeof crc, "%08x", *r.crc32);
            text += "R\t";
            text += std::to_string(r.size);
            text += '\t';
            text += crc;
            text += '\t';
            text += r.md5 ? hex_bytes(r.md5->data(), 16) : "-";
            text += '\t';
            text += r.sha1 ? hex_bytes(r.sha1->data(), 20) : "-";
            text += '\t';
            text += clean_text(r.status);
            text += '\t';
            text += clean_text(r.rom);
            text += '\n';
        }
    }
    return text;
}

DatStore load_dat_store(const std::string& path) {
    DatStore store;
    if (path.empty())
        return store;
    std::error_code ec;
    // A missing file is no error: the store comes back as constructed, with no DATs.
    if (!std::filesystem::exists(pathFromUtf8(path), ec))
        return store;
    std::vector<char> bytes;
    Text why{std::string()};
    if (!read_bounded(
            path, bytes, why, kMaxDatStoreBytes,
            QT_TRANSLATE_NOOP("Dats", "is larger than the %1 bytes the DATs file is read up to"))) {
        // A file that is too large or cannot be read counts as Foreign, so that imports and
        // removals refuse to replace it.
        store.state = DatStoreState::Foreign;
        return store;
    }
    return parse_dat_store(std::string(bytes.begin(), bytes.end()));
}

DatStore load_user_dats() {
    return load_dat_store(dats_file_path());
}

DatImportResult import_dat(const std::string& from) {
    DatImportResult result;
    const std::string path = dats_file_path();
    if (path.empty()) {
        refuse(result, Text("Dats", QT_TRANSLATE_NOOP("Dats", "no data folder to keep DATs in")));
        return result;
    }
    std::error_code ec;
    // The error_code form does not throw; a folder gets the same answer as a missing file.
    if (!std::filesystem::is_regular_file(pathFromUtf8(from), ec)) {
        refuse(result, Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1: no such file"), {from}));
        return result;
    }
    DatReadResult read = read_dat_file(from);
    if (!read.ok) {
        refuse(result, read.reason);
        result.error = read.error; // the command line's, with the libraries' own words
        return result;
    }
    // Copied now, because read.dat is moved into the store further down.
    result.name = read.dat.name;
    result.version = read.dat.version;
    result.entries = static_cast<int>(read.dat.roms.size());
    result.nodump = read.nodump;
    result.unusable = read.unusable;
    if (read.dat.roms.empty()) {
        refuse(result, Text("Dats",
                            QT_TRANSLATE_NOOP("Dats", "%1: the DAT has no entry with a size up to "
                                                      "8 MiB and a CRC32 or SHA-1, so no card "
                                                      "could match it"),
                            {from}));
        return result;
    }
    // Read, changed and replaced under the lock, so that a change made
    // meanwhile by another program is kept.
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held()) {
        refuse(result, lock.reason());
        return result;
    }
    DatStore store = load_dat_store(path);
    if (store.not_used()) {
        refuse(result, Text("Dats",
                            QT_TRANSLATE_NOOP("Dats", "%1: the DATs file is damaged or not ours; "
                                                      "remove it first"),
                            {path}));
        return result;
    }
    // The name alone tells DATs apart: another version under the same name takes the old one's
    // place in the list.
    auto same = std::find_if(store.dats.begin(), store.dats.end(),
                             [&](const DatFile& d) { return d.name == read.dat.name; });
    // Worked out before push_back, which may invalidate `same`.
    result.replaced = same != store.dats.end();
    if (result.replaced)
        *same = std::move(read.dat);
    else
        store.dats.push_back(std::move(read.dat));
    if (!write_store(path, store.dats, result.error, result.reason))
        return result;
    result.ok = true;
    return result;
}

bool remove_dat(const std::string& name, std::string& error, Text* reason) {
    Text why{std::string()};
    // The English is made first, since the text may then be moved away.
    const auto refused = [&](Text text) {
        error = english(text);
        if (reason)
            *reason = std::move(text);
        return false;
    };
    const Text no_such("Dats", QT_TRANSLATE_NOOP("Dats", "no imported DAT is called \"%1\""),
                       {name});
    const std::string path = dats_file_path();
    // With no file to look in, the answer is the same as for an unknown name.
    if (path.empty())
        return refused(no_such);
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held())
        return refused(lock.reason());
    DatStore store = load_dat_store(path);
    if (store.not_used())
        return refused(Text("Dats",
                            QT_TRANSLATE_NOOP("Dats", "%1: the DATs file is damaged or not ours; "
                                                      "remove the file itself"),
                            {path}));
    const auto before = store.dats.size();
    store.dats.erase(std::remove_if(store.dats.begin(), store.dats.end(),
                                    [&](const DatFile& d) { return d.name == name; }),
                     store.dats.end());
    // An unchanged size means that no name matched, and the file is not rewritten.
    if (store.dats.size() == before)
        return refused(no_such);
    // A failure here does not go through `refused`, which would overwrite the system's own words
    // that write_store put in `error`.
    if (write_store(path, store.dats, error, why))
        return true;
    if (reason)
        *reason = std::move(why);
    return false;
}

} // namespace quelpa
