#pragma once
// The image record: what the flash wrote, kept on the card so that a dump
// gives it back byte for byte. On the card, an image that ends in erased
// bytes (0xFF) looks like a smaller one, and a 384 KiB image in its 1 MiB
// layout like a 512 KiB one; the record names the size and the CRC-32 of
// the image as a dump saves it.
//
// It lies at the start of the chip's last 8 KiB piece (capacity - 8 KiB), in
// the chip's last 64 KiB sector, which the flash writes only when the image
// leaves that sector free. 32 bytes, little-endian, the rest of the piece
// erased (0xFF):
//
//   0x00  12  the magic text "QUELPA-IMAGE"
//   0x0C   1  the record's version, 1
//   0x0D   1  flags: bit 0 set when the flash cleared every sector between
//             the image and the record (a flash that kept what lay past the
//             image leaves it clear)
//   0x0E   2  0x0000
//   0x10   4  the image's size in bytes, as a dump saves it (384 KiB for
//             an image the card holds in the 1 MiB layout)
//   0x14   4  the CRC-32 of those bytes (the 384 KiB layout: card bytes
//             0..0x3FFFF, then 0x80000..0x9FFFF)
//   0x18   4  the CRC-32 of bytes 0x00..0x17
//   0x1C   4  0xFFFFFFFF

#include <cstddef>
#include <cstdint>

namespace quelpa {

constexpr std::uint32_t kImageRecordPiece = 8192;
// A 384 KiB image: the card holds it in the 1 MiB layout.
constexpr std::uint32_t kSplitImageSize = 0x60000;
constexpr std::uint32_t kImageRecordBytes = 32;
constexpr std::uint32_t kImageRecordSector = 65536;

struct ImageRecord {
    std::uint32_t size = 0;
    std::uint32_t crc32 = 0;
    // Every sector between the image and the record read erased after the flash.
    bool cleared_past = false;
};

enum class RecordState {
    None,    // no record: the magic text is not there
    Valid,   // magic, version and its own CRC-32 agree
    Damaged, // the magic text, but its own CRC-32 (or version) does not agree
};

// The record as it is written: kImageRecordBytes bytes at `out`.
void encode_image_record(const ImageRecord& record, std::uint8_t* out);

// Reads a record from `bytes` (at least kImageRecordBytes).
RecordState decode_image_record(const std::uint8_t* bytes, ImageRecord& record);

// The chip offset of the record's piece on a chip of `capacity` bytes.
std::uint32_t image_record_offset(std::uint32_t capacity);

// The bytes from the card's start the flash writes for an image of
// `image_size` bytes as a dump saves it: 1 MiB for the 384 KiB layout.
std::uint32_t card_range(std::uint32_t image_size);

// Whether an image covering `range` bytes from the card's start leaves the
// chip's last sector free, so the record has a place.
bool record_fits(std::uint32_t range, std::uint32_t capacity);

// The CRC-32 of an image of `image_size` bytes as the card holds it from
// its start in `card` (at least card_range(image_size) bytes): the 384 KiB
// layout's two parts, else the first `image_size` bytes.
std::uint32_t image_crc_on_card(const std::uint8_t* card, std::uint32_t image_size);

// Reads the first `length` bytes (a multiple of 512, at most
// kImageRecordPiece) of the record piece through the chip's last window and
// puts the window back on the card's start, in the mode the card is in.
// Needs a found device and the card's register block open (the probe and a
// window's selection open it). False when a command or the read failed.
bool read_image_record(std::uint32_t capacity, std::uint8_t* dst, std::size_t length = 512);

// The window (in 128 KiB units) and card address the record piece is read
// and written through on a chip of `capacity` bytes: the last 1 MiB window.
int image_record_window(std::uint32_t capacity);
std::uint32_t image_record_address(std::uint32_t capacity);

} // namespace quelpa
