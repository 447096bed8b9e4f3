// CRC-32, SHA-1 and identify_card against forged card images: the first 512
// bytes of each fixture are given a chosen CRC-32 by four chosen bytes, so no
// game data is needed.
#include "catalog/card_database.h"
#include "catalog/identify.h"
#include "forge_crc.h"
#include "known_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

// Note the order of arguments: crc32 takes the length first, while crc32_update takes the data
// before the length.
std::uint32_t crc_of(const std::string& s) {
    return crc32(s.size(), reinterpret_cast<const std::uint8_t*>(s.data()));
}

// The length is a template parameter because the digests differ in size: 16 bytes for MD5, 20 for
// SHA-1 and 32 for SHA-256.
template <std::size_t N> std::string hex(const std::array<std::uint8_t, N>& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// An 8 KiB card start (plus a tail identify_card must not touch) with some
// code-like bytes, a PC Engine reset vector, and the chosen CRC.
std::vector<std::uint8_t> forged_card(std::uint32_t crc) {
    // The 64 extra bytes lie past what identify_card may change; the tests compare them to catch a
    // write beyond 8 KiB. As 37 is odd, the fill below runs through all 256 byte values before it
    // repeats.
    std::vector<std::uint8_t> image(kIdentifyBytes + 64);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    image[0x1FFE] = 0x00; // reset vector 0xE000
    image[0x1FFF] = 0xE0;
    // This has to come after the fill, because the four bytes at 508 to 511 are computed from the
    // 508 before them.
    force_crc(image.data(), 512, crc);
    return image;
}

// The title and size are values no card has, so a test can tell a field that was left alone from
// one that was written.
CardInfo caller_info() {
    CardInfo info;
    info.title = "untouched";
    info.size = 12345;
    return info;
}

} // namespace

TEST(Crc32, StandardCheckValuesAndChaining) {
    EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc_of(""), 0u);
    EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    const std::string a = "12345", b = "6789";
    // The update continues from a finished CRC, not from the inverted inner state: the CRC of
    // "12345" extended by "6789" must equal the CRC of "123456789".
    EXPECT_EQ(crc32_update(crc_of(a), reinterpret_cast<const std::uint8_t*>(b.data()), b.size()),
              0xCBF43926u);
}

// The checksums come from libgcrypt; these vectors show it is called right
// (every algorithm, the whole input, results in place).
TEST(Digests, StandardVectors) {
    struct Case {
        std::string input;
        const char* md5;
        const char* sha1;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.input.data());
        const Digests d = digests(data, c.input.size());
        EXPECT_EQ(hex(d.md5), c.md5);
        EXPECT_EQ(hex(d.sha1), c.sha1);
        EXPECT_EQ(hex(d.sha256), c.sha256);
        // The single SHA-1 function and the combined one must agree, as the catalog uses both.
        EXPECT_EQ(hex(sha1(data, c.input.size())), c.sha1);
        EXPECT_EQ(d.crc32, crc32(c.input.size(), data));
    }
}

TEST(IdentifyCard, EveryCardWithAKnownCrcIsFoundWithItsRow) {
    // kKnownRows[3] is the entry for row 21, picked by its position in the list. An entry added
    // before it would need this index changed.
    for (const KnownRow& row : kKnownRows) {
        // Rows 21 and 22 share a CRC: the lower row wins.
        const KnownRow& c = row.row == 22 ? kKnownRows[3] : row;
        SCOPED_TRACE(row.title);
        std::vector<std::uint8_t> image = forged_card(c.head_crc);
        const std::vector<std::uint8_t> before = image;
        CardInfo info = caller_info();
        ASSERT_TRUE(identify_card(image.data(), info));
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.year, c.year);
        EXPECT_EQ(info.company, c.company);
        EXPECT_EQ(info.title_local, c.title_local);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.form, RomForm::Pce);
        EXPECT_EQ(image, before) << "a hit in the first search leaves the image alone";
    }
}

TEST(IdentifyCard, BitReversedCardIsFoundInTheSecondSearchAndLeftReversed) {
    // The card's bytes arrive bit-reversed relative to the stored CRC, and
    // its reset vector reads as a TurboGrafx-16 card.
    std::vector<std::uint8_t> stored = forged_card(0x5FEF923F);
    // Only the first 8 KiB of the copy are reversed, so the 64 bytes after them stay equal in both
    // buffers. The final comparison with stored then checks the reversal and the untouched tail at
    // once.
    std::vector<std::uint8_t> image = stored;
    reverseBits(image.data(), kIdentifyBytes);
    // A precondition of the test: if the reversed bytes already led to row 264, the second search
    // would not be needed.
    ASSERT_NE(find_card_by_head_crc(crc32(512, image.data())), 264);
    // Reversing 0xE0 gives 0x07, so the high byte of the reset vector no longer reads as it does
    // in the PC Engine form.
    ASSERT_EQ(detectRomForm(image.data(), kIdentifyBytes), RomForm::Tgx);

    CardInfo info = caller_info();
    ASSERT_TRUE(identify_card(image.data(), info));
    EXPECT_EQ(info.title, "Street Fighter II' - Champion Edition");
    EXPECT_EQ(info.size, 0x280000);
    EXPECT_EQ(info.form, RomForm::Tgx) << "form comes from the bytes as read, before any search";
    EXPECT_EQ(image, stored) << "the first 8 KiB are left reversed, the rest untouched";
}

TEST(IdentifyCard, MissesLeaveTheFirst8KiBReversedAndInfoAsTheCallerSetIt) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        RomForm form;
    };
    std::vector<std::uint8_t> unknown = forged_card(0x01234567);
    std::vector<std::uint8_t> crc_zero = forged_card(0);           // the word unknown rows hold
    std::vector<std::uint8_t> image_crc = forged_card(0xFDE08D6D); // row 0's whole-image CRC
    // The last two images have bytes that reversal does not change, 0xFF and 0x00, so the first
    // three are the ones that show the buffer being left reversed. The all-zero image is also the
    // one whose form cannot be told.
    const Case cases[] = {
        {"unknown card", unknown, RomForm::Pce},
        {"CRC 0, as rows without a known CRC store", crc_zero, RomForm::Pce},
        {"a whole-image CRC is not a first-512-byte CRC", image_crc, RomForm::Pce},
        {"erased flash card", std::vector<std::uint8_t>(kIdentifyBytes + 64, 0xFF), RomForm::Pce},
        {"all-zero read", std::vector<std::uint8_t>(kIdentifyBytes + 64, 0x00), RomForm::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // identify_card writes to the buffer it is given, so it gets a copy and c.image stays as
        // the reference for the checks below.
        std::vector<std::uint8_t> image = c.image;
        CardInfo info = caller_info();
        EXPECT_FALSE(identify_card(image.data(), info));
        EXPECT_EQ(info.form, c.form);
        EXPECT_EQ(info.title, "untouched");
        EXPECT_TRUE(info.year.empty() && info.company.empty() && info.title_local.empty());
        EXPECT_EQ(info.size, 12345);
        // Reverses one byte at a time to work out the expected value, independently of the buffer
        // version of reverseBits.
        for (std::int32_t i = 0; i < kIdentifyBytes; ++i)
            ASSERT_EQ(image[i], reverseBits(c.image[i])) << "offset " << i;
        EXPECT_TRUE(std::equal(image.begin() + kIdentifyBytes, image.end(),
                               c.image.begin() + kIdentifyBytes))
            << "bytes past 8 KiB are not touched";
    }
}
