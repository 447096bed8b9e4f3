/*
 * Chained calls append 512-byte command blocks to one byte vector, which the tests then hand over
 * as the content of a single command file. Each helper ends in block(), directly or through
 * bus_write(), so the order of the calls is the order in which the device meets the blocks. The
 * write helpers also encipher, so their cipher must hold the key of the device under test.
 * pattern() supplies repeatable data to write and compare.
 */
#pragma once
// Builds command files the way the program sends them, for the emulator's
// tests.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/blowfish.h"
#include "device/protocol.h"

namespace quelpa::emu::test {

using Bytes = std::vector<std::uint8_t>;

class Commands {
public:
    Bytes bytes;

    Commands& block(std::uint16_t opcode, const std::uint8_t* params = nullptr,
                    std::size_t length = 0, std::uint8_t fill = 0) {
        std::uint8_t b[kBlockSize];
        std::memset(b, fill, sizeof b);
        set_block_opcode(b, opcode);
        if (params)
            std::memcpy(b + kParamOffset, params, length);
        // The stamp comes last because its CRC covers the opcode and parameters; a byte changed
        // afterwards makes the block bad.
        stamp_block(b);
        bytes.insert(bytes.end(), b, b + kBlockSize);
        return *this;
    }
    Commands& card_start() { return block(OP_CARD_START); }
    Commands& request_info() { return block(OP_REQUEST_INFO); }
    Commands& bus_write(std::uint32_t address, std::uint8_t value) {
        std::uint8_t p[4];
        put_le24(p, address);
        p[3] = value;
        return block(OP_BUS_WRITE, p, sizeof p);
    }
    Commands& unlock() {
        for (std::uint8_t v : kRegisterUnlock)
            bus_write(kRegisterUnlockAddress, v);
        return *this;
    }
    // Unlock, work mode, window 0: what the probe does first.
    Commands& open_registers(std::uint8_t window = 0) {
        return unlock().bus_write(kRegisterMode, kModeFlashWork).bus_write(kRegisterWindow, window);
    }
    Commands& identify(bool set_b) {
        // V1 chips listen at 0x555/0x2AA (set A), V3 chips at 0xAAA/0x555 (set B). The 0xF0 first
        // returns the chip to plain reading.
        const std::uint32_t f = set_b ? 0xAAA : 0x555, s = set_b ? 0x555 : 0x2AA;
        return bus_write(0, 0xF0).bus_write(f, 0xAA).bus_write(s, 0x55).bus_write(f, 0x90);
    }
    Commands& chip_erase(bool set_b) {
        const std::uint32_t f = set_b ? 0xAAA : 0x555, s = set_b ? 0x555 : 0x2AA;
        return bus_write(0, 0xF0).bus_write(f, 0xAA).bus_write(s, 0x55).bus_write(f, 0x80)
            .bus_write(f, 0xAA).bus_write(s, 0x55).bus_write(f, 0x10);
    }
    Commands& sector_erase(std::uint32_t sector_address) {
        return bus_write(0, 0xF0).bus_write(0xAAA, 0xAA).bus_write(0x555, 0x55)
            .bus_write(0xAAA, 0x80).bus_write(0xAAA, 0xAA).bus_write(0x555, 0x55)
            .bus_write(sector_address, 0x30);
    }
    // OP_WRITE_V1 blocks as the V1 writer cuts them: 502 bytes each, the
    // first 256 bytes of the data enciphered when `address` is 0.
    Commands& write_v1(const Blowfish& cipher, std::uint32_t address, Bytes data) {
        // `data` is a copy, so the caller's bytes stay plain for comparing. At address 0 it must
        // hold at least 256 bytes.
        if (address == 0)
            cipher.encipher(data.data(), 256);
        for (std::size_t at = 0; at < data.size(); at += kWriteV1MaxData) {
            const std::size_t chunk = std::min(kWriteV1MaxData, data.size() - at);
            // 3 address bytes, 2 length bytes and 502 data bytes make 507; a shorter last chunk
            // leaves 0xFF behind it.
            std::uint8_t p[kBlockSize - 5];
            std::memset(p, 0xFF, sizeof p);
            put_le24(p, static_cast<std::uint32_t>(address + at));
            put_le16(p + 3, static_cast<std::uint16_t>(chunk));
            std::memcpy(p + 5, data.data() + at, chunk);
            block(OP_WRITE_V1, p, sizeof p);
        }
        return *this;
    }
    // OP_WRITE_V3 blocks: 498 bytes each, the first 8 of each enciphered.
    Commands& write_v3(const Blowfish& cipher, std::uint32_t address, Bytes data) {
        for (std::size_t at = 0; at < data.size(); at += kWriteV3MaxData) {
            const std::size_t chunk = std::min(kWriteV3MaxData, data.size() - at);
            // The cipher works on 8 whole bytes, so the last chunk must not be shorter: 8192 bytes
            // end in a chunk of 224.
            cipher.encipher_block(data.data() + at);
            std::uint8_t p[kBlockSize - 5];
            std::memset(p, 0xFF, sizeof p);
            put_le32(p + 1, static_cast<std::uint32_t>(address + at));
            put_le32(p + 5, static_cast<std::uint32_t>(chunk));
            std::memcpy(p + 9, data.data() + at, chunk);
            block(OP_WRITE_V3, p, sizeof p);
        }
        return *this;
    }
};

inline Bytes pattern(std::size_t length, std::uint32_t seed) {
    Bytes b(length);
    // The arithmetic wraps at 32 bits, so a seed gives the same bytes on each run, and a short
    // pattern is the start of a longer one.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

} // namespace quelpa::emu::test
