#include "operations/image_record.h"

#include <algorithm>
#include <cstring>

#include "catalog/identify.h"
#include "device/commands.h"
#include "device/flash_family.h"
#include "device/protocol.h"

namespace quelpa {

namespace {

constexpr char kMagic[] = "QUELPA-IMAGE";
constexpr std::size_t kMagicBytes = sizeof kMagic - 1;
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kCheckedBytes = 0x18;

constexpr std::uint32_t kSplitLow = 0x40000;
constexpr std::uint32_t kSplitHigh = 0x80000;
constexpr std::uint32_t kSplitHighBytes = 0x20000;

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

} // namespace

void encode_image_record(const ImageRecord& record, std::uint8_t* out) {
    std::memset(out, 0xFF, kImageRecordBytes);
    std::memcpy(out, kMagic, kMagicBytes);
    out[0x0C] = kVersion;
    out[0x0D] = record.cleared_past ? 0x01 : 0x00;
    out[0x0E] = 0x00;
    out[0x0F] = 0x00;
    put32(out + 0x10, record.size);
    put32(out + 0x14, record.crc32);
    put32(out + 0x18, crc32(kCheckedBytes, out));
}

RecordState decode_image_record(const std::uint8_t* bytes, ImageRecord& record) {
    if (std::memcmp(bytes, kMagic, kMagicBytes) != 0)
        return RecordState::None;
    if (bytes[0x0C] != kVersion || get32(bytes + 0x18) != crc32(kCheckedBytes, bytes))
        return RecordState::Damaged;
    record.cleared_past = (bytes[0x0D] & 0x01) != 0;
    record.size = get32(bytes + 0x10);
    record.crc32 = get32(bytes + 0x14);
    return RecordState::Valid;
}

std::uint32_t image_record_offset(std::uint32_t capacity) {
    return capacity - kImageRecordPiece;
}

std::uint32_t card_range(std::uint32_t image_size) {
    return image_size == kSplitImageSize ? kFlashWindowBytes : image_size;
}

bool record_fits(std::uint32_t range, std::uint32_t capacity) {
    const std::uint64_t sectors_end = (static_cast<std::uint64_t>(range) + kImageRecordSector - 1) /
                                      kImageRecordSector * kImageRecordSector;
    return capacity >= 2 * kImageRecordSector && sectors_end + kImageRecordSector <= capacity;
}

std::uint32_t image_crc_on_card(const std::uint8_t* card, std::uint32_t image_size) {
    if (image_size != kSplitImageSize)
        return crc32(image_size, card);
    return crc32_update(crc32(kSplitLow, card), card + kSplitHigh, kSplitHighBytes);
}

int image_record_window(std::uint32_t capacity) {
    const std::uint32_t base = capacity > kFlashWindowBytes ? capacity - kFlashWindowBytes : 0;
    return static_cast<int>(base / kWindowUnit);
}

std::uint32_t image_record_address(std::uint32_t capacity) {
    return image_record_offset(capacity) -
           static_cast<std::uint32_t>(image_record_window(capacity)) * kWindowUnit;
}

bool read_image_record(std::uint32_t capacity, std::uint8_t* dst, std::size_t length) {
    if (capacity < kImageRecordSector)
        return false;
    const bool ok =
        bus_write(kRegisterWindow, static_cast<std::uint8_t>(image_record_window(capacity)))
            .complete(kBlockSize) &&
        read_dump(dst, length, image_record_address(capacity)) == length;
    return bus_write(kRegisterWindow, 0x00).complete(kBlockSize) && ok;
}

} // namespace quelpa
