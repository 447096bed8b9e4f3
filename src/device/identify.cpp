#include "device/identify.h"

#include "device/card_database.h"

#include <cstring>

#include <gcrypt.h>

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

namespace {

// libgcrypt wants its version checked once before first use; that also
// initialises it.
void init_gcrypt() {
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

} // namespace

std::array<std::uint8_t, 20> sha1(const std::uint8_t* data, std::size_t count) {
    init_gcrypt();
    std::array<std::uint8_t, 20> out{};
    gcry_md_hash_buffer(GCRY_MD_SHA1, out.data(), data, count);
    return out;
}

Digests digests(const std::uint8_t* data, std::size_t count) {
    init_gcrypt();
    Digests d;
    d.crc32 = crc32(count, data);
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_MD5, 0) == 0) {
        gcry_md_enable(md, GCRY_MD_SHA1);
        gcry_md_enable(md, GCRY_MD_SHA256);
        gcry_md_write(md, data, count);
        std::memcpy(d.md5.data(), gcry_md_read(md, GCRY_MD_MD5), d.md5.size());
        std::memcpy(d.sha1.data(), gcry_md_read(md, GCRY_MD_SHA1), d.sha1.size());
        std::memcpy(d.sha256.data(), gcry_md_read(md, GCRY_MD_SHA256), d.sha256.size());
        gcry_md_close(md);
    }
    return d;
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
