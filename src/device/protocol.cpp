/*
 * Stamps and checks command blocks and packs their little-endian fields. Opcode and parameters go
 * in first and stamp_block comes last, since the CRC covers every byte before it and a later
 * change leaves it stale. The CRC table is constant, so the functions share no mutable state. None
 * of them can tell whether a buffer is large enough; that is up to the caller.
 */
#include "device/protocol.h"

namespace quelpa {

namespace {

// entry[k][x]: the CRC of the byte x followed by k zero bytes. With eight
// of them the CRC takes eight bytes a step (slicing), which matters for the
// 17 blocks of every flash piece.
struct Crc16Table {
    std::uint16_t entry[8][256];
    constexpr Crc16Table() : entry() {
        for (int i = 0; i < 256; ++i) {
            std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entry[0][i] = crc;
        }
        // Row k adds one zero byte to row k - 1, so the rows must be filled in rising order. For
        // entry[1][1], prev is 0x1021, giving 0x2100 ^ entry[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) {
                const std::uint16_t prev = entry[k - 1][i];
                entry[k][i] = static_cast<std::uint16_t>((prev << 8) ^ entry[0][prev >> 8]);
            }
    }
};

// Built at compile time, so there is no first-use race between threads.
constexpr Crc16Table kCrc16Table;

} // namespace

std::uint16_t crc16_xmodem(const std::uint8_t* data, std::size_t length) {
    const auto& t = kCrc16Table.entry;
    std::uint16_t crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t* d = data + i;
        // The 16-bit CRC so far overlaps just the first two bytes. d[0] has seven bytes after it
        // and takes row 7; d[7] has none and takes row 0.
        crc = static_cast<std::uint16_t>(t[7][(crc >> 8) ^ d[0]] ^ t[6][(crc & 0xFF) ^ d[1]] ^
                                         t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^ t[2][d[5]] ^
                                         t[1][d[6]] ^ t[0][d[7]]);
    }
    // The 510 bytes of a block take 63 steps of eight, which leaves six bytes for this loop.
    for (; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ data[i]]);
    return crc;
}

std::uint16_t block_crc16(const std::uint8_t* block) {
    return crc16_xmodem(block, kCrcOffset);
}

void stamp_block(std::uint8_t* block) {
    block[0] = kBlockMarker;
    const std::uint16_t crc = block_crc16(block);
    block[kCrcOffset] = static_cast<std::uint8_t>(crc >> 8);
    block[kCrcOffset + 1] = static_cast<std::uint8_t>(crc & 0xFF);
}

bool block_is_valid(const std::uint8_t* block) {
    // The CRC alone would accept a block of zeros, because its CRC is 0.
    if (block[0] != kBlockMarker)
        return false;
    const std::uint16_t crc = block_crc16(block);
    return block[kCrcOffset] == (crc >> 8) && block[kCrcOffset + 1] == (crc & 0xFF);
}

std::uint16_t block_opcode(const std::uint8_t* block) {
    return get_le16(block + kOpcodeOffset);
}

void set_block_opcode(std::uint8_t* block, std::uint16_t opcode) {
    put_le16(block + kOpcodeOffset, opcode);
}

void put_le16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_le24(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
}

void put_le32(std::uint8_t* p, std::uint32_t value) {
    put_le24(p, value);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint16_t get_le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get_le24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

std::uint32_t get_le32(const std::uint8_t* p) {
    // The cast keeps the shift unsigned; as int, a top byte of 0x80 or more would run into the
    // sign bit.
    return get_le24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace quelpa
