/*
 * Names the file a dumped card is saved under, going from the surest knowledge of the card to the
 * least: a DAT entry, the card list's row, then only size and CRC-32.
 */
#include "card_file_name.h"

#include <cstdio>

#include "device/card_database.h"
#include "operations/info_report.h"
#include "operations/user_dats.h"

namespace quelpa {

std::string safe_file_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 titles keep their letters.
        const bool refused = u < 0x20 || u == 0x7F || std::string("<>:\"/\\|?*").find(c) !=
                                                          std::string::npos;
        out += refused ? '_' : c;
    }
    // Windows drops trailing dots and spaces from names; a name of only those ends up as "_".
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "_" : out;
}

std::string card_file_name(int row) {
    const CardRecord rec = card_record(row);
    return safe_file_name(rec.title + " (" + card_region_short(rec.region) + ")") + ".pce";
}

std::string proposed_dump_name(const InfoReport& report) {
    // A DAT's name first: the entry that names the image read, or the one
    // for the card the list named.
    if (report.dat && report.dat->hashes_agree)
        return dat_file_name(*report.dat);
    if (report.identified && report.card.row >= 0) {
        if (const auto entry = dat_entry_for_row(load_user_dats(), report.card.row))
            return dat_file_name(*entry);
        return card_file_name(report.card.row);
    }
    if (report.contents_read && !report.identified && report.contents_size > 0)
        return unknown_card_file_name(report.contents_size, report.contents_crc32);
    // Empty when no contents were read, or when the card is identified but has no list row.
    return {};
}

std::string unknown_card_file_name(std::int32_t size, std::uint32_t crc32) {
    char buf[64];
    // 393216 bytes with CRC-32 0x1A2B give "Unknown card 384 KiB 00001a2b.pce".
    std::snprintf(buf, sizeof buf, "Unknown card %d KiB %08x.pce", size / 1024, crc32);
    return buf;
}

} // namespace quelpa
