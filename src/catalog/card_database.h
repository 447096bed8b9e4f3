#pragma once
// The built-in table of HuCards the program recognises: 424 rows of 252 bytes,
// in the layout below, generated from data/cards.tsv (321 Japanese HuCards,
// then 98 American TurboChips, then 5 SuperGrafx cards). Beside it, row by
// row: whether the row's CRC-32 of the first 512 bytes is known, the SHA-1 of
// the whole card image, and the card's region.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelpa {

constexpr int kCardCount = 424;
constexpr int kCardRowSize = 252;

// Row layout. Texts are zero-terminated and zero-padded; words little-endian.
constexpr int kCardTitleOffset = 0; // romanised title, ASCII
constexpr int kCardTitleSize = 90;
constexpr int kCardYearOffset = 90; // "1987".."1994" or "19??"
constexpr int kCardYearSize = 10;
constexpr int kCardCompanyOffset = 100; // publisher, ASCII
constexpr int kCardCompanySize = 50;
constexpr int kCardLocalTitleOffset = 150; // Japanese title, code page 936 (GBK) bytes
constexpr int kCardLocalTitleSize = 90;
constexpr int kCardSizeOffset = 240;     // card size in bytes
constexpr int kCardImageCrcOffset = 244; // CRC-32 of the whole image, unique per row
constexpr int kCardHeadCrcOffset = 248;  // CRC-32 of the first 512 bytes; 0 where unknown

using CardRowBytes = std::array<std::uint8_t, kCardRowSize>;
using CardTable = std::array<CardRowBytes, kCardCount>;

// The table, contiguous and read-only (kCardCount * kCardRowSize bytes).
extern const CardTable card_database;

// Where a card was sold. The list holds every image in the PC Engine byte
// form; an American card is matched in either form.
enum class CardRegion { Japan, Usa, JapanSuperGrafx };

// "Japan", "USA" or "Japan, SuperGrafx": how reports and JSON name it.
const char* card_region_name(CardRegion region);
// "Japan", "USA" or "Japan" (a SuperGrafx card is Japanese): for file names.
const char* card_region_short(CardRegion region);

// The region of `row` (Japan for a row out of range).
CardRegion card_region(int row);

// Whether the word at kCardHeadCrcOffset of `row` is a real CRC. Only a few
// rows carry one; the lookup never matches the others.
bool card_head_crc_known(int row);

// SHA-1 of the whole image of `row`.
std::array<std::uint8_t, 20> card_sha1(int row);

// One row decoded: texts as UTF-8, words as numbers.
struct CardRecord {
    std::string title;
    std::string year;
    std::string company;
    std::string title_local; // decoded from GBK; may be empty
    std::int32_t size = 0;
    std::uint32_t image_crc32 = 0;
    std::uint32_t head_crc32 = 0;
    bool head_crc_known = false;
    std::array<std::uint8_t, 20> sha1{};
    CardRegion region = CardRegion::Japan;
};

// Row `row` (0 .. kCardCount - 1) decoded.
CardRecord card_record(int row);

// The first row whose known first-512-byte CRC equals `crc`, or -1.
int find_card_by_head_crc(std::uint32_t crc);

// The row whose whole image has this size and CRC-32, or -1. Callers that
// also have the SHA-1 should compare it with card_sha1 of the row.
int find_card_by_image(std::int32_t size, std::uint32_t crc);

// Decodes code page 936 (GBK) bytes to UTF-8 on every system. A byte sequence
// that is not GBK becomes U+FFFD and decoding goes on.
std::string gbk_to_utf8(std::string_view gbk);

} // namespace quelpa
