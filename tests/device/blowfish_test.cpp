#include "device/blowfish.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace quelpa {
namespace {

using Block = std::array<std::uint8_t, 8>;

Block from_hex(const std::string& hex) {
    Block b{};
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return b;
}

// The device reads each half least significant byte first; a reference
// Blowfish reads it most significant byte first.
Block reverse_halves(const Block& b) {
    return {b[3], b[2], b[1], b[0], b[7], b[6], b[5], b[4]};
}

struct Vector {
    const char* key;
    const char* clear;
    const char* cipher;
};

// Eric Young's ECB test data for Blowfish (key bytes, clear bytes, cipher
// bytes), as published with the cipher.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
};

TEST(Blowfish, PublishedVectorsThroughTheDeviceByteOrder) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const Block key = from_hex(v.key);
        Blowfish bf;
        bf.set_key(key.data(), key.size());

        Block block = reverse_halves(from_hex(v.clear));
        bf.encipher_block(block.data());
        EXPECT_EQ(block, reverse_halves(from_hex(v.cipher)));

        bf.decipher_block(block.data());
        EXPECT_EQ(block, reverse_halves(from_hex(v.clear)));
    }
}

TEST(Blowfish, SetKeyStartsFromTheInitialTables) {
    const Block k1 = from_hex("0123456789ABCDEF");
    const Block k2 = from_hex("FEDCBA9876543210");
    Blowfish bf;
    bf.set_key(k1.data(), 8);
    bf.set_key(k2.data(), 8); // a second key must not build on the first
    Block block = reverse_halves(from_hex("0123456789ABCDEF"));
    bf.encipher_block(block.data());
    EXPECT_EQ(block, reverse_halves(from_hex("0ACEAB0FC6A0A28D")));
}

TEST(Blowfish, BufferIsEcbAndRoundsUpToWholeBlocks) {
    const Block key = from_hex("0123456789ABCDEF");
    Blowfish bf;
    bf.set_key(key.data(), 8);
    std::array<std::uint8_t, 24> data{};
    data.fill(0x5A);
    bf.encipher(data.data(), 9); // two blocks, the third untouched
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
    EXPECT_NE(data[0], 0x5A);
    for (std::size_t i = 16; i < 24; ++i)
        EXPECT_EQ(data[i], 0x5A);
    bf.encipher(data.data(), 0);
    bf.encipher(data.data(), -5);
    bf.decipher(data.data(), 16);
    for (std::uint8_t b : data)
        EXPECT_EQ(b, 0x5A);
}

} // namespace
} // namespace quelpa
