#include "catalog/card_database.h"

#include "catalog/user_files.h"
#include "romtools/utf8_path.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace quelpa {

namespace {

// One row as written in data/cards.tsv; card_database_rows.inc is generated
// from that file by quelpa-cardgen (see data/README.md).
struct CardSource {
    const char* title;
    const char* year;
    const char* company;
    const char* title_local; // GBK bytes
    std::uint32_t size;
    std::uint32_t image_crc32;
    bool head_crc_known;
    std::uint32_t head_crc32;
    const char* sha1; // 40 hex digits
    CardRegion region;
};

constexpr CardSource kSource[kCardCount] = {
#include "catalog/card_database_rows.inc"
};

constexpr void put_text(CardRowBytes& row, int offset, int size, const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) {
        if (i >= size - 1)
            throw "text does not fit its field"; // stops the build: not a constant
        row[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(text[i]);
    }
}

constexpr void put_word(CardRowBytes& row, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        row[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr CardTable build_table() {
    CardTable table{};
    for (int r = 0; r < kCardCount; ++r) {
        CardRowBytes& row = table[static_cast<std::size_t>(r)];
        const CardSource& s = kSource[r];
        put_text(row, kCardTitleOffset, kCardTitleSize, s.title);
        put_text(row, kCardYearOffset, kCardYearSize, s.year);
        put_text(row, kCardCompanyOffset, kCardCompanySize, s.company);
        put_text(row, kCardLocalTitleOffset, kCardLocalTitleSize, s.title_local);
        put_word(row, kCardSizeOffset, s.size);
        put_word(row, kCardImageCrcOffset, s.image_crc32);
        put_word(row, kCardHeadCrcOffset, s.head_crc_known ? s.head_crc32 : 0);
    }
    return table;
}

static_assert(sizeof(CardTable) == static_cast<std::size_t>(kCardCount) * kCardRowSize,
              "the table is contiguous");

std::string field_text(const CardRowBytes& row, int offset, int size) {
    const char* p = reinterpret_cast<const char*>(row.data() + offset);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(size) && p[n] != '\0')
        ++n;
    return std::string(p, n);
}

std::uint32_t field_word(const CardRowBytes& row, int offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | row[static_cast<std::size_t>(offset + i)];
    return v;
}

bool valid_row(int row) {
    return row >= 0 && row < kCardCount;
}

} // namespace

const CardTable card_database = build_table();

bool card_head_crc_known(int row) {
    return valid_row(row) && kSource[row].head_crc_known;
}

std::array<std::uint8_t, 20> card_sha1(int row) {
    std::array<std::uint8_t, 20> out{};
    if (valid_row(row))
        parse_hex_bytes(kSource[row].sha1, out.data(), out.size());
    return out;
}

const char* card_region_name(CardRegion region) {
    switch (region) {
    case CardRegion::Usa:
        return "USA";
    case CardRegion::JapanSuperGrafx:
        return "Japan, SuperGrafx";
    case CardRegion::Japan:
        break;
    }
    return "Japan";
}

const char* card_region_short(CardRegion region) {
    return region == CardRegion::Usa ? "USA" : "Japan";
}

CardRegion card_region(int row) {
    return valid_row(row) ? kSource[row].region : CardRegion::Japan;
}

CardRecord card_record(int row) {
    CardRecord rec;
    if (!valid_row(row))
        return rec;
    const CardRowBytes& bytes = card_database[static_cast<std::size_t>(row)];
    rec.title = field_text(bytes, kCardTitleOffset, kCardTitleSize);
    rec.year = field_text(bytes, kCardYearOffset, kCardYearSize);
    rec.company = field_text(bytes, kCardCompanyOffset, kCardCompanySize);
    rec.title_local = gbk_to_utf8(field_text(bytes, kCardLocalTitleOffset, kCardLocalTitleSize));
    rec.size = static_cast<std::int32_t>(field_word(bytes, kCardSizeOffset));
    rec.image_crc32 = field_word(bytes, kCardImageCrcOffset);
    rec.head_crc32 = field_word(bytes, kCardHeadCrcOffset);
    rec.head_crc_known = card_head_crc_known(row);
    rec.sha1 = card_sha1(row);
    rec.region = card_region(row);
    return rec;
}

int find_card_by_head_crc(std::uint32_t crc) {
    for (int r = 0; r < kCardCount; ++r) {
        if (card_head_crc_known(r) &&
            field_word(card_database[static_cast<std::size_t>(r)], kCardHeadCrcOffset) == crc)
            return r;
    }
    return -1;
}

int find_card_by_image(std::int32_t size, std::uint32_t crc) {
    for (int r = 0; r < kCardCount; ++r) {
        const CardRowBytes& row = card_database[static_cast<std::size_t>(r)];
        if (static_cast<std::int32_t>(field_word(row, kCardSizeOffset)) == size &&
            field_word(row, kCardImageCrcOffset) == crc)
            return r;
    }
    return -1;
}

#ifdef _WIN32

// Decoded one character at a time: MultiByteToWideChar alone turns bytes that
// start no character into '?', U+F8F5 or nothing, and may swallow the byte
// after a bad lead byte; here each of them becomes one U+FFFD, as with iconv.
std::string gbk_to_utf8(std::string_view gbk) {
    std::wstring wide;
    wide.reserve(gbk.size());
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            wide += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // 0x80 alone is the euro sign; 0x81..0xFE lead a two-byte character
        // whose trail byte is 0x40..0xFE without 0x7F.
        std::size_t length = 1;
        if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) {
            const auto t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= 0x40 && t <= 0xFE && t != 0x7F)
                length = 2;
        }
        wchar_t decoded[2] = {};
        const int n = (b == 0x80 || length == 2)
                          ? MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data() + i,
                                                static_cast<int>(length), decoded, 2)
                          : 0;
        if (n > 0) {
            wide.append(decoded, static_cast<std::size_t>(n));
            i += length;
        } else {
            wide += L'\xFFFD';
            ++i;
        }
    }
    return narrow(wide);
}

#else

std::string gbk_to_utf8(std::string_view gbk) {
    if (gbk.empty())
        return {};
    // CP936 is GBK with 0x80 as the euro sign, as Windows has it; not every
    // iconv knows that name.
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(gbk); // no converter: ASCII stays readable
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(gbk.data());
    std::size_t in_left = gbk.size();
    while (in_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A byte that starts no GBK character, or a character cut off at the end.
        out += "\xEF\xBF\xBD";
        if (errno == EINVAL)
            break;
        ++in;
        --in_left;
    }
    iconv_close(cd);
    return out;
}

#endif

} // namespace quelpa
