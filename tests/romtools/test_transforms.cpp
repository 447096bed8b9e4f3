#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quelpa;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t slowReverse(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= static_cast<std::uint8_t>(1 << (7 - i));
    return r;
}

// A pattern that differs in every byte of a 128 KiB block and between blocks.
Bytes pattern(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 17) * 0x35);
    return v;
}

// An 8 KiB-or-longer image whose reset vector bytes are lo, hi.
Bytes imageWithVector(std::size_t n, std::uint8_t lo, std::uint8_t hi) {
    Bytes v(n, 0x00);
    v[0x1FFE] = lo;
    v[0x1FFF] = hi;
    return v;
}

std::int32_t len(const Bytes& v) {
    return static_cast<std::int32_t>(v.size());
}

} // namespace

TEST(ReverseBits, ExamplesAndInvolution) {
    const std::pair<std::uint8_t, std::uint8_t> examples[] = {
        {0x01, 0x80}, {0x78, 0x1E}, {0x8A, 0x51}, {0x87, 0xE1}, {0x00, 0x00}, {0xFF, 0xFF}};
    for (auto [in, out] : examples)
        EXPECT_EQ(reverseBits(in), out) << int(in);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(reverseBits(static_cast<std::uint8_t>(b)),
                  slowReverse(static_cast<std::uint8_t>(b)));
        EXPECT_EQ(reverseBits(reverseBits(static_cast<std::uint8_t>(b))), b);
    }
}

// The buffer form must agree with the byte form at every length and alignment,
// including the bytes a word-wise loop handles in its tail.
TEST(ReverseBits, BufferMatchesBytesAtEveryLengthAndAlignment) {
    const Bytes source = pattern(80);
    for (int offset = 0; offset < 8; ++offset) {
        for (int n = 0; n <= 64; ++n) {
            Bytes buf = source;
            reverseBits(buf.data() + offset, n);
            for (int i = 0; i < len(buf); ++i) {
                const bool inside = i >= offset && i < offset + n;
                ASSERT_EQ(buf[i], inside ? slowReverse(source[i]) : source[i])
                    << "offset " << offset << " length " << n << " byte " << i;
            }
        }
    }
}

struct DetectCase {
    const char* name;
    std::size_t length;
    std::uint8_t lo, hi;
    int markAt; // offset set to markValue, or -1
    std::uint8_t markValue;
    RomForm expected;
};

TEST(DetectRomForm, Table) {
    const DetectCase cases[] = {
        {"shorter than 8 KiB", 8191, 0x00, 0xE0, 0, 0x78, RomForm::Unknown},
        {"empty", 0, 0, 0, -1, 0, RomForm::Unknown},
        {"plain vector 0xE000 with SEI", 8192, 0x00, 0xE0, 0, 0x78, RomForm::Pce},
        // The plain test does not look at the opcode.
        {"plain vector without SEI", 8192, 0x10, 0xF0, -1, 0, RomForm::Pce},
        // 0xF0,0xFF: plain 0xFFF0, reversed 0xFF0F; 0x1E there makes it TGX.
        {"both vectors high, SEI at reversed target", 8192, 0xF0, 0xFF, 0x1F0F, 0x1E, RomForm::Tgx},
        {"both vectors high, no SEI at reversed target", 8192, 0xF0, 0xFF, -1, 0, RomForm::Pce},
        // 0x00,0x07: plain 0x0700, reversed 0xE000.
        {"only reversed vector high, no SEI", 8192, 0x00, 0x07, -1, 0, RomForm::Tgx},
        {"both vectors low", 8192, 0x00, 0x00, -1, 0, RomForm::Unknown},
        {"only the first 8 KiB count", 0x40000, 0x00, 0x00, 0x2000, 0x1E, RomForm::Unknown},
    };
    for (const DetectCase& c : cases) {
        Bytes v = c.length >= 0x2000 ? imageWithVector(c.length, c.lo, c.hi) : Bytes(c.length, 0);
        if (c.markAt >= 0)
            v[static_cast<std::size_t>(c.markAt)] = c.markValue;
        EXPECT_EQ(detectRomForm(v.data(), len(v)), c.expected) << c.name;
    }
}

TEST(FormConversion, ShortImageIsLeftAlone) {
    Bytes v = pattern(8191);
    const Bytes before = v;
    toPceForm(v.data(), len(v));
    EXPECT_EQ(v, before);
    toTgxForm(v.data(), len(v));
    EXPECT_EQ(v, before);
}

TEST(FormConversion, RoundTripOfAPlainImage) {
    Bytes v = pattern(0x40000);
    v[0] = 0x78;
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    const Bytes plain = v;
    ASSERT_EQ(detectRomForm(v.data(), len(v)), RomForm::Pce);

    toPceForm(v.data(), len(v));
    EXPECT_EQ(v, plain) << "a plain image stays as it is";

    toTgxForm(v.data(), len(v));
    EXPECT_EQ(v[0x1FFE], 0x00);
    EXPECT_EQ(v[0x1FFF], 0x07);
    EXPECT_EQ(v[0], 0x1E);
    EXPECT_EQ(v.back(), reverseBits(plain.back())) << "the whole length is reversed";
    EXPECT_EQ(detectRomForm(v.data(), len(v)), RomForm::Tgx);
    const Bytes tgx = v;

    toTgxForm(v.data(), len(v));
    EXPECT_EQ(v, tgx) << "a second toTgxForm changes nothing";
    toPceForm(v.data(), len(v));
    EXPECT_EQ(v, plain);
}

TEST(StripHeader, Table) {
    const struct {
        std::int32_t in, out;
    } cases[] = {
        {0x100200, 0x100000}, {0x100000, 0x100000}, {512, 0},          {0x1200, 0x1000}, {0, 0},
        {513, 513},           {511, 511},           {0x60000, 0x60000}};
    for (auto c : cases) {
        Bytes v = pattern(static_cast<std::size_t>(c.in));
        const Bytes before = v;
        std::int32_t length = c.in;
        stripHeader(v.data(), length);
        ASSERT_EQ(length, c.out) << c.in;
        const std::size_t shift = static_cast<std::size_t>(c.in - c.out);
        EXPECT_TRUE(std::equal(v.begin(), v.begin() + length, before.begin() + shift)) << c.in;
    }
}

struct MirrorCase {
    std::int32_t in, out;
};

// What each byte of the result must be: the 384 KiB layout, or the input at
// offset 0 with the rest reading as erased flash.
std::uint8_t expectedMirrorByte(const Bytes& src, std::int32_t inLength, std::int32_t i) {
    constexpr std::int32_t kBlock = 0x20000;
    if (inLength == 0x60000) {
        static const int layout[8] = {0, 1, 0, 1, 2, 2, 2, 2};
        return src[static_cast<std::size_t>(layout[i / kBlock] * kBlock + i % kBlock)];
    }
    return i < inLength ? src[static_cast<std::size_t>(i)] : kMirrorFill;
}

TEST(MirrorRom, EveryRow) {
    const MirrorCase cases[] = {
        {0x30000, 0x40000},   {0x60000, 0x100000},  {0xC0000, 0x100000},  {0, 0x20000},
        {1, 0x20000},         {0x20000, 0x20000},   {0x20001, 0x40000},   {0x40000, 0x40000},
        {0x4B000, 0x80000},   {0x80000, 0x80000},   {0x80001, 0x100000},  {0x100000, 0x100000},
        {0x100001, 0x280000}, {0x180000, 0x280000}, {0x280000, 0x280000}, {0x2C0000, 0x280000},
        {0x300000, 0x280000},
    };
    const Bytes src = pattern(0x300000);
    Bytes dst(0x300000);
    for (const MirrorCase& c : cases) {
        std::fill(dst.begin(), dst.end(), 0x55);
        ASSERT_EQ(mirrorRom(src.data(), c.in, dst.data()), c.out) << std::hex << c.in;
        for (std::int32_t i = 0; i < c.out; ++i)
            ASSERT_EQ(dst[static_cast<std::size_t>(i)], expectedMirrorByte(src, c.in, i))
                << std::hex << "input 0x" << c.in << " byte 0x" << i;
        EXPECT_EQ(dst[static_cast<std::size_t>(c.out)], 0x55)
            << std::hex << "nothing past the result, input 0x" << c.in;
    }
}

TEST(MirrorRom, EmptyImageWithoutABuffer) {
    // An empty file read into an empty vector gives no data pointer at all.
    Bytes dst(0x20001, 0x55);
    ASSERT_EQ(mirrorRom(nullptr, 0, dst.data()), 0x20000);
    EXPECT_EQ(std::count(dst.begin(), dst.end() - 1, kMirrorFill), 0x20000);
    EXPECT_EQ(dst.back(), 0x55);
}
