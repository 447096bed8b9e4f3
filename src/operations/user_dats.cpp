/*
 * Keeps the user's imported DATs (lists of games with their checksums) in one tab-separated file
 * and names card images by them. An import reads the whole file, unpacks it when it is a .zip,
 * runs it through expat into a DatFile, and then merges that into the stored DATs under a file
 * lock. Matching goes through an index sorted by size and CRC-32, built when the store is parsed
 * and built anew when it no longer fits the DATs. Texts pass clean_text both when read and when
 * written, so no field can hold a tab or a line break.
 */
#include "user_dats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <expat.h>
#include <gcrypt.h>
#include <zip.h>

#include "device/card_database.h"
#include "device/identify.h"
#include "operations/card_file_name.h"
#include "operations/host_files.h"
#include "operations/user_file_lock.h"
#include "operations/user_files.h"
#include "romtools/transforms.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

// The form format_dat_store writes. parse_dat_store reads both forms, so a file in the first one
// turns into this one at the next import or removal.
constexpr char kMagic[] = "# Quelpa DATs 2";
// The first form: the game's name on every R line.
constexpr char kMagicFirst[] = "# Quelpa DATs 1";
constexpr char kFileName[] = "dats.tsv";
// Names and texts longer than this are cut: no game needs more.
constexpr std::size_t kMaxText = 400;
// Entries of one DAT kept at most; a DAT of every HuCard has a few thousand.
constexpr std::size_t kMaxEntries = 200000;

// The first byte of the text is the most significant one: "12345678" gives 0x12345678 on any host.
// `value` is left alone when the text does not parse.
bool parse_crc(const std::string& text, std::uint32_t& value) {
    std::array<std::uint8_t, 4> b{};
    if (!parse_hex_bytes(text, b.data(), b.size()))
        return false;
    value = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
            static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    return true;
}

// A size in bytes, decimal or "0x" hex, from 1 to the largest card image.
bool parse_rom_size(const std::string& text, std::int32_t& value) {
    std::int64_t v = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t from = hex ? 2 : 0;
    // Ten digits at most keep v below 16^10 = 2^40, so the sum cannot overflow 64 bits. "0x60000"
    // has five digits after the prefix and gives 393216; a bare "0x" is too short to count as hex
    // and fails at its x.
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
    if (v <= 0 || v > kMaxDatRomBytes)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// A text from outside, fit for one field of a tab-separated line and for a
// console: control characters become spaces, the ends are trimmed, and a
// text too long is cut at a character boundary (a file name before its
// extension, which it keeps: a dump may be named after it).
std::string clean_text(const std::string& in, bool file_name = false) {
    // Most texts are clean already (every text read back from the kept file).
    const auto is_clean = [](const std::string& t) {
        if (t.empty())
            return true;
        if (t.size() > kMaxText || t.front() == ' ' || t.back() == ' ')
            return false;
        // Read as unsigned: where char is signed, the bytes of a UTF-8 letter would be negative
        // and pass for control characters.
        const auto* p = reinterpret_cast<const unsigned char*>(t.data());
        for (std::size_t i = 0, n = t.size(); i < n; ++i)
            if (p[i] < 0x20 || p[i] == 0x7F)
                return false;
        return true;
    };
    if (is_clean(in))
        return in;
    std::string out;
    for (char c : in) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    // The second pass is for a cut that leaves a space at the end. With 500 bytes and a space as
    // the 400th, the first pass cuts to 400 and the second trims to 399.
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
            // out[cut] is the first byte dropped. If it continues a UTF-8 character, the cut moves
            // back to that character's first byte: a two-byte letter at 399 and 400 gives a cut at
            // 399, and the letter goes as a whole.
            while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
                --cut;
            out.resize(cut);
        }
    }
    return out;
}

// --- The XML -------------------------------------------------------------------

struct XmlState {
    // Kept here so that a handler can stop the parse; parse_dat_xml creates and frees it.
    XML_Parser parser = nullptr;
    DatReadResult* result = nullptr;
    std::vector<std::string> path; // element names from the root
    std::string text;              // character data of a header field
    std::string game;              // the game being read
    std::string error;             // set when the parser was stopped
    // Separates a damaged DAT from a file that is no DAT at all in the error text.
    bool root_seen = false;

    void stop(const std::string& why) {
        // The first reason stays. Expat may still call some handlers after XML_StopParser, and a
        // later stop must not hide the real cause. XML_FALSE makes the stop final, so the parse
        // cannot be resumed.
        if (error.empty())
            error = why;
        XML_StopParser(parser, XML_FALSE);
    }
};

const char* attribute(const XML_Char** attrs, const char* name) {
    // Expat passes names and values in turn, ended by a null pointer, hence the step of two. The
    // value returned belongs to expat and lasts only as long as the handler's call.
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}

void read_rom(XmlState& s, const XML_Char** attrs) {
    DatReadResult& r = *s.result;
    const char* status = attribute(attrs, "status");
    DatRom rom;
    rom.game = s.game;
    const char* name = attribute(attrs, "name");
    rom.rom = clean_text(name ? name : "", true);
    if (status && *status)
        rom.status = clean_text(status);
    // Tested before the size and the checksums: an entry for a card nobody dumped may have none,
    // and would otherwise be counted as unusable.
    if (rom.status == "nodump") {
        ++r.nodump;
        return;
    }
    const char* size = attribute(attrs, "size");
    // Turns false at the first value that does not parse, and the later attributes are then
    // skipped. A missing checksum is no failure, but a malformed one drops the whole entry, even
    // when another checksum in it is fine.
    bool usable = size && parse_rom_size(size, rom.size);
    if (const char* crc = attribute(attrs, "crc"); crc && usable) {
        std::uint32_t v = 0;
        usable = parse_crc(crc, v);
        rom.crc32 = v;
    }
    if (const char* md5 = attribute(attrs, "md5"); md5 && usable) {
        std::array<std::uint8_t, 16> v{};
        usable = parse_hex_bytes(md5, v.data(), v.size());
        rom.md5 = v;
    }
    if (const char* sha1 = attribute(attrs, "sha1"); sha1 && usable) {
        std::array<std::uint8_t, 20> v{};
        usable = parse_hex_bytes(sha1, v.data(), v.size());
        rom.sha1 = v;
    }
    // Matching starts from the CRC-32 or the SHA-1; an MD5 alone is not kept.
    if (!usable || (!rom.crc32 && !rom.sha1)) {
        ++r.unusable;
        return;
    }
    // An entry outside a named game goes under its file name.
    if (rom.game.empty())
        rom.game = rom.rom;
    // Too many entries fail the DAT as a whole instead of cutting it short: once an error is set,
    // parse_dat_xml throws away what was read.
    if (r.dat.roms.size() >= kMaxEntries)
        s.stop("holds more than " + std::to_string(kMaxEntries) + " entries");
    else
        r.dat.roms.push_back(std::move(rom));
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto& s = *static_cast<XmlState*>(data);
    // The path is empty only at the root element, so this test decides once whether the document
    // is a DAT at all.
    if (s.path.empty()) {
        if (std::strcmp(name, "datafile") != 0) {
            s.stop(std::string("not a DAT: its first element is <") + clean_text(name) +
                   ">, not <datafile>");
            return;
        }
        s.root_seen = true;
    }
    s.path.emplace_back(name);
    // Cleared at each start and end tag, so a header field holds only the text since the last tag.
    s.text.clear();
    const std::size_t depth = s.path.size();
    // Depth counts from the root: datafile is 1, game or machine 2, rom 3. A game without a name
    // sets s.game to empty, so its entries do not take the name of the game before it.
    if (depth == 2 && (s.path[1] == "game" || s.path[1] == "machine")) {
        const char* game = attribute(attrs, "name");
        s.game = clean_text(game ? game : "");
    } else if (depth == 3 && s.path[2] == "rom" &&
               (s.path[1] == "game" || s.path[1] == "machine")) {
        read_rom(s, attrs);
    }
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& s = *static_cast<XmlState*>(data);
    // Header fields are taken at the closing tag because expat may deliver one text in several
    // pieces, which on_text joins.
    if (s.path.size() == 3 && s.path[1] == "header") {
        DatFile& dat = s.result->dat;
        const std::string& field = s.path[2];
        if (field == "name")
            dat.name = clean_text(s.text);
        else if (field == "version")
            dat.version = clean_text(s.text);
        else if (field == "description")
            dat.description = clean_text(s.text);
    }
    s.text.clear();
    // An end tag may still be reported after on_start refused the root without adding it, so the
    // path can be empty here.
    if (!s.path.empty())
        s.path.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<XmlState*>(data);
    // The limit is tested before a piece is added, so the text can pass 1600 bytes by at most one
    // piece. clean_text cuts it to kMaxText later.
    if (s.path.size() == 3 && s.path[1] == "header" && s.text.size() < 4 * kMaxText)
        s.text.append(text, static_cast<std::size_t>(length));
}

// A DAT declares no entities: refusing every declaration keeps entity
// expansion (and its blow-ups) out of the reading.
void XMLCALL on_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    static_cast<XmlState*>(data)->stop("declares XML entities, which a DAT has no use for");
}

bool starts_with(const char* data, std::size_t size, const char* prefix) {
    // The length is compared first, so `data` needs no terminating zero and may be shorter than
    // the prefix.
    const std::size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// --- The .zip ------------------------------------------------------------------

bool ends_with_nocase(const std::string& s, const char* suffix) {
    // Only `s` is lowered, so `suffix` has to be given in lower case.
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The DAT inside a .zip held in memory, into `out`; empty on success,
// otherwise why not.
std::string unzip_dat(const std::vector<char>& zipped, std::vector<char>& out,
                      std::string& member) {
    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the third argument libzip does not take over the buffer: it reads straight from
    // `zipped`, which has to stay unchanged until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return "cannot be read as a .zip";
    }
    // Once this succeeds the archive owns the source and releases it. Only when it fails is the
    // source still ours to free, which is why zip_source_free stands in that branch alone.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // Built before zip_error_fini, since the text zip_error_strerror returns belongs to
        // `error`.
        std::string why = std::string("is not a usable .zip (") + zip_error_strerror(&error) + ")";
        zip_source_free(source);
        zip_error_fini(&error);
        return why;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<zip_uint64_t> dats, files;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // A name ending in a slash is a folder, which holds no data.
        if (!name || (*name && name[std::strlen(name) - 1] == '/'))
            continue;
        files.push_back(static_cast<zip_uint64_t>(i));
        if (ends_with_nocase(name, ".dat") || ends_with_nocase(name, ".xml"))
            dats.push_back(static_cast<zip_uint64_t>(i));
    }
    std::string why;
    // Files named .dat or .xml win over the others; without any, a single file is taken whatever
    // its name. So list.dat beside readme.txt is read, list.txt alone is read too, and two .txt
    // files are refused.
    const std::vector<zip_uint64_t>& pick = dats.empty() ? files : dats;
    if (pick.size() != 1) {
        why = pick.empty() ? "is a .zip with no file in it"
                           : "is a .zip with " + std::to_string(pick.size()) +
                                 " DATs in it; unpack the one to import";
    } else {
        member = clean_text(zip_get_name(archive, pick[0], 0));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t* file = nullptr;
        // The chain ends at the first failure. The member is opened only when its claimed size is
        // known and within kMaxDatBytes, because the buffer below is allocated from that size.
        if (zip_stat_index(archive, pick[0], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            why = "is a .zip whose DAT cannot be read";
        else if (st.size > static_cast<zip_uint64_t>(kMaxDatBytes))
            why = "holds a DAT of " + std::to_string(st.size) + " bytes, more than the " +
                  std::to_string(kMaxDatBytes) + " a DAT is read up to";
        else if (!(file = zip_fopen_index(archive, pick[0], 0)))
            why = "is a .zip whose DAT cannot be unpacked (" +
                  std::string(zip_strerror(archive)) + ")";
        if (file) {
            // The size the .zip claims is checked as it is read: one byte
            // more than it said is refused as well.
            out.assign(static_cast<std::size_t>(st.size) + 1, '\0');
            std::size_t got = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
                if (n < 0) {
                    why = "is a .zip whose DAT is damaged (" +
                          std::string(zip_file_strerror(file)) + ")";
                    break;
                }
                if (n == 0)
                    break;
                got += static_cast<std::size_t>(n);
                // For a claimed size of 1000 the buffer has 1001 bytes: an honest member stops at
                // 1000 and the next read returns 0, while one that fills the last byte is longer
                // than it said.
                if (got == out.size()) {
                    why = "is a .zip whose DAT is larger than it says";
                    break;
                }
            }
            out.resize(got);
            zip_fclose(file);
        }
    }
    // Closes the archive without writing and frees it with its source. Each path after a
    // successful open comes through here.
    zip_discard(archive);
    return why;
}

bool contains_nocase(const std::string& text, const char* word) {
    // As in ends_with_nocase, only the text is lowered: `word` has to be in lower case.
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

std::string base_name(const std::string& path) {
    // Both kinds of slash separate folders. "lists/Cards.dat" gives "Cards", and a dot at the very
    // start is no extension, so ".dat" stays as it is. The result serves as the DAT's name when
    // its header has none.
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// --- The user's file -----------------------------------------------------------

bool write_store(const std::string& path, const std::vector<DatFile>& dats, std::string& error) {
    const std::string text = format_dat_store(dats);
    // Never more than is read back: a file too large would make every DAT
    // unusable.
    if (static_cast<std::int64_t>(text.size()) > kMaxDatStoreBytes) {
        error = path + ": the DATs would take " + std::to_string(text.size()) +
                " bytes, more than the " + std::to_string(kMaxDatStoreBytes) +
                " bytes the DATs file is read up to; nothing was changed (remove DATs you "
                "no longer need first)";
        return false;
    }
    std::error_code ec;
    // A failure here is not reported by itself: without the folder the write below fails and gives
    // the reason.
    std::filesystem::create_directories(pathFromUtf8(path).parent_path(), ec);
    const HostFileResult w =
        writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (!w.ok)
        error = path + ": " + w.error;
    return w.ok;
}

// Reads a whole file of at most `limit` bytes; false when it is larger or
// cannot be read (`why`). The buffer is as large as the file says, one byte
// more to see it grew meanwhile (then it is read again, once).
bool read_bounded(const std::string& path, std::vector<char>& bytes, std::string& why,
                  std::int64_t limit, const char* what) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        const std::uintmax_t length = std::filesystem::file_size(pathFromUtf8(path), ec);
        if (!ec && length > static_cast<std::uintmax_t>(limit)) {
            why = "is larger than the " + std::to_string(limit) + " bytes " + what +
                  " is read up to";
            return false;
        }
        // A file whose size is not known (not a regular file) is refused by
        // the read itself.
        const std::int64_t room = ec ? 1 : static_cast<std::int64_t>(length) + 1;
        bytes.assign(static_cast<std::size_t>(room), '\0');
        const HostFileResult r =
            readHostFile(path, reinterpret_cast<std::uint8_t*>(bytes.data()), room);
        if (!r.ok) {
            why = r.error;
            return false;
        }
        // For a length of 100, room is 101: a count of 100 shows that the end was reached, while
        // 101 means the file grew, and the loop measures it again.
        if (r.count < room) {
            bytes.resize(static_cast<std::size_t>(r.count));
            return true;
        }
    }
    why = "changed while it was read";
    return false;
}

// --- Matching ------------------------------------------------------------------

// The checksums of one byte form of an image, computed when first asked.
class ImageSums {
  public:
    // Keeps the pointer and not the bytes, so the image has to outlive this object and stay
    // unchanged.
    ImageSums(const std::uint8_t* image, std::int32_t size, bool reversed)
        : image_(image), size_(size), reversed_(reversed) {}
    std::uint32_t crc() {
        fill_crc();
        return crc_;
    }
    // The CRC-32 of these bytes, already known.
    void preset_crc(std::uint32_t crc) {
        // Has to be the CRC-32 of the form this object stands for, since crc() then returns it
        // without looking at the bytes.
        crc_ = crc;
        have_crc_ = true;
    }
    const Digests& digests() {
        if (!have_digests_) {
            const std::uint8_t* data = bytes();
            // The qualifier is needed because the member function of the same name hides the free
            // one. Its result brings the CRC-32 along, which saves a later crc() its own pass.
            d_ = quelpa::digests(data, static_cast<std::size_t>(size_));
            crc_ = d_.crc32;
            have_crc_ = have_digests_ = true;
        }
        return d_;
    }

  private:
    const std::uint8_t* bytes() {
        if (!reversed_)
            return image_;
        // An empty copy means that it was not made yet. The bits are reversed in the copy, so the
        // caller's image is never changed, and a form nobody asks about costs no memory.
        if (copy_.empty()) {
            copy_.assign(image_, image_ + size_);
            reverseBits(copy_.data(), size_);
        }
        return copy_.data();
    }
    void fill_crc() {
        if (!have_crc_) {
            crc_ = crc32(static_cast<std::size_t>(size_), bytes());
            have_crc_ = true;
        }
    }
    const std::uint8_t* image_;
    std::int32_t size_;
    bool reversed_;
    std::vector<std::uint8_t> copy_;
    bool have_crc_ = false, have_digests_ = false;
    std::uint32_t crc_ = 0;
    Digests d_;
};

// How well a match names an image: higher is better.
int rank(const DatMatch& m) {
    // The weights are separate bits, so each criterion outweighs all those after it. A match that
    // is not good but agrees in its hashes and is not reversed gets 2 + 1 = 3, still below the 4
    // of a good match with neither.
    return (m.good() ? 4 : 0) + (m.hashes_agree ? 2 : 0) + (m.reversed ? 0 : 1);
}

} // namespace

// One entry: where it is in the store, and what it is looked up by.
struct DatRef {
    // `dat` and `rom` are positions in the store's vectors, so a ref is valid only for the DATs
    // the index was built from, in their order at that time.
    std::int32_t size;
    std::uint32_t crc; // 0 for an entry without a CRC-32
    std::uint32_t dat;
    std::uint32_t rom;
};

struct DatIndex {
    std::vector<DatRef> by_crc;    // entries with a CRC-32, by size, CRC, dat, rom
    std::vector<DatRef> sha1_only; // the others (they have a SHA-1), by size, dat, rom
    std::vector<std::int32_t> sizes; // distinct, smallest first
    std::vector<std::size_t> shape;  // entries per DAT, to tell the store is unchanged
};

namespace {

bool ref_before(const DatRef& a, const DatRef& b) {
    // Size comes first because the searches narrow by it. The two positions at the end make the
    // order complete, so that entries with equal checksums stay in the order of the store.
    if (a.size != b.size)
        return a.size < b.size;
    if (a.crc != b.crc)
        return a.crc < b.crc;
    return a.dat != b.dat ? a.dat < b.dat : a.rom < b.rom;
}

std::shared_ptr<const DatIndex> make_index(const std::vector<DatFile>& dats) {
    auto index = std::make_shared<DatIndex>();
    for (std::size_t d = 0; d < dats.size(); ++d) {
        index->shape.push_back(dats[d].roms.size());
        for (std::size_t r = 0; r < dats[d].roms.size(); ++r) {
            const DatRom& rom = dats[d].roms[r];
            // The 0 that stands for a missing CRC-32 cannot be mixed up with a real CRC-32 of 0,
            // because the two kinds of entry go to different lists.
            DatRef ref{rom.size, rom.crc32 ? *rom.crc32 : 0, static_cast<std::uint32_t>(d),
                       static_cast<std::uint32_t>(r)};
            (rom.crc32 ? index->by_crc : index->sha1_only).push_back(ref);
            index->sizes.push_back(rom.size);
        }
    }
    std::sort(index->by_crc.begin(), index->by_crc.end(), ref_before);
    std::sort(index->sha1_only.begin(), index->sha1_only.end(), ref_before);
    std::sort(index->sizes.begin(), index->sizes.end());
    index->sizes.erase(std::unique(index->sizes.begin(), index->sizes.end()),
                       index->sizes.end());
    return index;
}

// The store's index when it still fits its DATs, otherwise a new one.
std::shared_ptr<const DatIndex> index_of(const DatStore& store) {
    const std::shared_ptr<const DatIndex>& built = store.index;
    // Only the number of DATs and of entries in each is compared. Code that changes an entry in
    // place, or swaps DATs of equal length, has to call build_index() itself.
    bool fits = built && built->shape.size() == store.dats.size();
    for (std::size_t d = 0; fits && d < store.dats.size(); ++d)
        fits = built->shape[d] == store.dats[d].roms.size();
    // The store is const here, so a new index is not kept in it: the caller's pointer is what
    // holds it, and the next call would build another.
    return fits ? built : make_index(store.dats);
}

// The entries of `size` with this CRC-32 (or without one: `crc` unused).
std::pair<std::vector<DatRef>::const_iterator, std::vector<DatRef>::const_iterator>
refs_of(const std::vector<DatRef>& refs, std::int32_t size, std::uint32_t crc, bool by_crc) {
    // With by_crc false only the size is compared, which works on both lists since size is their
    // first sort key. The result points into `refs`, so the index has to live as long as it is
    // used; equal ends mean that nothing was found.
    const auto before = [by_crc](const DatRef& a, const DatRef& b) {
        return a.size != b.size ? a.size < b.size : by_crc && a.crc < b.crc;
    };
    return std::equal_range(refs.begin(), refs.end(), DatRef{size, crc, 0, 0}, before);
}

bool has_size(const std::vector<DatRef>& refs, std::int32_t size) {
    const auto r = refs_of(refs, size, 0, false);
    return r.first != r.second;
}

// The best entry for an image of `size` bytes whose two byte forms are
// `forms`, over the entries its CRC-32s (and the SHA-1 of those that have
// no CRC-32) name. Every such entry is weighed in the store's order, as a
// walk over all of them would: the first form that names it counts, and of
// matches ranking alike the first wins.
std::optional<DatMatch> best_match(const DatStore& store, const DatIndex& index,
                                   ImageSums (&forms)[2], std::int32_t size) {
    std::optional<DatMatch> best;
    std::vector<DatRef> named;
    // Asked first so that an image of a size no entry has costs no checksum and no reversed copy.
    if (has_size(index.by_crc, size)) {
        for (ImageSums& form : forms) {
            const auto r = refs_of(index.by_crc, size, form.crc(), true);
            named.insert(named.end(), r.first, r.second);
        }
    }
    // These have no CRC-32 to narrow them by, so each entry of this size is a candidate until its
    // SHA-1 is compared below.
    const auto sha1_only = refs_of(index.sha1_only, size, 0, false);
    named.insert(named.end(), sha1_only.first, sha1_only.second);
    if (named.empty())
        return best;
    // The entries were gathered form by form; this puts them back in the order of the store, which
    // decides between equal ranks.
    std::sort(named.begin(), named.end(), [](const DatRef& a, const DatRef& b) {
        return a.dat != b.dat ? a.dat < b.dat : a.rom < b.rom;
    });
    // An entry is found twice when both forms have the same CRC-32, as for an image made of 0xFF
    // bytes only, which reads the same reversed.
    named.erase(std::unique(named.begin(), named.end(),
                            [](const DatRef& a, const DatRef& b) {
                                return a.dat == b.dat && a.rom == b.rom;
                            }),
                named.end());
    for (const DatRef& ref : named) {
        const DatFile& d = store.dats[ref.dat];
        const DatRom& r = d.roms[ref.rom];
        for (int f = 0; f < 2; ++f) {
            ImageSums& sums = forms[f];
            // Reading sha1 without a test relies on a rule that read_rom and parse_dat_store both
            // keep: an entry without a CRC-32 has a SHA-1.
            const bool is_named = r.crc32 ? *r.crc32 == sums.crc() : *r.sha1 == sums.digests().sha1;
            if (!is_named)
                continue;
            DatMatch m{d.name, d.version, r, f == 1, false};
            const Digests& dg = sums.digests();
            // A hash the entry does not give counts as agreeing. An entry found by its CRC-32
            // whose SHA-1 differs remains a match, but ranks lower.
            m.hashes_agree = (!r.sha1 || *r.sha1 == dg.sha1) && (!r.md5 || *r.md5 == dg.md5);
            if (!best || rank(m) > rank(*best))
                best = m;
            break;
        }
    }
    return best;
}

// The SHA-1 of a growing run of bytes, read at any length without ending it.
class RunningSha1 {
  public:
    RunningSha1() {
        // Libgcrypt wants gcry_check_version called before its other functions. The static runs it
        // once, even when several threads get here together.
        static const bool ready = [] {
            gcry_check_version(nullptr);
            return true;
        }();
        (void)ready;
        // Without a handle, update() does nothing and now() returns false, which sha1_only_named
        // takes as a possible match.
        if (gcry_md_open(&md_, GCRY_MD_SHA1, 0) != 0)
            md_ = nullptr;
    }
    ~RunningSha1() {
        if (md_)
            gcry_md_close(md_);
    }
    // A copy would hold the same handle, and both would close it.
    RunningSha1(const RunningSha1&) = delete;
    RunningSha1& operator=(const RunningSha1&) = delete;
    void update(const std::uint8_t* data, std::size_t n) {
        if (md_)
            gcry_md_write(md_, data, n);
    }
    // The SHA-1 of what was written so far; false when it cannot be had.
    bool now(std::array<std::uint8_t, 20>& out) const {
        gcry_md_hd_t copy = nullptr;
        // Reading a digest finalizes its handle, after which no more bytes can be added. The read
        // is therefore done on a copy, and md_ goes on with the next bytes.
        if (!md_ || gcry_md_copy(&copy, md_) != 0)
            return false;
        // The digest lies in memory of the copy, so it is taken out before the copy is closed.
        std::memcpy(out.data(), gcry_md_read(copy, GCRY_MD_SHA1), out.size());
        gcry_md_close(copy);
        return true;
    }

  private:
    gcry_md_hd_t md_ = nullptr;
};

// Whether an entry of `size` without a CRC-32 has the SHA-1 of either form.
bool sha1_only_named(const DatStore& store, const DatIndex& index, std::int32_t size,
                     const RunningSha1 (&sha)[2]) {
    // Looked up first: for a size without such entries no digest has to be computed.
    const auto r = refs_of(index.sha1_only, size, 0, false);
    if (r.first == r.second)
        return false;
    std::array<std::uint8_t, 20> forms[2];
    if (!sha[0].now(forms[0]) || !sha[1].now(forms[1]))
        return true; // cannot tell: let the whole match decide
    for (auto it = r.first; it != r.second; ++it) {
        const DatRom& rom = store.dats[it->dat].roms[it->rom];
        if (*rom.sha1 == forms[0] || *rom.sha1 == forms[1])
            return true;
    }
    return false;
}

} // namespace

// --- Reading a DAT -------------------------------------------------------------

DatReadResult parse_dat_xml(const char* data, std::size_t size, const std::string& fallback) {
    DatReadResult result;
    if (size > static_cast<std::size_t>(kMaxDatBytes)) {
        result.error = "is larger than the " + std::to_string(kMaxDatBytes) +
                       " bytes a DAT is read up to";
        return result;
    }
    // The byte order mark is skipped only for the look at the older format below. Expat gets the
    // data from its first byte and handles the mark itself.
    std::size_t skip = 0;
    if (starts_with(data, size, "\xEF\xBB\xBF"))
        skip = 3;
    const char* text = data + skip;
    const std::size_t length = size - skip;
    if (starts_with(text, length, "clrmamepro") || starts_with(text, length, "emulator (")) {
        result.error = "is a DAT in the older text format; only Logiqx XML DATs are read "
                       "(the same lists are published as XML)";
        return result;
    }
    XmlState state;
    state.result = &result;
    state.parser = XML_ParserCreate(nullptr);
    if (!state.parser) {
        result.error = "cannot be read: out of memory";
        return result;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, on_start, on_end);
    XML_SetCharacterDataHandler(state.parser, on_text);
    XML_SetEntityDeclHandler(state.parser, on_entity_declaration);
    // The DTD a DAT names (datafile.dtd on the web) is never fetched.
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole text goes in at once, and XML_TRUE marks it as the end, so a DAT that breaks off
    // in the middle is an error.
    const XML_Status status =
        XML_Parse(state.parser, data, static_cast<int>(size), XML_TRUE);
    // Our own reason comes first: a parse stopped by a handler also returns an error status, and
    // expat's text for it would only say that parsing was aborted.
    if (!state.error.empty()) {
        result.error = state.error;
    } else if (status != XML_STATUS_OK) {
        result.error = std::string(state.root_seen ? "is damaged" : "is not a DAT") +
                       " (XML: " + XML_ErrorString(XML_GetErrorCode(state.parser)) +
                       " at line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ")";
    } else if (!state.root_seen) {
        result.error = "is not a DAT";
    }
    // Only now, since the message above still asks the parser for its error code and line.
    XML_ParserFree(state.parser);
    if (!result.error.empty()) {
        // Drops the entries read before the error, so that a caller never sees part of a DAT.
        result.dat = DatFile{};
        return result;
    }
    // The name may not stay empty: parse_dat_store takes a D line without a name as damage, which
    // would make every stored DAT unusable. It is also what import_dat and remove_dat find a DAT
    // by.
    if (result.dat.name.empty())
        result.dat.name = clean_text(fallback);
    if (result.dat.name.empty())
        result.dat.name = "DAT";
    result.ok = true;
    return result;
}

DatReadResult read_dat_bytes(std::vector<char> bytes, const std::string& file_name) {
    std::string name = file_name;
    // A .zip is known by its first bytes and not by its extension. The second signature is that of
    // an archive without members, which gets its message from unzip_dat.
    if (starts_with(bytes.data(), bytes.size(), "PK\x03\x04") ||
        starts_with(bytes.data(), bytes.size(), "PK\x05\x06")) {
        std::vector<char> unpacked;
        std::string member;
        const std::string why = unzip_dat(bytes, unpacked, member);
        if (!why.empty()) {
            DatReadResult result;
            result.error = why;
            return result;
        }
        bytes.swap(unpacked);
        // From here on the fallback name is that of the file inside the .zip, not that of the
        // .zip.
        name = base_name(member);
    }
    return parse_dat_xml(bytes.data(), bytes.size(), name);
}

DatReadResult read_dat_file(const std::string& path) {
    DatReadResult result;
    std::vector<char> bytes;
    std::string why;
    if (!read_bounded(path, bytes, why, kMaxDatBytes, "a DAT")) {
        result.error = path + ": " + why;
        return result;
    }
    result = read_dat_bytes(std::move(bytes), base_name(path));
    // The errors from below are worded without a subject ("is damaged"); the path put in front
    // completes the sentence.
    if (!result.ok)
        result.error = path + ": " + result.error;
    return result;
}

// --- The user's file -----------------------------------------------------------

std::vector<std::int32_t> DatStore::sizes() const {
    if (!usable())
        return {};
    return index_of(*this)->sizes;
}

void DatStore::build_index() {
    // Call it after changing `dats`. With an index that no longer fits, index_of builds a new one
    // at each lookup.
    index = make_index(dats);
}

std::string dats_file_path() {
    return user_data_file(kFileName);
}

DatStore parse_dat_store(const std::string& text) {
    DatStore store;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool first_form = false;
    bool in_game = false; // a G line since the last D line
    std::string game;
    auto damaged = [&store, &number] {
        // One bad line makes the whole file unusable: the DATs read so far are dropped and the
        // number of the line is kept.
        store.state = DatStoreState::Damaged;
        store.bad_line = number;
        store.dats.clear();
        return store;
    };
    while (std::getline(in, line)) {
        ++number;
        // Removed before the first line is compared, so a file saved with CR LF line ends is still
        // recognized.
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
        if (f[0] == "D" && f.size() == 4 && !f[1].empty()) {
            store.dats.push_back(DatFile{f[1], f[2], f[3], {}});
            // The next R line needs a G line of its own DAT first; otherwise it would be filed
            // under the last game of the DAT before it.
            in_game = false;
            continue;
        }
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
            // With the game taken out of index 6, the file name moves from 7 to 6, and the checks
            // below serve both forms.
            f.erase(f.begin() + 6);
        } else if (f[0] != "R" || f.size() != 7 || !in_game) {
            return damaged();
        }
        // Only the first form can fail here: in the second, in_game is set only after a D line.
        if (store.dats.empty())
            return damaged();
        DatRom rom;
        std::uint32_t crc = 0;
        std::array<std::uint8_t, 16> md5{};
        std::array<std::uint8_t, 20> sha1{};
        // "-" stands for a checksum the entry lacks, but the CRC-32 and the SHA-1 may not both be
        // missing, because best_match needs one of them. "nodump" is refused as read_rom never
        // keeps such an entry.
        if (!parse_rom_size(f[1], rom.size) || (f[2] != "-" && !parse_crc(f[2], crc)) ||
            (f[3] != "-" && !parse_hex_bytes(f[3], md5.data(), md5.size())) ||
            (f[4] != "-" && !parse_hex_bytes(f[4], sha1.data(), sha1.size())) ||
            (f[2] == "-" && f[4] == "-") || f[5].empty() || f[5] == "nodump")
            return damaged();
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
    if (number == 0)
        return damaged();
    store.build_index();
    return store;
}

std::string format_dat_store(const std::vector<DatFile>& dats) {
    // The lines after the first start with # and are skipped when the file is read back.
    std::string text = std::string(kMagic) +
                       "\n# D\tname\tversion\tdescription\n"
                       "# G\tgame\n"
                       "# R\tsize\tcrc32\tmd5\tsha1\tstatus\trom\n";
    for (const DatFile& d : dats) {
        text += "D\t" + clean_text(d.name) + "\t" + clean_text(d.version) + "\t" +
                clean_text(d.description) + "\n";
        const std::string* game = nullptr; // of the last G line
        std::string name;
        for (const DatRom& r : d.roms) {
            // Entries in a row with the same game share one G line. An entry without a game goes
            // through here each time, since its own file name stands in for the game and may
            // differ from the last.
            if (!game || r.game != *game || r.game.empty()) {
                std::string next = clean_text(r.game);
                if (next.empty())
                    next = clean_text(r.rom);
                // The reader refuses a G line without a name, so something has to stand there.
                if (next.empty())
                    next = "-";
                // Compared once more after cleaning: two names that differ only in spaces at their
                // ends become one and need no second line.
                if (!game || next != name)
                    text += "G\t" + next + "\n";
                name = std::move(next);
                game = &r.game;
            }
            // Room for eight digits and the terminating zero. %08x keeps leading zeros, so 0x1A
            // becomes "0000001a", the four full bytes that parse_crc reads.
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
    // A file that is not there leaves the store in its initial state, and import_dat then creates
    // the file.
    if (!std::filesystem::exists(pathFromUtf8(path), ec))
        return store;
    std::vector<char> bytes;
    std::string why;
    if (!read_bounded(path, bytes, why, kMaxDatStoreBytes, "the DATs file")) {
        // A file that is there but too large or unreadable must not look like a missing one:
        // import_dat would start from an empty store and write over it.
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
        result.error = "no data folder to keep DATs in";
        return result;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(from), ec)) {
        result.error = from + ": no such file";
        return result;
    }
    // Read before the lock is taken, so other programs wait only while the DATs file itself is
    // read and replaced.
    DatReadResult read = read_dat_file(from);
    if (!read.ok) {
        result.error = read.error;
        return result;
    }
    // Copied now because read.dat is moved into the store further down. A refusal below still
    // carries the counts.
    result.name = read.dat.name;
    result.version = read.dat.version;
    result.entries = static_cast<int>(read.dat.roms.size());
    result.nodump = read.nodump;
    result.unusable = read.unusable;
    if (read.dat.roms.empty()) {
        result.error = from + ": the DAT has no entry with a size up to 8 MiB and a CRC32 or "
                              "SHA-1, so no card could match it";
        return result;
    }
    // Read, changed and replaced under the lock, so that a change made
    // meanwhile by another program is kept.
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held()) {
        result.error = lock.error();
        return result;
    }
    DatStore store = load_dat_store(path);
    if (store.not_used()) {
        result.error = path + ": the DATs file is damaged or not ours; remove it first";
        return result;
    }
    // The name alone decides, and the version is not compared, so any DAT of that name is
    // replaced, be it older or newer. It keeps its place in the list, and with it its precedence
    // between equal matches.
    auto same = std::find_if(store.dats.begin(), store.dats.end(),
                             [&](const DatFile& d) { return d.name == read.dat.name; });
    result.replaced = same != store.dats.end();
    if (result.replaced)
        *same = std::move(read.dat);
    else
        store.dats.push_back(std::move(read.dat));
    if (!write_store(path, store.dats, result.error))
        return result;
    result.ok = true;
    return result;
}

bool remove_dat(const std::string& name, std::string& error) {
    const std::string path = dats_file_path();
    if (path.empty()) {
        error = "no imported DAT is called \"" + name + "\"";
        return false;
    }
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held()) {
        error = lock.error();
        return false;
    }
    DatStore store = load_dat_store(path);
    if (store.not_used()) {
        error = path + ": the DATs file is damaged or not ours; remove the file itself";
        return false;
    }
    const auto before = store.dats.size();
    store.dats.erase(std::remove_if(store.dats.begin(), store.dats.end(),
                                    [&](const DatFile& d) { return d.name == name; }),
                     store.dats.end());
    // Nothing had that exact name, upper and lower case included, so the file is not written
    // again.
    if (store.dats.size() == before) {
        error = "no imported DAT is called \"" + name + "\"";
        return false;
    }
    return write_store(path, store.dats, error);
}

// --- Matching ------------------------------------------------------------------

std::optional<DatMatch> match_dats(const DatStore& store, const std::uint8_t* image,
                                   std::int32_t size) {
    if (!store.usable() || size <= 0)
        return std::nullopt;
    const std::shared_ptr<const DatIndex> index = index_of(store);
    // The order matters: best_match reports a match of the second form as bit-reversed.
    ImageSums forms[2] = {ImageSums(image, size, false), ImageSums(image, size, true)};
    return best_match(store, *index, forms, size);
}

DatWindowMatch match_dats_in_window(const DatStore& store, const std::uint8_t* window,
                                    std::int32_t available) {
    DatWindowMatch found;
    if (!store.usable() || available <= 0)
        return found;
    const std::shared_ptr<const DatIndex> index = index_of(store);
    const std::vector<std::int32_t>& sizes = index->sizes;
    // `last` is just past the largest size that fits. With sizes 0x20000, 0x40000 and 0x60000 and
    // 0x50000 bytes available it points at 0x60000, and `reach` becomes 0x40000.
    const auto last = std::upper_bound(sizes.begin(), sizes.end(), available);
    if (last == sizes.begin())
        return found;
    const std::int32_t reach = *(last - 1);
    // One pass over the window in both byte forms: the CRC-32 (and, where
    // entries have no CRC-32, the SHA-1) of every size is read as the pass
    // reaches it. The checksums of a size are computed whole only for a
    // size whose CRC-32 or SHA-1 an entry has.
    std::vector<std::uint8_t> reversed(window, window + reach);
    reverseBits(reversed.data(), reach);
    const std::uint8_t* bytes[2] = {window, reversed.data()};
    // The list is sorted by size, so its first entry is the smallest. If even that one does not
    // fit, no SHA-1 is computed during the pass.
    const bool sha1_sizes = !index->sha1_only.empty() &&
                            index->sha1_only.front().size <= available;
    RunningSha1 sha[2];
    std::uint32_t crc[2] = {0, 0};
    std::int32_t done = 0;
    // From the smallest size up, and the first good match ends the search. A match that is not
    // good is passed over, and the larger sizes are still tried.
    for (auto it = sizes.begin(); it != last; ++it) {
        const std::int32_t size = *it;
        for (int f = 0; f < 2; ++f) {
            // Adds only the bytes since the last size: after 0x20000, the step to 0x40000 reads
            // 0x20000 to 0x3FFFF. This depends on the sizes being sorted and on `done` moving
            // after both forms were updated.
            crc[f] = crc32_update(crc[f], bytes[f] + done, static_cast<std::size_t>(size - done));
            if (sha1_sizes)
                sha[f].update(bytes[f] + done, static_cast<std::size_t>(size - done));
        }
        done = size;
        const bool crc_named = [&] {
            for (const std::uint32_t c : crc) {
                const auto r = refs_of(index->by_crc, size, c, true);
                if (r.first != r.second)
                    return true;
            }
            return false;
        }();
        std::optional<DatMatch> m;
        if (crc_named || (sha1_sizes && sha1_only_named(store, *index, size, sha))) {
            // Neither form is marked reversed, because bytes[1] already holds the reversed bytes
            // and would be turned back. best_match goes by the position in the array, so the
            // second still counts as bit-reversed.
            ImageSums forms[2] = {ImageSums(bytes[0], size, false),
                                  ImageSums(bytes[1], size, false)};
            forms[0].preset_crc(crc[0]);
            forms[1].preset_crc(crc[1]);
            m = best_match(store, *index, forms, size);
        }
        bool split = false;
        // An image of this size may also lie in two parts with a gap: 0x40000 bytes from the start
        // and 0x20000 from 0x80000 on, together 0x60000. The running checksums cover only the
        // unbroken bytes, so the joined image is summed from scratch.
        if ((!m || !m->good()) && size == 0x60000 && available >= 0xA0000) {
            std::vector<std::uint8_t> image(window, window + 0x40000);
            image.insert(image.end(), window + 0x80000, window + 0xA0000);
            ImageSums forms[2] = {ImageSums(image.data(), size, false),
                                  ImageSums(image.data(), size, true)};
            m = best_match(store, *index, forms, size);
            split = true;
        }
        if (m && m->good()) {
            found.size = size;
            found.split = split;
            found.match = *m;
            return found;
        }
    }
    return found;
}

std::optional<DatMatch> dat_entry_for_row(const DatStore& store, int row) {
    if (!store.usable() || row < 0 || row >= kCardCount)
        return std::nullopt;
    const CardRecord card = card_record(row);
    for (const DatFile& d : store.dats)
        for (const DatRom& r : d.roms) {
            if (r.size != card.size || !r.good_status())
                continue;
            // The SHA-1 decides alone when the entry has one. The CRC-32 counts only without it,
            // so an entry with the right CRC-32 and another SHA-1 is not taken.
            if (r.sha1 ? *r.sha1 == card.sha1 : (r.crc32 && *r.crc32 == card.image_crc32))
                return DatMatch{d.name, d.version, r, false, true};
        }
    return std::nullopt;
}

std::string dat_list_disagreement(const std::optional<DatMatch>& dat, int list_row,
                                  bool list_good) {
    // Silent unless both sides name something and only one of them calls it good. A good dump in
    // the list against a DAT status of "baddump" gives: the list has a good dump of X; "D" has a
    // baddump of X.
    if (!dat || list_row < 0 || dat->good() == list_good)
        return {};
    const std::string title = card_record(list_row).title;
    const std::string list = list_good ? "the list has a good dump of " + title
                                       : "the list names " + title + " but its SHA-1 differs";
    std::string theirs;
    if (dat->good())
        theirs = "a good dump of " + dat->entry.game;
    else if (!dat->hashes_agree)
        theirs = dat->entry.game + " but its other checksums differ";
    else
        theirs = "a " + dat->entry.status + " of " + dat->entry.game;
    return list + "; \"" + dat->dat + "\" has " + theirs;
}

std::string dat_match_text(const DatMatch& m) {
    // Gives, for example, "List (1.2): Game [Game.pce], good, bit-reversed". The version, the file
    // name and the last part are left out when empty, equal to the game's name or not reversed.
    std::string text = m.dat;
    if (!m.version.empty())
        text += " (" + m.version + ")";
    text += ": " + m.entry.game;
    if (!m.entry.rom.empty() && m.entry.rom != m.entry.game)
        text += " [" + m.entry.rom + "]";
    text += ", " + m.entry.status;
    if (m.reversed)
        text += ", bit-reversed";
    return text;
}

std::string dat_file_name(const DatMatch& m) {
    const std::string& rom = m.entry.rom;
    // Either sign is enough: the .sgx extension of the entry's file or the DAT's own name. Both
    // words are in lower case, as the two helpers need.
    const bool supergrafx =
        (rom.size() >= 4 && ends_with_nocase(rom, ".sgx")) || contains_nocase(m.dat, "supergrafx");
    return dat_rom_file_name(rom.empty() ? m.entry.game : rom, supergrafx);
}

} // namespace quelpa
