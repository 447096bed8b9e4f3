#include "user_dats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <expat.h>
#include <zip.h>

#include "device/card_database.h"
#include "device/identify.h"
#include "operations/card_file_name.h"
#include "operations/host_files.h"
#include "operations/user_files.h"
#include "romtools/transforms.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

constexpr char kMagic[] = "# Quelpa DATs 1";
constexpr char kFileName[] = "dats.tsv";
// Names and texts longer than this are cut: no game needs more.
constexpr std::size_t kMaxText = 400;
// Entries of one DAT kept at most; a DAT of every HuCard has a few thousand.
constexpr std::size_t kMaxEntries = 200000;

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
// text too long is cut at a character boundary.
std::string clean_text(const std::string& in) {
    std::string out;
    for (char c : in) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > kMaxText) {
        std::size_t cut = kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out;
}

// --- The XML -------------------------------------------------------------------

struct XmlState {
    XML_Parser parser = nullptr;
    DatReadResult* result = nullptr;
    std::vector<std::string> path; // element names from the root
    std::string text;              // character data of a header field
    std::string game;              // the game being read
    std::string error;             // set when the parser was stopped
    bool root_seen = false;

    void stop(const std::string& why) {
        if (error.empty())
            error = why;
        XML_StopParser(parser, XML_FALSE);
    }
};

const char* attribute(const XML_Char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}

void read_rom(XmlState& s, const XML_Char** attrs) {
    DatReadResult& r = *s.result;
    const char* status = attribute(attrs, "status");
    DatRom rom;
    rom.game = clean_text(s.game);
    const char* name = attribute(attrs, "name");
    rom.rom = clean_text(name ? name : "");
    if (status && *status)
        rom.status = clean_text(status);
    if (rom.status == "nodump") {
        ++r.nodump;
        return;
    }
    const char* size = attribute(attrs, "size");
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
    if (rom.game.empty())
        rom.game = rom.rom;
    if (r.dat.roms.size() >= kMaxEntries)
        s.stop("holds more than " + std::to_string(kMaxEntries) + " entries");
    else
        r.dat.roms.push_back(std::move(rom));
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto& s = *static_cast<XmlState*>(data);
    if (s.path.empty()) {
        if (std::strcmp(name, "datafile") != 0) {
            s.stop(std::string("not a DAT: its first element is <") + clean_text(name) +
                   ">, not <datafile>");
            return;
        }
        s.root_seen = true;
    }
    s.path.emplace_back(name);
    s.text.clear();
    const std::size_t depth = s.path.size();
    if (depth == 2 && (s.path[1] == "game" || s.path[1] == "machine")) {
        const char* game = attribute(attrs, "name");
        s.game = game ? game : "";
    } else if (depth == 3 && s.path[2] == "rom" &&
               (s.path[1] == "game" || s.path[1] == "machine")) {
        read_rom(s, attrs);
    }
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& s = *static_cast<XmlState*>(data);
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
    if (!s.path.empty())
        s.path.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<XmlState*>(data);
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
    const std::size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// --- The .zip ------------------------------------------------------------------

bool ends_with_nocase(const std::string& s, const char* suffix) {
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
    zip_source_t* source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return "cannot be read as a .zip";
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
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
        if (!name || (*name && name[std::strlen(name) - 1] == '/'))
            continue;
        files.push_back(static_cast<zip_uint64_t>(i));
        if (ends_with_nocase(name, ".dat") || ends_with_nocase(name, ".xml"))
            dats.push_back(static_cast<zip_uint64_t>(i));
    }
    std::string why;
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
                if (got == out.size()) {
                    why = "is a .zip whose DAT is larger than it says";
                    break;
                }
            }
            out.resize(got);
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return why;
}

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// --- The user's file -----------------------------------------------------------

bool write_store(const std::string& path, const std::vector<DatFile>& dats, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(pathFromUtf8(path).parent_path(), ec);
    const std::string text = format_dat_store(dats);
    const HostFileResult w =
        writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (!w.ok)
        error = path + ": " + w.error;
    return w.ok;
}

// Reads a whole file of at most kMaxDatBytes; false when it is larger or
// cannot be read (`why`). The buffer is as large as the file says, one byte
// more to see it grew meanwhile (then it is read again, once).
bool read_bounded(const std::string& path, std::vector<char>& bytes, std::string& why) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        const std::uintmax_t length = std::filesystem::file_size(pathFromUtf8(path), ec);
        if (!ec && length > static_cast<std::uintmax_t>(kMaxDatBytes)) {
            why = "is larger than the " + std::to_string(kMaxDatBytes) +
                  " bytes a DAT is read up to";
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
    ImageSums(const std::uint8_t* image, std::int32_t size, bool reversed)
        : image_(image), size_(size), reversed_(reversed) {}
    std::uint32_t crc() {
        fill_crc();
        return crc_;
    }
    const Digests& digests() {
        if (!have_digests_) {
            const std::uint8_t* data = bytes();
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
    return (m.good() ? 4 : 0) + (m.hashes_agree ? 2 : 0) + (m.reversed ? 0 : 1);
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
    const XML_Status status =
        XML_Parse(state.parser, data, static_cast<int>(size), XML_TRUE);
    if (!state.error.empty()) {
        result.error = state.error;
    } else if (status != XML_STATUS_OK) {
        result.error = std::string(state.root_seen ? "is damaged" : "is not a DAT") +
                       " (XML: " + XML_ErrorString(XML_GetErrorCode(state.parser)) +
                       " at line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ")";
    } else if (!state.root_seen) {
        result.error = "is not a DAT";
    }
    XML_ParserFree(state.parser);
    if (!result.error.empty()) {
        result.dat = DatFile{};
        return result;
    }
    if (result.dat.name.empty())
        result.dat.name = clean_text(fallback);
    if (result.dat.name.empty())
        result.dat.name = "DAT";
    result.ok = true;
    return result;
}

DatReadResult read_dat_bytes(std::vector<char> bytes, const std::string& file_name) {
    std::string name = file_name;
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
        name = base_name(member);
    }
    return parse_dat_xml(bytes.data(), bytes.size(), name);
}

DatReadResult read_dat_file(const std::string& path) {
    DatReadResult result;
    std::vector<char> bytes;
    std::string why;
    if (!read_bounded(path, bytes, why)) {
        result.error = path + ": " + why;
        return result;
    }
    result = read_dat_bytes(std::move(bytes), base_name(path));
    if (!result.ok)
        result.error = path + ": " + result.error;
    return result;
}

// --- The user's file -----------------------------------------------------------

std::vector<std::int32_t> DatStore::sizes() const {
    std::vector<std::int32_t> s;
    if (!usable())
        return s;
    for (const DatFile& d : dats)
        for (const DatRom& r : d.roms)
            s.push_back(r.size);
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

std::string dats_file_path() {
    return user_data_file(kFileName);
}

DatStore parse_dat_store(const std::string& text) {
    DatStore store;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto damaged = [&store, &number] {
        store.state = DatStoreState::Damaged;
        store.bad_line = number;
        store.dats.clear();
        return store;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kMagic) {
                store.state = DatStoreState::Foreign;
                return store;
            }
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
            continue;
        }
        if (f[0] != "R" || f.size() != 8 || store.dats.empty() || f[6].empty())
            return damaged();
        DatRom rom;
        std::uint32_t crc = 0;
        std::array<std::uint8_t, 16> md5{};
        std::array<std::uint8_t, 20> sha1{};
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
        rom.game = f[6];
        rom.rom = f[7];
        store.dats.back().roms.push_back(std::move(rom));
    }
    if (number == 0)
        return damaged();
    return store;
}

std::string format_dat_store(const std::vector<DatFile>& dats) {
    std::string text = std::string(kMagic) +
                       "\n# D\tname\tversion\tdescription\n"
                       "# R\tsize\tcrc32\tmd5\tsha1\tstatus\tgame\trom\n";
    for (const DatFile& d : dats) {
        text += "D\t" + clean_text(d.name) + "\t" + clean_text(d.version) + "\t" +
                clean_text(d.description) + "\n";
        for (const DatRom& r : d.roms) {
            char crc[9] = "-";
            if (r.crc32)
                std::snprintf(crc, sizeof crc, "%08x", *r.crc32);
            text += "R\t" + std::to_string(r.size) + "\t" + crc + "\t" +
                    (r.md5 ? hex_bytes(r.md5->data(), 16) : "-") + "\t" +
                    (r.sha1 ? hex_bytes(r.sha1->data(), 20) : "-") + "\t" +
                    clean_text(r.status) + "\t" + clean_text(r.game) + "\t" +
                    clean_text(r.rom) + "\n";
        }
    }
    return text;
}

DatStore load_dat_store(const std::string& path) {
    DatStore store;
    if (path.empty())
        return store;
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(path), ec))
        return store;
    std::vector<char> bytes;
    std::string why;
    if (!read_bounded(path, bytes, why)) {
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
    DatReadResult read = read_dat_file(from);
    if (!read.ok) {
        result.error = read.error;
        return result;
    }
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
    DatStore store = load_dat_store(path);
    if (store.not_used()) {
        result.error = path + ": the DATs file is damaged or not ours; remove it first";
        return result;
    }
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
    DatStore store = load_dat_store(path);
    if (store.not_used()) {
        error = path + ": the DATs file is damaged or not ours; remove the file itself";
        return false;
    }
    const auto before = store.dats.size();
    store.dats.erase(std::remove_if(store.dats.begin(), store.dats.end(),
                                    [&](const DatFile& d) { return d.name == name; }),
                     store.dats.end());
    if (store.dats.size() == before) {
        error = "no imported DAT is called \"" + name + "\"";
        return false;
    }
    return write_store(path, store.dats, error);
}

// --- Matching ------------------------------------------------------------------

std::optional<DatMatch> match_dats(const DatStore& store, const std::uint8_t* image,
                                   std::int32_t size) {
    std::optional<DatMatch> best;
    if (!store.usable() || size <= 0)
        return best;
    ImageSums forms[2] = {ImageSums(image, size, false), ImageSums(image, size, true)};
    for (const DatFile& d : store.dats) {
        for (const DatRom& r : d.roms) {
            if (r.size != size)
                continue;
            for (int f = 0; f < 2; ++f) {
                ImageSums& sums = forms[f];
                bool named;
                if (r.crc32)
                    named = *r.crc32 == sums.crc();
                else
                    named = *r.sha1 == sums.digests().sha1;
                if (!named)
                    continue;
                DatMatch m{d.name, d.version, r, f == 1, false};
                const Digests& dg = sums.digests();
                m.hashes_agree = (!r.sha1 || *r.sha1 == dg.sha1) && (!r.md5 || *r.md5 == dg.md5);
                if (!best || rank(m) > rank(*best))
                    best = m;
                break;
            }
        }
    }
    return best;
}

DatWindowMatch match_dats_in_window(const DatStore& store, const std::uint8_t* window,
                                    std::int32_t available) {
    DatWindowMatch found;
    for (const std::int32_t size : store.sizes()) {
        if (size > available)
            break;
        std::optional<DatMatch> m = match_dats(store, window, size);
        bool split = false;
        if ((!m || !m->good()) && size == 0x60000 && available >= 0xA0000) {
            std::vector<std::uint8_t> image(window, window + 0x40000);
            image.insert(image.end(), window + 0x80000, window + 0xA0000);
            m = match_dats(store, image.data(), size);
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
            if (r.sha1 ? *r.sha1 == card.sha1 : (r.crc32 && *r.crc32 == card.image_crc32))
                return DatMatch{d.name, d.version, r, false, true};
        }
    return std::nullopt;
}

std::string dat_list_disagreement(const std::optional<DatMatch>& dat, int list_row,
                                  bool list_good) {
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
    std::string name = safe_file_name(m.entry.rom.empty() ? m.entry.game : m.entry.rom);
    std::string extension = m.entry.rom.empty() ? ".pce" : "";
    // File systems take names of 255 bytes; the dump also needs room for the
    // temporary name it writes first. A longer name keeps its extension.
    constexpr std::size_t kMaxName = 200;
    if (name.size() + extension.size() > kMaxName) {
        const auto dot = name.rfind('.');
        if (extension.empty() && dot != std::string::npos && name.size() - dot <= 8) {
            extension = name.substr(dot);
            name.resize(dot);
        }
        std::size_t cut = kMaxName - extension.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = safe_file_name(name.substr(0, cut));
    }
    return name + extension;
}

} // namespace quelpa
