// Matching images against the user's DATs, through an index by size and
// CRC-32.
#include "catalog/user_dats.h"

#include <algorithm>
#include <cstring>

#include <gcrypt.h>

#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/dat_fields.h"
#include "catalog/identify.h"
#include "device/gcrypt_init.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

using namespace dat_fields;

// The checksums of one byte form of an image, computed when first asked.
class ImageSums {
  public:
    ImageSums(const std::uint8_t* image, std::int32_t size, bool reversed)
        : image_(image), size_(size), reversed_(reversed) {}
    std::uint32_t crc() {
        fill_crc();
        return crc_;
    }
    // The CRC-32 of these bytes, already known.
    void preset_crc(std::uint32_t crc) {
        crc_ = crc;
        have_crc_ = true;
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

// One entry: where it is in the store, and what it is looked up by.
struct DatRef {
    std::int32_t size;
    std::uint32_t crc; // 0 for an entry without a CRC-32
    std::uint32_t dat;
    std::uint32_t rom;
};

struct DatIndex {
    std::vector<DatRef> by_crc;      // entries with a CRC-32, by size, CRC, dat, rom
    std::vector<DatRef> sha1_only;   // the others (they have a SHA-1), by size, dat, rom
    std::vector<std::int32_t> sizes; // distinct, smallest first
    std::vector<std::size_t> shape;  // entries per DAT, to tell the store is unchanged
};

namespace {

bool ref_before(const DatRef& a, const DatRef& b) {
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
            DatRef ref{rom.size, rom.crc32 ? *rom.crc32 : 0, static_cast<std::uint32_t>(d),
                       static_cast<std::uint32_t>(r)};
            (rom.crc32 ? index->by_crc : index->sha1_only).push_back(ref);
            index->sizes.push_back(rom.size);
        }
    }
    std::sort(index->by_crc.begin(), index->by_crc.end(), ref_before);
    std::sort(index->sha1_only.begin(), index->sha1_only.end(), ref_before);
    std::sort(index->sizes.begin(), index->sizes.end());
    index->sizes.erase(std::unique(index->sizes.begin(), index->sizes.end()), index->sizes.end());
    return index;
}

// The store's index when it still fits its DATs, otherwise a new one.
std::shared_ptr<const DatIndex> index_of(const DatStore& store) {
    const std::shared_ptr<const DatIndex>& built = store.index;
    bool fits = built && built->shape.size() == store.dats.size();
    for (std::size_t d = 0; fits && d < store.dats.size(); ++d)
        fits = built->shape[d] == store.dats[d].roms.size();
    return fits ? built : make_index(store.dats);
}

// The entries of `size` with this CRC-32 (or without one: `crc` unused).
std::pair<std::vector<DatRef>::const_iterator, std::vector<DatRef>::const_iterator>
refs_of(const std::vector<DatRef>& refs, std::int32_t size, std::uint32_t crc, bool by_crc) {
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
    if (has_size(index.by_crc, size)) {
        for (ImageSums& form : forms) {
            const auto r = refs_of(index.by_crc, size, form.crc(), true);
            named.insert(named.end(), r.first, r.second);
        }
    }
    const auto sha1_only = refs_of(index.sha1_only, size, 0, false);
    named.insert(named.end(), sha1_only.first, sha1_only.second);
    if (named.empty())
        return best;
    std::sort(named.begin(), named.end(), [](const DatRef& a, const DatRef& b) {
        return a.dat != b.dat ? a.dat < b.dat : a.rom < b.rom;
    });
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
            const bool is_named = r.crc32 ? *r.crc32 == sums.crc() : *r.sha1 == sums.digests().sha1;
            if (!is_named)
                continue;
            DatMatch m{d.name, d.version, r, f == 1, false};
            const Digests& dg = sums.digests();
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
        init_gcrypt();
        if (gcry_md_open(&md_, GCRY_MD_SHA1, 0) != 0)
            md_ = nullptr;
    }
    ~RunningSha1() {
        if (md_)
            gcry_md_close(md_);
    }
    RunningSha1(const RunningSha1&) = delete;
    RunningSha1& operator=(const RunningSha1&) = delete;
    void update(const std::uint8_t* data, std::size_t n) {
        if (md_)
            gcry_md_write(md_, data, n);
    }
    // The SHA-1 of what was written so far; false when it cannot be had.
    bool now(std::array<std::uint8_t, 20>& out) const {
        gcry_md_hd_t copy = nullptr;
        if (!md_ || gcry_md_copy(&copy, md_) != 0)
            return false;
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

std::vector<std::int32_t> DatStore::sizes() const {
    if (!usable())
        return {};
    return index_of(*this)->sizes;
}

void DatStore::build_index() {
    index = make_index(dats);
}

std::optional<DatMatch> match_dats(const DatStore& store, const std::uint8_t* image,
                                   std::int32_t size) {
    if (!store.usable() || size <= 0)
        return std::nullopt;
    const std::shared_ptr<const DatIndex> index = index_of(store);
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
    const bool sha1_sizes = !index->sha1_only.empty() && index->sha1_only.front().size <= available;
    RunningSha1 sha[2];
    std::uint32_t crc[2] = {0, 0};
    std::int32_t done = 0;
    for (auto it = sizes.begin(); it != last; ++it) {
        const std::int32_t size = *it;
        for (int f = 0; f < 2; ++f) {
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
            ImageSums forms[2] = {ImageSums(bytes[0], size, false),
                                  ImageSums(bytes[1], size, false)};
            forms[0].preset_crc(crc[0]);
            forms[1].preset_crc(crc[1]);
            m = best_match(store, *index, forms, size);
        }
        bool split = false;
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
            if (r.sha1 ? *r.sha1 == card.sha1 : (r.crc32 && *r.crc32 == card.image_crc32))
                return DatMatch{d.name, d.version, r, false, true};
        }
    return std::nullopt;
}

namespace {

// A DAT's status as the window shows it: the usual ones are translated, any
// other stays as the DAT wrote it.
Text status_word(const std::string& status) {
    static const char* const known[] = {
        QT_TRANSLATE_NOOP("Dats", "good"), QT_TRANSLATE_NOOP("Dats", "verified"),
        QT_TRANSLATE_NOOP("Dats", "baddump"), QT_TRANSLATE_NOOP("Dats", "nodump")};
    for (const char* word : known)
        if (status == word)
            return Text("Dats", word);
    return Text(status);
}

} // namespace

Text dat_list_disagreement_text(const std::optional<DatMatch>& dat, int list_row, bool list_good) {
    if (!dat || list_row < 0 || dat->good() == list_good)
        return Text(std::string());
    const std::string title = card_record(list_row).title;
    Text list =
        list_good
            ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "the list has a good dump of %1"), {title})
            : Text("Dats", QT_TRANSLATE_NOOP("Dats", "the list names %1 but its SHA-1 differs"),
                   {title});
    const std::string& game = dat->entry.game;
    Text theirs =
        dat->good() ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "a good dump of %1"), {game})
        : !dat->hashes_agree
            ? Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1 but its other checksums differ"), {game})
            : Text("Dats", QT_TRANSLATE_NOOP("Dats", "a %1 of %2"),
                   {status_word(dat->entry.status), game});
    return Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1; \"%2\" has %3"),
                {std::move(list), dat->dat, std::move(theirs)});
}

std::string dat_list_disagreement(const std::optional<DatMatch>& dat, int list_row,
                                  bool list_good) {
    return english(dat_list_disagreement_text(dat, list_row, list_good));
}

Text dat_match_words(const DatMatch& m) {
    std::string named = m.dat;
    if (!m.version.empty())
        named += " (" + m.version + ")";
    named += ": " + m.entry.game;
    if (!m.entry.rom.empty() && m.entry.rom != m.entry.game)
        named += " [" + m.entry.rom + "]";
    if (m.reversed)
        return Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1, %2, bit-reversed"),
                    {named, status_word(m.entry.status)});
    return Text("Dats", QT_TRANSLATE_NOOP("Dats", "%1, %2"), {named, status_word(m.entry.status)});
}

std::string dat_match_text(const DatMatch& m) {
    return english(dat_match_words(m));
}

std::string dat_file_name(const DatMatch& m) {
    const std::string& rom = m.entry.rom;
    const bool supergrafx =
        (rom.size() >= 4 && ends_with_nocase(rom, ".sgx")) || contains_nocase(m.dat, "supergrafx");
    return dat_rom_file_name(rom.empty() ? m.entry.game : rom, supergrafx);
}

void add_dat_match_keys(JsonObject& json, const DatMatch& match) {
    json.add("dat_name", match.dat)
        .add("dat_version", match.version)
        .add("dat_game", match.entry.game)
        .add("dat_rom", match.entry.rom)
        .add("dat_status", match.entry.status)
        .add("dat_hashes_agree", match.hashes_agree)
        .add("dat_good", match.good())
        .add("dat_form", match.reversed ? "tgx" : "pce");
}

} // namespace quelpa
