#include "flash_chip.h"

#include <algorithm>
#include <cstring>

#include "device/protocol.h"

namespace quelpa {

namespace {

struct AddressSet {
    std::uint32_t first;
    std::uint32_t second;
};

AddressSet address_set(const FlashFamily& f) {
    return {f.first, f.second};
}

constexpr std::size_t kAnswerSize = 1024;

WriteResult send_identify(AddressSet s) {
    const std::uint32_t addresses[] = {0x000, s.first, s.second, s.first};
    const std::uint8_t values[] = {0xF0, 0xAA, 0x55, 0x90};
    return bus_write_batch(addresses, values, 4);
}

WriteResult send_erase(AddressSet s, std::uint32_t last_address, std::uint8_t last_value) {
    const std::uint32_t addresses[] = {0x000,   s.first,  s.second,    s.first,
                                       s.first, s.second, last_address};
    const std::uint8_t values[] = {0xF0, 0xAA, 0x55, 0x80, 0xAA, 0x55, last_value};
    return bus_write_batch(addresses, values, 7);
}

// A chip in identify mode repeats its id every 64 bytes; erased or absent
// flash reads 0xFF and an empty bus 0x00.
bool answers_identify(const std::uint8_t* answer) {
    return std::memcmp(answer, answer + 64, 4) == 0 && answer[0] != 0xFF && answer[0] != 0x00;
}

// Sends the identify sequence, reads the answer and puts the chip back into
// read mode. False when the answer could not be read whole.
bool identify(AddressSet s, std::uint8_t* answer) {
    send_identify(s);
    const std::size_t n = read_dump(answer, kAnswerSize, 0);
    bus_write(0x000, 0xF0);
    return n == kAnswerSize;
}

// The unlock sequence, then `count` register writes, in one command file:
// the device runs its blocks in file order, as it would run them from as
// many files.
WriteResult send_unlocked(const std::uint32_t* addresses, const std::uint8_t* values, int count) {
    constexpr int kUnlockCount = static_cast<int>(kRegisterUnlock.size());
    std::uint32_t a[kUnlockCount + 2];
    std::uint8_t v[kUnlockCount + 2];
    for (int i = 0; i < kUnlockCount; ++i) {
        a[i] = kRegisterUnlockAddress;
        v[i] = kRegisterUnlock[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < count && i < 2; ++i) {
        a[kUnlockCount + i] = addresses[i];
        v[kUnlockCount + i] = values[i];
    }
    return bus_write_batch(a, v, kUnlockCount + std::min(count, 2));
}

// The CFI query structure (JEDEC JESD68.01 "Common Flash Interface", and
// Intel's AP-646 "Common Flash Interface (CFI) and Command Sets"): 0x98
// written to 0x55, in units of the chip's widest bus, puts the chip in query
// mode; offsets 0x10..0x12 then read 'Q', 'R', 'Y' and offset 0x27 the
// device size as n for 2^n bytes, on data lines D7..D0. An x8 chip answers
// offset k at byte address k. An x16 chip in byte mode takes the command at
// 0xAA and answers offset k at byte addresses 2k and 2k + 1: the table
// "Example of Query Structure Output of a x16- and x8-Capable Device" of the
// Numonyx Embedded Flash Memory (J3 65 nm) datasheet shows "Q" at 20h and 21h,
// "R" at 22h and 23h, "Y" at 24h and 25h
// (https://www.qdatasheet.com/pdf-view/RC28F128J3F75-Micron?page=58&vm=html).
// A reset (0xF0) ends query mode, as it ends identify mode.
constexpr std::size_t kCfiQ = 0x10;
constexpr std::size_t kCfiDeviceSize = 0x27;

// The size a CFI answer names, 0 when it is none: no 'QRY', the card's data
// as read mode shows it, or a size below one sector or beyond 2 GiB.
std::uint32_t cfi_size(const FlashFamily& f, const std::uint8_t* answer,
                       const std::uint8_t* plain) {
    const std::size_t stride = f.cfi == CfiAddressing::ByteMode ? 2 : 1;
    auto at = [&](std::size_t offset) { return answer[offset * stride]; };
    if (at(kCfiQ) != 'Q' || at(kCfiQ + 1) != 'R' || at(kCfiQ + 2) != 'Y' ||
        std::memcmp(answer, plain, kAnswerSize) == 0)
        return 0;
    const unsigned n = at(kCfiDeviceSize);
    return n >= 16 && n <= 31 ? std::uint32_t{1} << n : 0;
}

// Sends the CFI query of `f`, reads the answer and puts the chip back into
// read mode. False when the answer could not be read whole.
bool query_cfi(const FlashFamily& f, std::uint8_t* answer) {
    const std::uint32_t addresses[] = {0x000, f.cfi_query_address};
    const std::uint8_t values[] = {0xF0, 0x98};
    bus_write_batch(addresses, values, 2);
    const std::size_t n = read_dump(answer, kAnswerSize, 0);
    bus_write(0x000, 0xF0);
    return n == kAnswerSize;
}

// What the card's first bytes hold in read mode, with the card in flash
// work mode on its first window: an answer equal to it is card data, not a
// chip that switched into identify or query mode.
bool read_plain(std::uint8_t* plain) {
    const std::uint32_t work[] = {kRegisterMode, kRegisterWindow};
    const std::uint8_t work_values[] = {kModeFlashWork, 0x00};
    send_unlocked(work, work_values, 2);
    bus_write(0x000, 0xF0);
    return read_dump(plain, kAnswerSize, 0) == kAnswerSize;
}

// The family that answers identify, tried in the table's order.
int identify_family(const std::uint8_t* plain) {
    alignas(4096) std::uint8_t answer[kAnswerSize];
    for (const FlashFamily* f = flash_families_begin(); f != flash_families_end(); ++f) {
        if (!identify(address_set(*f), answer))
            return FLASH_TYPE_NONE;
        if (answers_identify(answer) && std::memcmp(answer, plain, kAnswerSize) != 0)
            return f->type;
    }
    return FLASH_TYPE_NONE;
}

} // namespace

int probe_flash_type() {
    alignas(4096) std::uint8_t plain[kAnswerSize];
    return read_plain(plain) ? identify_family(plain) : FLASH_TYPE_NONE;
}

FlashProbe probe_flash() {
    FlashProbe probe;
    alignas(4096) std::uint8_t plain[kAnswerSize];
    if (!read_plain(plain))
        return probe;
    probe.type = identify_family(plain);
    const FlashFamily* f = flash_family(probe.type);
    if (!f)
        return probe;
    alignas(4096) std::uint8_t answer[kAnswerSize];
    if (query_cfi(*f, answer))
        probe.cfi_bytes = cfi_size(*f, answer, plain);
    probe.capacity = usable_capacity(probe.type, probe.cfi_bytes);
    return probe;
}

std::uint32_t query_cfi_size(int type) {
    const FlashFamily* f = flash_family(type);
    alignas(4096) std::uint8_t plain[kAnswerSize];
    alignas(4096) std::uint8_t answer[kAnswerSize];
    if (!f || !read_plain(plain) || !query_cfi(*f, answer))
        return 0;
    return cfi_size(*f, answer, plain);
}

bool unlock_registers() {
    return send_unlocked(nullptr, nullptr, 0).complete(kRegisterUnlock.size() * kBlockSize);
}

ChipActivity chip_activity() {
    alignas(4096) std::uint8_t first[kBlockSize];
    alignas(4096) std::uint8_t second[kBlockSize];
    if (read_dump(first, kBlockSize, 0) != kBlockSize ||
        read_dump(second, kBlockSize, 0) != kBlockSize)
        return ChipActivity::Unreadable;
    // A running erase or program toggles DQ6 on every read of the chip, so
    // the mark is that bit changing in every byte between the two reads. A
    // pattern within one read proves nothing: card data may alternate the
    // bit from byte to byte (and then reads the same twice), and a card once
    // taken for busy that way could never be erased or read again. A bit
    // that flips by chance on the way never changes it everywhere.
    constexpr std::uint8_t kToggleBit = 0x40;
    bool across = true;
    for (std::size_t i = 0; i < kBlockSize && across; ++i)
        across = ((first[i] ^ second[i]) & kToggleBit) != 0;
    return across ? ChipActivity::Busy : ChipActivity::Idle;
}

bool select_window(int unit) {
    const std::uint32_t registers[] = {kRegisterWindow, kRegisterMode};
    const std::uint8_t values[] = {static_cast<std::uint8_t>(unit), kModeRun};
    return send_unlocked(registers, values, 2).complete((kRegisterUnlock.size() + 2) * kBlockSize);
}

bool select_first_window() {
    return select_window(0);
}

WriteResult erase_chip(int type) {
    const FlashFamily* f = flash_family(type);
    const AddressSet s = address_set(f ? *f : *flash_family(FLASH_TYPE_V3));
    return send_erase(s, s.first, 0x10);
}

WriteResult erase_sector(int sector_address) {
    const AddressSet s = address_set(*flash_family(FLASH_TYPE_V3));
    return send_erase(s, static_cast<std::uint32_t>(sector_address), 0x30);
}

} // namespace quelpa
