/*
 * Runs flash_write_v1 and flash_write_v3 against a fake platform, then compares both the caller's
 * buffer and the captured command file with expected bytes. The fixture gives one key to the code
 * under test and to a separate Blowfish object, so expected ciphertext is computed apart from the
 * code being checked. The layout tests walk the last write in steps of 512 bytes and compare
 * header, data and padding. The remaining tests cover empty, refused and largest lengths and a
 * file that cannot be created.
 */
#include "device/flash_write.h"

#include "device/blowfish.h"
#include "device/cipher.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

namespace quelpa {
namespace {


const std::uint8_t kKey[8] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};

// The i >> 8 term is needed because i * 31 alone repeats after 256 bytes. With it index 0 gives 0
// and index 256 gives 1, so data taken from an offset that is wrong by 256 does not match.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
    return v;
}

class FlashWrite : public test::FoundDeviceTest {
protected:
    void SetUp() override {
        FoundDeviceTest::SetUp();
        cipher_set_key(kKey);
        reference.set_key(kKey, 8);
    }

    Blowfish reference;
};

TEST_F(FlashWrite, V1AwayFromAWindowStartEnciphersNothing) {
    std::vector<std::uint8_t> data = pattern(8192);
    const std::vector<std::uint8_t> original = data;
    // At 502 data bytes per block, 8192 bytes make 16 full blocks (8032 bytes) and one of 160,
    // hence 17 blocks.
    EXPECT_TRUE(flash_write_v1(0x2000, data.data(), 8192).complete(17 * 512));
    EXPECT_EQ(data, original);

    const std::vector<std::uint8_t>& file = fake.last_write();
    ASSERT_EQ(file.size(), 17u * 512);
    for (int k = 0; k < 17; ++k) {
        const std::uint8_t* b = file.data() + 512 * k;
        SCOPED_TRACE(k);
        EXPECT_TRUE(block_is_valid(b));
        EXPECT_EQ(block_opcode(b), OP_WRITE_V1);
        const std::uint32_t chunk = k < 16 ? 502 : 160;
        // The v1 header has a 24-bit address at byte 3 and a 16-bit length at byte 6. Data starts
        // at 8, and 8 + 502 = 510 leaves the last two bytes for the CRC.
        EXPECT_EQ(get_le24(b + 3), 0x2000u + 502u * k);
        EXPECT_EQ(get_le16(b + 6), chunk);
        EXPECT_TRUE(std::equal(b + 8, b + 8 + chunk, original.begin() + 502 * k));
        // For a full chunk this range is empty and the check holds trivially; in the last block it
        // covers bytes 168 to 509.
        EXPECT_TRUE(std::all_of(b + 8 + chunk, b + 510, [](std::uint8_t x) { return x == 0xFF; }));
    }
    // 0x2000 + 16 * 502 = 16224 = 0x3F60.
    EXPECT_EQ(get_le24(file.data() + 16 * 512 + 3), 0x3F60u);
}

TEST_F(FlashWrite, V1AtAWindowStartEnciphersTheFirst256BytesInPlace) {
    std::vector<std::uint8_t> data = pattern(8192);
    std::vector<std::uint8_t> expected = data;
    reference.encipher(expected.data(), 256);
    EXPECT_TRUE(flash_write_v1(0, data.data(), 8192).complete(17 * 512));
    // The ciphertext replaces the plain bytes in the caller's own buffer, so after the call that
    // buffer no longer holds the original image.
    EXPECT_EQ(data, expected);
    const std::uint8_t* b0 = fake.last_write().data();
    EXPECT_EQ(get_le24(b0 + 3), 0u);
    // One block carries the whole enciphered part: 256 enciphered bytes followed by 246 plain
    // ones.
    EXPECT_TRUE(std::equal(b0 + 8, b0 + 8 + 502, expected.begin()));
}

TEST_F(FlashWrite, V3EnciphersTheFirst8BytesOfEveryPiece) {
    std::vector<std::uint8_t> data = pattern(8192);
    std::vector<std::uint8_t> expected = data;
    // Enciphering restarts at each piece: bytes 0 to 7, 498 to 505 and so on, up to the last piece
    // at 7968.
    for (int k = 0; k < 17; ++k)
        reference.encipher_block(expected.data() + 498 * k);
    EXPECT_TRUE(flash_write_v3(0x4000, data.data(), 8192).complete(17 * 512));
    EXPECT_EQ(data, expected);

    const std::vector<std::uint8_t>& file = fake.last_write();
    ASSERT_EQ(file.size(), 17u * 512);
    for (int k = 0; k < 17; ++k) {
        const std::uint8_t* b = file.data() + 512 * k;
        SCOPED_TRACE(k);
        EXPECT_TRUE(block_is_valid(b));
        EXPECT_EQ(block_opcode(b), OP_WRITE_V3);
        EXPECT_EQ(b[3], 0xFF);
        const std::uint32_t chunk = k < 16 ? 498 : 224;
        // The v3 header is longer than the v1 one: a 32-bit address at byte 4 and a 32-bit length
        // at byte 8. Data starts at 12, which leaves 498 bytes before the CRC.
        EXPECT_EQ(get_le32(b + 4), 0x4000u + 498u * k);
        EXPECT_EQ(get_le32(b + 8), chunk);
        EXPECT_TRUE(std::equal(b + 12, b + 12 + chunk, expected.begin() + 498 * k));
        EXPECT_TRUE(std::all_of(b + 12 + chunk, b + 510, [](std::uint8_t x) { return x == 0xFF; }));
        // The device gets the plain bytes back with the same key.
        std::uint8_t head[8];
        std::copy(b + 12, b + 20, head);
        reference.decipher_block(head);
        // The temporary vector lives until the end of this statement, so its iterator stays valid
        // during the comparison.
        EXPECT_TRUE(std::equal(head, head + 8, pattern(8192).begin() + 498 * k));
    }
}

TEST_F(FlashWrite, V3With498BytesEnciphersOnlyBytes0To7) {
    std::vector<std::uint8_t> data = pattern(498);
    const std::vector<std::uint8_t> original = data;
    EXPECT_TRUE(flash_write_v3(0, data.data(), 498).complete(512));
    EXPECT_FALSE(std::equal(data.begin(), data.begin() + 8, original.begin()));
    EXPECT_TRUE(std::equal(data.begin() + 8, data.end(), original.begin() + 8));
}

TEST_F(FlashWrite, EmptyLengthWritesAnEmptyCommandFile) {
    std::uint8_t data[8] = {};
    EXPECT_TRUE(flash_write_v1(0, data, 0).complete(0));
    EXPECT_TRUE(fake.last_write().empty());
    // A length of zero or below is no error: a command file is still written, with no bytes in it.
    EXPECT_TRUE(flash_write_v3(0, data, -1).complete(0));
    EXPECT_TRUE(fake.last_write().empty());
}

TEST_F(FlashWrite, CallsTheBlocksCannotCarryAreRefusedUntouched) {
    struct Case {
        const char* name;
        bool v3;
        std::uint32_t address;
        long length;
    };
    // Each row breaks one limit. 100 bytes cannot supply the 256 to encipher at a window start,
    // and a last piece of 5 is shorter than a cipher block of 8. The two long rows need a 6145th
    // block; their address 0x100 and the v3 remainder of 100 keep the other limits out of play.
    const Case cases[] = {
        {"v1 at 0 shorter than 256", false, 0, 100},
        {"v3 last piece shorter than 8", true, 0x100, 498 + 5},
        {"v1 beyond the block buffer", false, 0x100, 6144L * 502 + 1},
        {"v3 beyond the block buffer", true, 0x100, 6144L * 498 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data = pattern(static_cast<std::size_t>(c.length));
        const std::vector<std::uint8_t> original = data;
        // The count is taken before the call, since a refusal must write no file at all, unlike a
        // zero length, which writes an empty one.
        const std::size_t writes = fake.writes.size();
        const platform::WriteResult r = c.v3 ? flash_write_v3(c.address, data.data(), c.length)
                                             : flash_write_v1(c.address, data.data(), c.length);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(fake.writes.size(), writes);
        EXPECT_EQ(data, original);
    }
}

TEST_F(FlashWrite, LargestCallFillsTheBlockBuffer) {
    // 6144 full blocks is the upper limit; one byte more is among the refused cases above.
    std::vector<std::uint8_t> data = pattern(6144 * 502);
    EXPECT_TRUE(flash_write_v1(0x100, data.data(), static_cast<long>(data.size()))
                    .complete(kFlashBlockBufferSize));
}

TEST_F(FlashWrite, ReportsACommandFileThatCouldNotBeWritten) {
    fake.fail_create = true;
    std::vector<std::uint8_t> data = pattern(8192);
    EXPECT_FALSE(flash_write_v3(0x2000, data.data(), 8192).complete(17 * 512));
}

} // namespace
} // namespace quelpa
