#include "device/identify.h"

#include "device/card_database.h"

namespace quelpa {

namespace {

struct CrcTable {
    std::uint32_t entry[256];
    CrcTable() : entry{} {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

// Built on first use and kept for the life of the process. A function-local
// static is initialised exactly once even when two threads get here together.
const CrcTable& crc_table() {
    static const CrcTable table;
    return table;
}

std::uint32_t rotl(std::uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

void sha1_block(std::uint32_t h[5], const std::uint8_t* p) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 |
               std::uint32_t(p[4 * i + 2]) << 8 | std::uint32_t(p[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

int search(std::uint32_t crc) {
    return find_card_by_head_crc(crc);
}

} // namespace

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
    const CrcTable& t = crc_table();
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i)
        crc = t.entry[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t crc32(std::size_t count, const std::uint8_t* data) {
    return crc32_update(0, data, count);
}

std::array<std::uint8_t, 20> sha1(const std::uint8_t* data, std::size_t count) {
    std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::size_t done = 0;
    for (; count - done >= 64; done += 64)
        sha1_block(h, data + done);
    std::uint8_t tail[128] = {};
    const std::size_t rest = count - done;
    for (std::size_t i = 0; i < rest; ++i)
        tail[i] = data[done + i];
    tail[rest] = 0x80;
    const std::size_t tail_len = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_len - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t off = 0; off < tail_len; off += 64)
        sha1_block(h, tail + off);
    std::array<std::uint8_t, 20> out{};
    for (int i = 0; i < 20; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

bool identify_card(std::uint8_t* image, CardInfo& info) {
    info.form = detectRomForm(image, kIdentifyBytes);
    int row = search(crc32(512, image));
    if (row < 0) {
        // The device may deliver the card's bytes bit-reversed relative to
        // the stored CRC; try them the other way round.
        reverseBits(image, kIdentifyBytes);
        row = search(crc32(512, image));
        if (row < 0)
            return false;
    }
    const CardRecord rec = card_record(row);
    info.title = rec.title;
    info.year = rec.year;
    info.company = rec.company;
    info.title_local = rec.title_local;
    info.size = rec.size;
    info.row = row;
    info.region = rec.region;
    return true;
}

} // namespace quelpa
