#include "flash_chip.h"

#include <algorithm>
#include <cstring>

#include "device/protocol.h"

namespace quelpa {

const char* flash_chip_name(int type) {
    return type == FLASH_TYPE_V1 ? "V1" : type == FLASH_TYPE_V3 ? "V3" : "none";
}

namespace {

struct AddressSet {
    std::uint32_t first;
    std::uint32_t second;
};
constexpr AddressSet kSetA{0x555, 0x2AA};
constexpr AddressSet kSetB{0xAAA, 0x555};

constexpr std::size_t kAnswerSize = 1024;

WriteResult send_identify(AddressSet s) {
    const std::uint32_t addresses[] = {0x000, s.first, s.second, s.first};
    const std::uint8_t values[] = {0xF0, 0xAA, 0x55, 0x90};
    return bus_write_batch(addresses, values, 4);
}

WriteResult send_erase(AddressSet s, std::uint32_t last_address, std::uint8_t last_value) {
    const std::uint32_t addresses[] = {0x000, s.first, s.second, s.first, s.first, s.second, last_address};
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

} // namespace

bool unlock_registers() {
    return send_unlocked(nullptr, nullptr, 0).complete(kRegisterUnlock.size() * kBlockSize);
}

int probe_flash_type() {
    const std::uint32_t work[] = {kRegisterMode, kRegisterWindow};
    const std::uint8_t work_values[] = {kModeFlashWork, 0x00};
    send_unlocked(work, work_values, 2);

    // What the addresses hold in read mode: an answer equal to it is card
    // data, not a chip that switched into identify mode.
    alignas(4096) std::uint8_t plain[kAnswerSize];
    bus_write(0x000, 0xF0);
    if (read_dump(plain, kAnswerSize, 0) != kAnswerSize)
        return FLASH_TYPE_NONE;
    auto chip_answered = [&](const std::uint8_t* answer) {
        return answers_identify(answer) && std::memcmp(answer, plain, kAnswerSize) != 0;
    };

    alignas(4096) std::uint8_t answer[kAnswerSize];
    if (!identify(kSetA, answer))
        return FLASH_TYPE_NONE;
    if (chip_answered(answer))
        return FLASH_TYPE_V1;
    if (!identify(kSetB, answer))
        return FLASH_TYPE_NONE;
    return chip_answered(answer) ? FLASH_TYPE_V3 : FLASH_TYPE_NONE;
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
    const AddressSet s = type == FLASH_TYPE_V1 ? kSetA : kSetB;
    return send_erase(s, s.first, 0x10);
}

WriteResult erase_sector(int sector_address) {
    return send_erase(kSetB, static_cast<std::uint32_t>(sector_address), 0x30);
}

} // namespace quelpa
