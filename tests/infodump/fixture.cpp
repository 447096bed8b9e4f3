// Card images for the end-to-end tests of Info and Dump, made up here (no
// game data):
//   infodump_fixture banked OUT            2.5 MiB banked card the card table names
//   infodump_fixture multigame GAMES OUT   multi-game image of the test games,
//                                          printing the table's names
//   infodump_fixture known ROW OUT          a card the table names from its
//                                          first block (ROW is one of those)
//   infodump_fixture forged-row ROW pce|tgx OUT  a card with row ROW's size
//                                          and CRC-32 (not its SHA-1)
//   infodump_fixture plain SIZE OUT        made-up bytes of no row
//   infodump_fixture forged SIZE pce|tgx OUT  a card of SIZE bytes whose whole
//                                          image has the CRC-32 of a list row
//                                          (one outside the eight with a known
//                                          first block where the size has one),
//                                          printing that row's title; with
//                                          a fifth argument, LEARNED, also
//                                          adds the row a read whose SHA-1
//                                          agreed would learn for it to that
//                                          learned-cards file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../operations/op_fixtures.h"
#include "catalog/identify.h"
#include "romtools/multirom.h"
#include "romtools/transforms.h"

namespace {

bool write(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "banked" && argc == 3) {
        auto image = quelpa::test::made_up_image(0x280000, 21);
        quelpa::test::force_head_crc(image, quelpa::card_record(264).head_crc32);
        // The whole image too: a size from the first block holds only when
        // the whole card then matches (its SHA-1 cannot).
        quelpa::test::force_image_crc(image, 264);
        return write(argv[2], image) ? 0 : 1;
    }
    if (kind == "multigame" && argc == 4) {
        quelpa::MultiRomBuilder builder;
        if (!builder.build(argv[2], "/nonexistent", true, [](const std::string& p, const std::string&) {
                std::fprintf(stderr, "cannot read %s\n", p.c_str());
            }))
            return 1;
        if (!write(argv[3],
                   std::vector<std::uint8_t>(builder.image(), builder.image() + builder.length())))
            return 1;
        for (const quelpa::MultiRomEntry& e : builder.entries())
            std::printf("%d:%s\n", e.number, e.name.c_str());
        return 0;
    }
    if (kind == "known" && argc == 4) {
        const int row = std::atoi(argv[2]);
        if (row < 0 || row >= quelpa::kCardCount || !quelpa::card_head_crc_known(row))
            return 1;
        const quelpa::CardRecord card = quelpa::card_record(row);
        auto image = quelpa::test::made_up_image(static_cast<std::size_t>(card.size), 41);
        quelpa::test::force_head_crc(image, card.head_crc32);
        quelpa::test::force_image_crc(image, row);
        return write(argv[3], image) ? 0 : 1;
    }
    // forged-row ROW pce|tgx OUT: made-up bytes of row ROW's size with its
    // CRC-32 (its SHA-1 cannot agree), printing the row's title.
    if (kind == "forged-row" && argc == 5) {
        const int row = std::stoi(argv[2]);
        const std::int32_t size = quelpa::card_record(row).size;
        auto image = quelpa::test::made_up_image(static_cast<std::size_t>(size), 77);
        quelpa::test::force_image_crc(image, row);
        if (std::string(argv[3]) == "tgx")
            quelpa::reverseBits(image.data(), size);
        std::printf("%s\n", quelpa::card_record(row).title.c_str());
        return write(argv[4], image) ? 0 : 1;
    }
    // plain SIZE OUT: made-up bytes no row of the list has.
    if (kind == "plain" && argc == 4) {
        const auto size = static_cast<std::size_t>(std::stol(argv[2], nullptr, 0));
        return write(argv[3], quelpa::test::made_up_image(size, 91)) ? 0 : 1;
    }
    if (kind == "forged" && (argc == 5 || argc == 6)) {
        const auto size = static_cast<std::int32_t>(std::stol(argv[2], nullptr, 0));
        const int row = quelpa::test::row_of_size(size);
        if (row < 0)
            return 1;
        // A seed of its own per size: cards that begin alike are one card to
        // the learned checksums.
        auto image = quelpa::test::made_up_image(static_cast<std::size_t>(size),
                                                 31 + static_cast<std::uint32_t>(size >> 15));
        if (size == 0x280000)
            std::memcpy(&image[0x7FFF9], "NEC HE", 6); // how the banked card announces itself
        quelpa::test::force_image_crc(image, row);
        if (std::string(argv[3]) == "tgx")
            quelpa::reverseBits(image.data(), size);
        std::printf("%s\n", quelpa::card_record(row).title.c_str());
        if (argc == 6) {
            const quelpa::CardRecord card = quelpa::card_record(row);
            std::FILE* old = std::fopen(argv[5], "rb");
            if (old)
                std::fclose(old);
            std::FILE* f = std::fopen(argv[5], "ab");
            if (!f)
                return 1;
            if (!old)
                std::fputs("# Quelpa learned cards 2\n", f);
            std::fprintf(f, "%08x\t%d\t%08x\t", quelpa::crc32(8192, image.data()), card.size,
                         card.image_crc32);
            for (std::uint8_t b : card.sha1)
                std::fprintf(f, "%02x", b);
            std::fprintf(f, "\t%s\n", card.title.c_str());
            std::fclose(f);
        }
        return write(argv[4], image) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: infodump_fixture banked OUT | multigame GAMES_DIR OUT | "
                         "known ROW OUT | forged SIZE pce|tgx OUT\n");
    return 2;
}
