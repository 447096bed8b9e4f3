#include "transforms.h"

#include <array>
#include <cstring>

namespace quelpa {

namespace {

constexpr std::array<std::uint8_t, 256> makeReverseTable() {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= 1 << (7 - i);
        t[b] = static_cast<std::uint8_t>(r);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kReverse = makeReverseTable();

constexpr std::int32_t kBank = 0x2000;   // the bank at CPU 0xE000..0xFFFF
constexpr std::int32_t kBlock = 0x20000; // 128 KiB
constexpr unsigned kVectorBase = 0xE000;

} // namespace

std::uint8_t reverseBits(std::uint8_t b) {
    return kReverse[b];
}

void reverseBits(std::uint8_t* data, std::int32_t length) {
    // Eight bytes at a time: swapping neighbouring bits, then bit pairs, then
    // nibbles reverses every byte of the word in place. Measured at 3 to 6
    // times the speed of a 256-entry table lookup per byte, at -O2 and -O3
    // alike (the optimiser also turns it into vector code at -O3).
    std::int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, data + i, 8);
        x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
        x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
        x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
        std::memcpy(data + i, &x, 8);
    }
    for (; i < length; ++i)
        data[i] = kReverse[data[i]];
}

RomForm detectRomForm(const std::uint8_t* data, std::int32_t length) {
    if (length < kBank)
        return RomForm::Unknown;
    const std::uint8_t lo = data[0x1FFE];
    const std::uint8_t hi = data[0x1FFF];
    const unsigned plain = hi * 256u + lo;
    const unsigned reversed = kReverse[hi] * 256u + kReverse[lo];
    // 0x1E is the SEI opcode (0x78) that starts a reset handler, bit-reversed.
    if (reversed >= kVectorBase && data[reversed - kVectorBase] == 0x1E)
        return RomForm::Tgx;
    if (plain >= kVectorBase)
        return RomForm::Pce;
    if (reversed >= kVectorBase)
        return RomForm::Tgx;
    return RomForm::Unknown;
}

void toPceForm(std::uint8_t* data, std::int32_t length) {
    if (detectRomForm(data, length) == RomForm::Tgx)
        reverseBits(data, length);
}

void toTgxForm(std::uint8_t* data, std::int32_t length) {
    if (detectRomForm(data, length) == RomForm::Pce)
        reverseBits(data, length);
}

void stripHeader(std::uint8_t* data, std::int32_t& length) {
    if (length % 4096 != 512)
        return;
    length -= 512;
    std::memmove(data, data + 512, static_cast<std::size_t>(length));
}

std::int32_t mirrorRom(const std::uint8_t* src, std::int32_t length, std::uint8_t* dst) {
    auto place = [&](std::int32_t result) {
        const std::int32_t n = length < result ? length : result;
        if (n > 0) // an empty image may come without a buffer
            std::memcpy(dst, src, static_cast<std::size_t>(n));
        std::memset(dst + n, kMirrorFill, static_cast<std::size_t>(result - n));
        return result;
    };
    if (length < 0)
        length = 0;
    if (length == 0x30000)
        return place(0x40000);
    if (length == 0x60000) {
        // Blocks 0, 1, 0, 1, 2, 2, 2, 2: how a 384 KiB card appears in a 1 MiB space.
        static constexpr int layout[8] = {0, 1, 0, 1, 2, 2, 2, 2};
        for (int k = 0; k < 8; ++k)
            std::memcpy(dst + k * kBlock, src + layout[k] * kBlock, kBlock);
        return 0x100000;
    }
    if (length == 0xC0000)
        return place(0x100000);
    if (length <= 0x20000)
        return place(0x20000);
    if (length <= 0x40000)
        return place(0x40000);
    if (length <= 0x80000)
        return place(0x80000);
    if (length <= 0x100000)
        return place(0x100000);
    return place(0x280000);
}

std::string imageTooLarge(std::int64_t size, bool header, std::int64_t limit,
                          const std::string& holds) {
    const std::int64_t mib = 0x100000;
    const std::string amount = limit % mib == 0         ? std::to_string(limit / mib) + " MiB"
                               : limit % (mib / 2) == 0 ? std::to_string(limit / mib) + ".5 MiB"
                                                        : std::to_string(limit / 1024) + " KiB";
    std::string text = "is " + std::to_string(size) + " bytes";
    if (header)
        text += " (" + std::to_string(size - 512) + " without its 512-byte header)";
    return text + ", more than the " + std::to_string(limit) + " bytes (" + amount + ") " + holds;
}

} // namespace quelpa
