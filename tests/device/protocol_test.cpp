/*
 * Pins the byte format of command blocks: CRC, marker, opcode and little-endian fields. Values
 * written by the helpers are compared with literal bytes as well as read back, so the same mistake
 * in a writer and its reader still shows. A block is stamped last, because the CRC covers the
 * bytes set before it.
 */
#include "device/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quelpa {
namespace {

TEST(Crc16, CheckValue) {
    const char* text = "123456789";
    // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits; strlen leaves
    // the terminating zero out.
    EXPECT_EQ(crc16_xmodem(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)), 0x31C3);
}

TEST(Crc16, BlockCrcCoversBytes0To509Only) {
    std::uint8_t block[kBlockSize] = {};
    block[0] = 'Z';
    const std::uint16_t crc = block_crc16(block);
    block[510] = 0x12;
    block[511] = 0x34;
    EXPECT_EQ(block_crc16(block), crc);
    block[509] = 1;
    EXPECT_NE(block_crc16(block), crc);
}

TEST(Block, StampSetsMarkerAndCrcHighByteFirst) {
    std::uint8_t block[kBlockSize] = {};
    set_block_opcode(block, OP_CARD_START);
    stamp_block(block);
    EXPECT_EQ(block[0], 0x5A);
    // The opcode 0x0111 is stored low byte first, while the CRC 0xD438 at the end is stored high
    // byte first.
    EXPECT_EQ(block[1], 0x11);
    EXPECT_EQ(block[2], 0x01);
    EXPECT_EQ(block[510], 0xD4);
    EXPECT_EQ(block[511], 0x38);
    EXPECT_TRUE(block_is_valid(block));
    EXPECT_EQ(block_opcode(block), OP_CARD_START);
    block[100] ^= 1;
    EXPECT_FALSE(block_is_valid(block));
    // Flipping the same bit again restores a valid block for the marker check.
    block[100] ^= 1;
    block[0] = 'Y';
    EXPECT_FALSE(block_is_valid(block));
}

TEST(Fields, LittleEndian) {
    std::uint8_t b[4] = {};
    put_le24(b, 0x123456);
    EXPECT_EQ(b[0], 0x56);
    EXPECT_EQ(b[2], 0x12);
    EXPECT_EQ(get_le24(b), 0x123456u);
    put_le32(b, 0xA1B2C3D4);
    EXPECT_EQ(b[3], 0xA1);
    EXPECT_EQ(get_le32(b), 0xA1B2C3D4u);
    put_le16(b, 0xBEEF);
    EXPECT_EQ(get_le16(b), 0xBEEF);
}

TEST(Opcodes, Values) {
    EXPECT_EQ(OP_CARD_START, 0x0111);
    EXPECT_EQ(OP_BUS_WRITE, 0x0211);
    EXPECT_EQ(OP_WRITE_V1, 0x0311);
    EXPECT_EQ(OP_WRITE_V3, 0x0511);
    EXPECT_EQ(OP_REQUEST_INFO, 0x04F0);
    EXPECT_EQ(OP_SET_BOOT_TARGET, 0x07F0);
    EXPECT_EQ(OP_UPDATE_BEGIN, 0x0AF0);
    EXPECT_EQ(OP_PAGE_ERASE, 0xE0F0);
    EXPECT_EQ(OP_PAGE_CHECK, 0xE2F0);
    EXPECT_EQ(OP_PAGE_WRITE, 0xE4F0);
    EXPECT_EQ(OP_RESTART, 0xFFF0);
}

} // namespace
} // namespace quelpa
