/*
 * Drives the device through files: commands are fixed-size blocks written to one file under the
 * device root, and dumps and replies are read from others. The single and batch senders fill in
 * blocks and pass them to send_commands, which stamps and writes them.
 */
#include "device/commands.h"

#include "device/discovery.h"
#include "device/protocol.h"

#include <vector>

namespace quelpa {

namespace {

WriteResult send_single(std::uint16_t opcode, std::uint32_t address = 0, std::uint8_t value = 0,
                        bool has_address = false) {
    // Zeroed first, so bytes a command doesn't use go out as 0.
    std::uint8_t block[kBlockSize] = {};
    set_block_opcode(block, opcode);
    if (has_address) {
        put_le24(block + kBusWriteAddressOffset, address);
        block[kBusWriteValueOffset] = value;
    }
    return send_commands(block, sizeof block);
}

} // namespace

WriteResult send_commands(std::uint8_t* blocks, std::size_t size) {
    // Without a device root nothing is written and the caller gets a default WriteResult.
    if (device_root().empty())
        return {};
    // Stamps the caller's buffer in place, after all other fields are set.
    for (std::size_t at = 0; at + kBlockSize <= size; at += kBlockSize)
        stamp_block(blocks + at);
    return platform::current().write_file(device_path(kCommandFileName), blocks, size);
}

std::size_t read_dump(std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
    if (device_root().empty())
        return 0;
    return read_file_unbuffered(device_path(kDumpFileName), dst, length, offset, kDumpReadPiece);
}

std::size_t write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    return platform::current().write_file(path, data, size).written;
}

WriteResult card_start() {
    return send_single(OP_CARD_START);
}

WriteResult bus_write(std::uint32_t address, std::uint8_t value) {
    return send_single(OP_BUS_WRITE, address, value, true);
}

WriteResult bus_write_batch(const std::uint32_t* addresses, const std::uint8_t* values,
                            int count) {
    // A negative count would turn into a huge size in the cast below.
    if (count < 0)
        count = 0;
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(count) * kBlockSize, 0);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* block = blocks.data() + static_cast<std::size_t>(i) * kBlockSize;
        set_block_opcode(block, OP_BUS_WRITE);
        put_le24(block + kBusWriteAddressOffset, addresses[i]);
        block[kBusWriteValueOffset] = values[i];
    }
    // All blocks go out in one write, in array order.
    return send_commands(blocks.data(), blocks.size());
}

std::size_t request_info(std::uint8_t* dst) {
    // The reply is read only after the whole command block was written; 0 means there is none.
    if (!send_single(OP_REQUEST_INFO).complete(kBlockSize))
        return 0;
    return read_file_unbuffered(device_path(kInfoFileName), dst, kInfoReplySize, kReplyOffset);
}

} // namespace quelpa
