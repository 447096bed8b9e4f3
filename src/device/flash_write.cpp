/*
 * Packs card data into command blocks in one shared buffer and hands them to send_commands in a
 * single call. Both writers count the blocks, refuse what cannot be carried, fill the buffer with
 * 0xFF, then encipher and copy piece by piece. Since they share the buffer, calls must not
 * overlap. Repeating a write needs a fresh copy of the data, or the enciphered parts are
 * enciphered twice.
 */
#include "device/flash_write.h"

#include "device/blowfish.h"
#include "device/cipher.h"
#include "device/commands.h"
#include "device/protocol.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quelpa {

namespace {

std::uint8_t* block_buffer() {
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kFlashBlockBufferSize]);
    return buffer.get();
}

// Rounds up: 1000 bytes at 498 per block give 999 / 498 + 1 = 3 blocks.
long block_count(long length, long per_block) {
    return length <= 0 ? 0 : (length - 1) / per_block + 1;
}

// Every byte a block does not set reads 0xFF. Only the blocks that are sent
// need filling; what lies beyond them never leaves the program.
std::uint8_t* prepared_buffer(long blocks) {
    std::uint8_t* buffer = block_buffer();
    std::memset(buffer, 0xFF, static_cast<std::size_t>(blocks) * kBlockSize);
    return buffer;
}

} // namespace

platform::WriteResult flash_write_v1(std::uint32_t address, std::uint8_t* data, long length) {
    const long blocks = block_count(length, kWriteV1MaxData);
    // Must precede prepared_buffer, whose fill would otherwise run past the end of the shared
    // buffer.
    if (static_cast<std::size_t>(blocks) > kFlashMaxBlocks)
        return {};
    if (address == 0 && length > 0 && length < kWriteV1EncipheredBytes)
        return {};
    if (address == 0 && length > 0)
        cipher_encipher(data, kWriteV1EncipheredBytes);

    std::uint8_t* buffer = prepared_buffer(blocks);
    long position = 0;
    for (long k = 0; k < blocks; ++k) {
        const long chunk = std::min<long>(kWriteV1MaxData, length - position);
        std::uint8_t* block = buffer + k * kBlockSize;
        set_block_opcode(block, OP_WRITE_V1);
        put_le24(block + kWriteV1AddressOffset, address);
        put_le16(block + kWriteV1LengthOffset, static_cast<std::uint16_t>(chunk));
        std::memcpy(block + kWriteV1DataOffset, data + position, static_cast<std::size_t>(chunk));
        address += static_cast<std::uint32_t>(chunk);
        position += kWriteV1MaxData;
    }
    // The marker and CRC are still unset here; send_commands stamps them once the block contents
    // are final.
    return send_commands(buffer, static_cast<std::size_t>(blocks) * kBlockSize);
}

platform::WriteResult flash_write_v3(std::uint32_t address, std::uint8_t* data, long length) {
    const long blocks = block_count(length, kWriteV3MaxData);
    if (static_cast<std::size_t>(blocks) > kFlashMaxBlocks)
        return {};
    // For 1000 bytes in 3 blocks this is 1000 - 996 = 4, too short for the 8 bytes enciphered per
    // piece, so the call is refused; 1004 bytes would pass.
    const long last = length - (blocks - 1) * static_cast<long>(kWriteV3MaxData);
    if (blocks > 0 && last < static_cast<long>(Blowfish::kBlockBytes))
        return {};

    std::uint8_t* buffer = prepared_buffer(blocks);
    long position = 0;
    for (long k = 0; k < blocks; ++k) {
        const long chunk = std::min<long>(kWriteV3MaxData, length - position);
        std::uint8_t* block = buffer + k * kBlockSize;
        set_block_opcode(block, OP_WRITE_V3);
        put_le32(block + kWriteV3AddressOffset, address & 0xFFFFFF);
        put_le32(block + kWriteV3LengthOffset, static_cast<std::uint32_t>(chunk));
        // Has to come before the copy, which takes the enciphered bytes into the block.
        cipher_encipher(data + position, static_cast<long>(Blowfish::kBlockBytes));
        std::memcpy(block + kWriteV3DataOffset, data + position, static_cast<std::size_t>(chunk));
        address += static_cast<std::uint32_t>(chunk);
        position += kWriteV3MaxData;
    }
    return send_commands(buffer, static_cast<std::size_t>(blocks) * kBlockSize);
}

} // namespace quelpa
