// The built-in card table: its layout and invariants, the rows that carry a
// first-512-byte CRC, agreement with its source data/cards.tsv, and the GBK
// decoding of the Japanese titles.
#include "catalog/card_database.h"
#include "known_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

// Builds the value from single bytes, low byte first, so the result does not depend on the host's
// byte order or on alignment. Row 0 stores the bytes 1B 57 24 EA at the head CRC offset, which
// read back as 0xEA24571B. The caller must keep offset + 3 inside the row.
std::uint32_t word_at(int row, int offset) {
    const CardRowBytes& r = card_database[static_cast<std::size_t>(row)];
    return std::uint32_t(r[offset]) | std::uint32_t(r[offset + 1]) << 8 |
           std::uint32_t(r[offset + 2]) << 16 | std::uint32_t(r[offset + 3]) << 24;
}

// Splits the source table into fields. Blank lines and lines starting with # are skipped, so an
// index into the result counts data lines, not lines of the file. If the file cannot be opened the
// result is empty, and the row count check in the calling test stops it there.
std::vector<std::vector<std::string>> source_rows() {
    std::ifstream in(QUELPA_CARDS_TSV, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream fs(line);
        std::string f;
        while (std::getline(fs, f, '\t'))
            fields.push_back(f);
        // std::getline yields no field after a final tab: "a\tb\t" gives two fields, not three.
        // Without this step a row with an empty last column would come out one field short.
        if (line.back() == '\t')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

std::string hex(const std::array<std::uint8_t, 20>& d) {
    std::ostringstream out;
    for (std::uint8_t b : d)
        out << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
    return out.str();
}

} // namespace

TEST(CardDatabase, LayoutAndSize) {
    // 106848 is 424 rows of 252 bytes, so this also shows that no padding lies between the rows.
    EXPECT_EQ(sizeof(card_database), 106848u);
    EXPECT_EQ(card_database.size(), 424u);
    // Every text is zero-terminated inside its field and zero after it.
    const int fields[][2] = {{kCardTitleOffset, kCardTitleSize},
                             {kCardYearOffset, kCardYearSize},
                             {kCardCompanyOffset, kCardCompanySize},
                             {kCardLocalTitleOffset, kCardLocalTitleSize}};
    for (int row = 0; row < kCardCount; ++row) {
        const CardRowBytes& r = card_database[static_cast<std::size_t>(row)];
        for (const auto& f : fields) {
            int end = f[0];
            // The bound is tested before the byte is read, so a field without a terminator stops
            // at its end instead of running into the next field. In that case end equals f[0] +
            // f[1] and the assertion below fails.
            while (end < f[0] + f[1] && r[end] != 0)
                ++end;
            ASSERT_LT(end, f[0] + f[1]) << "row " << row;
            for (int i = end; i < f[0] + f[1]; ++i)
                ASSERT_EQ(r[i], 0) << "row " << row << " offset " << i;
        }
    }
}

TEST(CardDatabase, SizesYearsAndUniqueness) {
    std::map<std::int32_t, int> sizes;
    std::set<std::pair<std::string, CardRegion>> titles;
    std::set<std::uint32_t> image_crcs;
    std::size_t longest_title = 0, longest_company = 0;
    int empty_local = 0;
    for (int row = 0; row < kCardCount; ++row) {
        const CardRecord rec = card_record(row);
        ++sizes[rec.size];
        // The region is part of the key because a title may occur in two regions: "Alien Crush" is
        // row 5 for Japan and row 323 for the USA.
        titles.insert({rec.title, rec.region});
        image_crcs.insert(rec.image_crc32);
        longest_title = std::max(longest_title, rec.title.size());
        longest_company = std::max(longest_company, rec.company.size());
        empty_local += rec.title_local.empty();
        // Strings compare character by character, so "1990x" also lies between "1987" and "1994".
        // The length test is what rules such a value out.
        const bool year_ok = rec.year == "19??" ||
                             (rec.year >= "1987" && rec.year <= "1994" && rec.year.size() == 4);
        EXPECT_TRUE(year_ok) << "row " << row << ": " << rec.year;
        // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it
        // is unsigned they fail the upper one.
        for (char c : rec.title + rec.company)
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "row " << row << " is not ASCII";
    }
    // The counts add up to 424, so a row that changes size must move from one entry to another.
    // The single 0x8000 row is 319 and the single 0x280000 row is 264.
    const std::map<std::int32_t, int> expected = {{0x8000, 1},   {0x20000, 8},   {0x40000, 142},
                                                  {0x60000, 88}, {0x80000, 161}, {0xC0000, 11},
                                                  {0x100000, 12}, {0x280000, 1}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(titles.size(), 424u) << "a title repeats only in another region";
    EXPECT_EQ(image_crcs.size(), 424u) << "the whole-image CRC differs in every row";
    EXPECT_EQ(longest_title, 59u);
    EXPECT_EQ(longest_company, 27u);
    EXPECT_EQ(empty_local, 125) << "27 Japanese rows and the 98 American ones";
}

TEST(CardDatabase, OnlyTheRowsWithAKnownFirst512ByteCrcCarryOne) {
    // The expected values come from kKnownRows alone. A row missing from that list must both
    // report no known CRC and hold zero in the stored word, so giving the table another CRC means
    // adding it to the list too.
    std::map<int, std::uint32_t> known;
    for (const KnownRow& r : kKnownRows)
        known[r.row] = r.head_crc;
    for (int row = 0; row < kCardCount; ++row) {
        const auto it = known.find(row);
        EXPECT_EQ(card_head_crc_known(row), it != known.end()) << "row " << row;
        EXPECT_EQ(word_at(row, kCardHeadCrcOffset), it != known.end() ? it->second : 0u)
            << "row " << row;
    }
    EXPECT_FALSE(card_head_crc_known(-1));
    EXPECT_FALSE(card_head_crc_known(kCardCount));
    // Rows 21 and 22 hold this same CRC, and the search must return the lower one.
    EXPECT_EQ(find_card_by_head_crc(0xC0CB86D2), 21);
    EXPECT_EQ(find_card_by_head_crc(0), -1) << "unknown rows never match";
}

TEST(CardDatabase, RowsWithAKnownCrcAreExact) {
    for (const KnownRow& r : kKnownRows) {
        SCOPED_TRACE(r.title);
        const CardRecord rec = card_record(r.row);
        EXPECT_EQ(rec.title, r.title);
        EXPECT_EQ(rec.year, r.year);
        EXPECT_EQ(rec.company, r.company);
        EXPECT_EQ(rec.title_local, r.title_local);
        EXPECT_EQ(rec.head_crc32, r.head_crc);
        EXPECT_EQ(rec.size, r.size);
    }
    // The Japanese title is stored as GBK bytes: 0xB8 0xC4 is 改.
    const CardRowBytes& row0 = card_database[0];
    // This string constructor reads up to the first zero byte, so the comparison checks the
    // terminator along with the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&row0[kCardLocalTitleOffset])),
              "1943\xB8\xC4");
}

TEST(CardDatabase, EveryRowMatchesItsSourceLine) {
    const auto rows = source_rows();
    ASSERT_EQ(rows.size(), 424u);
    const std::map<std::string, CardRegion> regions = {
        {"Japan", CardRegion::Japan}, {"USA", CardRegion::Usa},
        {"Japan-SGX", CardRegion::JapanSuperGrafx}};
    for (int row = 0; row < kCardCount; ++row) {
        const auto& f = rows[static_cast<std::size_t>(row)];
        ASSERT_EQ(f.size(), 11u) << "row " << row;
        const CardRecord rec = card_record(row);
        // The first column must equal the line's position, so the source has to list its rows in
        // table order.
        EXPECT_EQ(f[0], std::to_string(row));
        EXPECT_EQ(rec.title, f[2]);
        EXPECT_EQ(rec.year, f[3]);
        EXPECT_EQ(rec.company, f[4]);
        EXPECT_EQ(rec.title_local, f[5]) << "GBK bytes decode back to the source text, row " << row;
        EXPECT_EQ(rec.size, std::stoi(f[6], nullptr, 16));
        // std::stoul is needed here: a CRC such as 0xEA488494 does not fit in a 32-bit int, and
        // std::stoi would throw. The sizes above are small enough for std::stoi.
        EXPECT_EQ(rec.image_crc32, std::stoul(f[7], nullptr, 16));
        EXPECT_EQ(hex(rec.sha1), f[8]);
        EXPECT_EQ(rec.head_crc_known, f[9] != "-");
        ASSERT_EQ(regions.count(f[10]), 1u) << "row " << row;
        EXPECT_EQ(rec.region, regions.at(f[10])) << "row " << row;
        EXPECT_EQ(find_card_by_image(rec.size, rec.image_crc32), row);
    }
    // Row 0 has size 0x80000, so its CRC asked for with 0x40000 must miss.
    EXPECT_EQ(find_card_by_image(0x40000, card_record(0).image_crc32), -1)
        << "the size must match too";
    EXPECT_EQ(card_record(-1).title, "");
}

// Today's rows keep their numbers (the learned-cards file names rows by
// number); the American and SuperGrafx cards follow them.
TEST(CardDatabase, RegionsFollowTheJapaneseRows) {
    struct Case {
        int row;
        const char* title;
        std::uint32_t crc;
        CardRegion region;
        const char* shown;
    };
    const Case cases[] = {
        {5, "Alien Crush", 0x60edf4e1, CardRegion::Japan, "Japan"},
        {320, "Super CD-Rom System Card (v3.0)", 0x6d9a73ef, CardRegion::Japan, "Japan"},
        {323, "Alien Crush", 0xea488494, CardRegion::Usa, "USA"},
        {419, "1941 - Counter Attack", 0x8c4588e2, CardRegion::JapanSuperGrafx,
         "Japan, SuperGrafx"},
    };
    for (const Case& c : cases) {
        const CardRecord rec = card_record(c.row);
        EXPECT_EQ(rec.title, c.title);
        EXPECT_EQ(rec.image_crc32, c.crc);
        EXPECT_EQ(rec.region, c.region);
        EXPECT_STREQ(card_region_name(rec.region), c.shown);
    }
    // Row 320 is the last Japanese row. Inserting a row before it would shift the numbers that
    // other files refer to.
    for (int row = 0; row < kCardCount; ++row)
        EXPECT_EQ(card_region(row) == CardRegion::Japan, row < 321) << "row " << row;
}

TEST(GbkToUtf8, DecodesCodePage936OnEverySystem) {
    struct Case {
        const char* gbk;
        const char* utf8;
    };
    // EF BF BD is U+FFFD in UTF-8. In the case 81 20 5A the space cannot be a trail byte, so the
    // lead byte alone is replaced and the space is decoded in its own right. The FF case splits
    // its literals because B is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {"", ""},
        {"HC91035", "HC91035"},
        {"1943\xB8\xC4", "1943改"},
        {"\xA5\xA8\xA5\xA2\xA9\x60", "エアー"}, // katakana and the GBK-only long vowel mark
        {"\xA4\xC1\xA4\xD3", "ちび"},           // hiragana
        {"\xB7\xC9\xD7\xB0\xC6\xEF\xB1\xF8", "飞装骑兵"}, // hanzi
        {"PC\xA1\xA4", "PC·"},                            // the middle dot that stands for U+30FB
        {"A\x81", "A\xEF\xBF\xBD"},                       // a lead byte cut off at the end
        {"\x81\x20Z", "\xEF\xBF\xBD Z"},                  // a lead byte without a valid trail byte
        {"\xFF"
         "B",
         "\xEF\xBF\xBD"
         "B"}, // a byte that starts nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk_to_utf8(c.gbk), c.utf8) << "input " << c.gbk;
}
