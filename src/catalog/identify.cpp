/*
 * Computes checksums of byte buffers with zlib and libgcrypt, and names a card by the CRC-32 of
 * its first 512 bytes. identify_card passes that CRC to the table search, and fill_card_info
 * copies the row found. The functions that use libgcrypt call init_gcrypt first.
 */
#include "catalog/identify.h"

#include "catalog/card_database.h"
#include "device/gcrypt_init.h"

#include <cstring>

#include <gcrypt.h>
#include <zlib.h>

namespace quelpa {

namespace {

int search(std::uint32_t crc) {
    return find_card_by_head_crc(crc);
}

} // namespace

// crc32_z takes a size_t, so `count` is not narrowed as zlib's plain crc32 would.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
    return static_cast<std::uint32_t>(::crc32_z(crc, data, count));
}

std::uint32_t crc32(std::size_t count, const std::uint8_t* data) {
    return crc32_update(0, data, count);
}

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
    // One write feeds all three hashes. If the handle cannot be opened they stay zero and only the
    // CRC-32 is set.
    if (gcry_md_open(&md, GCRY_MD_MD5, 0) == 0) {
        gcry_md_enable(md, GCRY_MD_SHA1);
        gcry_md_enable(md, GCRY_MD_SHA256);
        gcry_md_write(md, data, count);
        // gcry_md_read finishes the hash and returns memory of the handle, so the bytes are copied
        // before the close.
        std::memcpy(d.md5.data(), gcry_md_read(md, GCRY_MD_MD5), d.md5.size());
        std::memcpy(d.sha1.data(), gcry_md_read(md, GCRY_MD_SHA1), d.sha1.size());
        std::memcpy(d.sha256.data(), gcry_md_read(md, GCRY_MD_SHA256), d.sha256.size());
        gcry_md_close(md);
    }
    return d;
}

bool identify_card(std::uint8_t* image, CardInfo& info) {
    // Has to come before the reversal below, which changes the bytes.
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
    fill_card_info(info, row);
    return true;
}

void fill_card_info(CardInfo& info, int row) {
    const CardRecord rec = card_record(row);
    info.title = rec.title;
    info.year = rec.year;
    info.company = rec.company;
    info.title_local = rec.title_local;
    info.size = rec.size;
    info.row = row;
    info.region = rec.region;
}

} // namespace quelpa
