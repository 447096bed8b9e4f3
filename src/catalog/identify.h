#pragma once
// Naming the inserted card: a CRC-32 of its first 512 bytes looked up in the
// built-in card table, and its byte form from the reset vector.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/card_database.h"
#include "romtools/transforms.h"

namespace quelpa {

// What identify_card learns about a card.
struct CardInfo {
    std::string title;       // romanised title
    std::string year;        // four characters; "19??" when unknown
    std::string company;     // publisher
    std::string title_local; // Japanese title as UTF-8; may be empty
    RomForm form = RomForm::Unknown;
    int size = 0; // card size in bytes
    int row = -1; // the card-table row, -1 when none named the card
    CardRegion region = CardRegion::Japan;
};

// Bytes of card data identify_card reads (and may bit-reverse in place).
constexpr std::int32_t kIdentifyBytes = 8192;

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF), zlib's: crc32(9, "123456789") is 0xCBF43926.
std::uint32_t crc32(std::size_t count, const std::uint8_t* data);

// Continues a CRC-32: crc32_update(crc32(a), b) is the CRC-32 of a followed
// by b; crc32_update(0, ...) starts a new one.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t count);

// SHA-1 of `count` bytes (libgcrypt).
std::array<std::uint8_t, 20> sha1(const std::uint8_t* data, std::size_t count);

// The checksums a dump is reported with: CRC-32, and MD5, SHA-1 and SHA-256
// (libgcrypt), all in one pass over the bytes.
struct Digests {
    std::uint32_t crc32 = 0;
    std::array<std::uint8_t, 16> md5{};
    std::array<std::uint8_t, 20> sha1{};
    std::array<std::uint8_t, 32> sha256{};
};
Digests digests(const std::uint8_t* data, std::size_t count);

// Looks the card up by the CRC-32 of image[0..511]. `image` holds at least
// kIdentifyBytes bytes read from card address 0. info.form is always set,
// from the bytes as given. When the first search misses, the first
// kIdentifyBytes bytes are bit-reversed in place and searched again; they
// stay reversed if that misses too, and then info keeps everything but
// `form` as the caller set it. Of two rows with the same CRC the lower wins.
bool identify_card(std::uint8_t* image, CardInfo& info);

// The card-table row `row` in `info` (title, year, company, local title, size,
// region and the row), keeping the form already worked out.
void fill_card_info(CardInfo& info, int row);

} // namespace quelpa
