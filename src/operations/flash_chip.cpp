#include "flash_chip.h"

#include <cstring>

#include "device/protocol.h"

namespace quelpa {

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

} // namespace

bool unlock_registers() {
    bool ok = true;
    for (std::uint8_t b : kRegisterUnlock)
        ok = bus_write(kRegisterUnlockAddress, b).complete(kBlockSize) && ok;
    return ok;
}

int probe_flash_type() {
    unlock_registers();
    bus_write(kRegisterMode, 0x80);
    bus_write(kRegisterWindow, 0x00);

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
    return unlock_registers() &&
           bus_write(kRegisterWindow, static_cast<std::uint8_t>(unit)).complete(kBlockSize) &&
           bus_write(kRegisterMode, kModeRun).complete(kBlockSize);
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
