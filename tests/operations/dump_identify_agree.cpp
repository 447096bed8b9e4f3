// The dump, Info by contents and quelpa-cli identify ask the catalog the same
// question of the same bytes: the dump reads a card from the in-process
// emulator into a folder, quelpa-cli identify looks at the file it saved,
// Info reads the card again, and all must give the same verdict, voucher,
// file name and list and DAT details. Made-up
// cards with forced CRC-32s stand for the list's cards; no game data.

#include "../support/cli_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "card.h"
#include "catalog/card_facts.h"
#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "emu_platform.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/dump.h"
#include "operations/info_report.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::HuCard;
using emu::HuCardLayout;
using emu::InstalledEmulator;
using test::Image;

// The value of `key` in a flat JSON object, as text: a string without its
// quotes, anything else as written; "(absent)" when the key is not there.
std::string json_value(const std::string& json, const std::string& key) {
    const std::string name = "\"" + key + "\":";
    std::size_t at = json.find(name);
    if (at == std::string::npos)
        return "(absent)";
    at += name.size();
    while (at < json.size() && json[at] == ' ')
        ++at;
    std::string value;
    if (json[at] == '"') {
        for (++at; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\')
                ++at;
            value += json[at];
        }
        return value;
    }
    while (at < json.size() && json[at] != ',' && json[at] != '}' && json[at] != '\n')
        value += json[at++];
    return value;
}

// A DAT naming `image` (as it is) as a good dump of "Agreeing Game".
std::string dat_xml(const Image& image) {
    const Digests d = digests(image.data(), image.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", d.crc32);
    std::string sha1;
    for (std::uint8_t b : d.sha1) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        sha1 += two;
    }
    return "<?xml version=\"1.0\"?>\n<datafile><header><name>Agreeing DAT</name>"
           "<version>3</version></header><game name=\"Agreeing Game\"><rom "
           "name=\"Agreeing Game.pce\" size=\"" +
           std::to_string(image.size()) + "\" crc=\"" + crc + "\" sha1=\"" + sha1 +
           "\"/></game></datafile>\n";
}

class DumpAndIdentify : public quelpa::testing::CliTest {
  protected:
    ManualClock clock;
};

TEST_F(DumpAndIdentify, GiveTheSameAnswerForTheSameBytes) {
    const int row_256k = test::row_of_size(0x40000);
    const int head_row = 319; // 32 KiB, its first 512 bytes known
    ASSERT_GE(row_256k, 0);
    struct Case {
        const char* what;
        Image card;       // as the card holds it
        bool dat = false; // the user's DATs name the card as a good dump
        const char* verdict;
        const char* vouched_by;
        const char* dump_verdict;
        const char* list_form; // the list row matched in this form; "" for none
    };
    // The list's size and CRC-32 of a row, in the PC Engine form (a made-up
    // card never has the row's SHA-1 too).
    auto listed = [](int row, std::uint32_t seed) {
        Image image = test::made_up_image(static_cast<std::size_t>(card_record(row).size), seed);
        test::force_image_crc(image, row);
        return image;
    };
    auto reversed = [](Image image) {
        reverseBits(image.data(), static_cast<std::int32_t>(image.size()));
        return image;
    };
    // A card whose first 512 bytes name row `head_row`, with one byte of the
    // rest changed from what the list knows.
    Image bad_byte = test::made_up_image(0x8000, 31);
    test::force_head_crc(bad_byte, card_record(head_row).head_crc32);
    test::force_image_crc(bad_byte, head_row);
    bad_byte[0x4000] ^= 0x01;
    // A TurboGrafx-16 card whose reset vector (0xFF00, its handler not
    // starting with SEI) also reads as a valid PC Engine one.
    Image both_ways = test::made_up_image(0x40000, 32);
    both_ways[0x1FFE] = 0x00;
    both_ways[0x1FFF] = 0xFF;
    both_ways[0x1F00] = 0xD4; // CSH
    test::force_image_crc(both_ways, row_256k);
    both_ways = reversed(both_ways);
    ASSERT_EQ(detectRomForm(both_ways.data(), 0x40000), RomForm::Pce);
    // Two rows of the list whose first 512 bytes are alike and whose sizes
    // are the same: a card of the second, which its first block names as the
    // first.
    int first_alike = -1, second_alike = -1;
    for (int a = 0; a < kCardCount && second_alike < 0; ++a)
        for (int b = a + 1; b < kCardCount && second_alike < 0; ++b) {
            const CardRecord ra = card_record(a), rb = card_record(b);
            if (ra.head_crc_known && rb.head_crc_known && ra.head_crc32 == rb.head_crc32 &&
                ra.size == rb.size && ra.title != rb.title) {
                first_alike = a;
                second_alike = b;
            }
        }
    ASSERT_GE(second_alike, 0);
    Image second_of_two =
        test::made_up_image(static_cast<std::size_t>(card_record(second_alike).size), 38);
    test::force_head_crc(second_of_two, card_record(first_alike).head_crc32);
    test::force_image_crc(second_of_two, second_alike);

    const Case cases[] = {
        {"the list's size and CRC-32, another SHA-1", listed(row_256k, 33), false,
         "list-sha1-differs", "none", "stable", "pce"},
        {"a listed card with a bad byte", bad_byte, false, "named", "none", "stable", ""},
        {"confirmed by the user's DAT", test::made_up_image(0x8000, 34), true, "dat-good", "dat",
         "confirmed", ""},
        {"unknown, read twice", test::made_up_image(0x100000, 35), false, "unknown", "none", "stable", ""},
        {"a listed card in the TurboGrafx-16 form", reversed(listed(row_256k, 36)), false,
         "list-sha1-differs", "none", "stable", "tgx"},
        {"a TurboGrafx-16 card whose reset vector reads valid both ways", both_ways, false,
         "list-sha1-differs", "none", "stable", "tgx"},
        {"the second of two rows that begin alike", second_of_two, false, "list-sha1-differs",
         "none", "stable", "pce"},
        {"mirrored, its copies in the window agreeing", test::made_up_image(0x40000, 37), false,
         "unknown", "none", "stable", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / ".data" / "quelpa";
        fs::remove_all(dir / ".data");
        fs::create_directories(data);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        InstalledEmulator emu(std::make_unique<HuCard>(c.card, HuCardLayout::Linear), clock);
        emu.platform().set_data_dir(data.string());
        if (c.dat) {
            std::ofstream(dir / "card.dat") << dat_xml(c.card);
            ASSERT_TRUE(import_dat((dir / "card.dat").string()).ok);
        }

        test::RecordingReporter r;
        DumpOptions options;
        options.into_folder = true;
        options.report = (dir / "report.json").string();
        const DumpResult dumped = dump_card((dir / "out").string(), r, options);
        ASSERT_TRUE(dumped.ok) << ::testing::PrintToString(r.lines);
        ASSERT_EQ(dumped.size, static_cast<std::int32_t>(c.card.size())) << "saved at its size";
        const std::string report = quelpa::testing::slurp(dir / "report.json");

        const std::string saved = fs::relative(dumped.path, dir).string();
        const quelpa::testing::Outcome id = run({"identify", saved, "--json"});
        ASSERT_EQ(id.status, 0) << id.err;

        // The catalog's answer, as each gives it.
        EXPECT_EQ(catalog::verdict_name(dumped.facts.verdict), json_value(id.out, "verdict"));
        EXPECT_EQ(json_value(id.out, "verdict"), c.verdict);
        EXPECT_EQ(json_value(id.out, "vouched_by"), c.vouched_by);
        EXPECT_EQ(fs::path(dumped.path).filename().string(), json_value(id.out, "file_name"));
        EXPECT_EQ(json_value(report, "verdict"), c.dump_verdict);
        EXPECT_EQ(json_value(report, "confirmed_by"),
                  std::string(c.dump_verdict) == "confirmed" ? c.vouched_by : "");
        // The details behind it: the list's row and the DAT's entry.
        EXPECT_EQ(json_value(report, "known_good"), json_value(id.out, "known_dump"));
        EXPECT_EQ(json_value(report, "list_title"), json_value(id.out, "dump_title"));
        EXPECT_EQ(json_value(report, "list_sha1_matches"), json_value(id.out, "dump_sha1_matches"));
        EXPECT_EQ(json_value(report, "list_form"), json_value(id.out, "dump_form"));
        EXPECT_EQ(json_value(id.out, "dump_form"), *c.list_form ? c.list_form : "(absent)");
        for (const char* key : {"dat_name", "dat_rom", "dat_good", "dat_form", "disagreement"})
            EXPECT_EQ(json_value(report, key), json_value(id.out, key)) << key;

        // Info by contents reads the same card and says the same of it.
        test::RecordingReporter ri;
        InfoReport info;
        ASSERT_TRUE(identify_by_contents(ri, info)) << ::testing::PrintToString(ri.lines);
        EXPECT_EQ(info.contents_size, dumped.size);
        EXPECT_EQ(catalog::verdict_name(info.facts.verdict), json_value(id.out, "verdict"));
        EXPECT_EQ(info.identified ? card_record(info.card.row).title : "(absent)",
                  json_value(id.out, "dump_title"));
        EXPECT_EQ(!info.identified ? "(absent)" : info.sha1_agrees ? "true" : "false",
                  json_value(id.out, "dump_sha1_matches"));
        EXPECT_EQ(info.dat ? info.dat->dat : "(absent)", json_value(id.out, "dat_name"));
    }
}

} // namespace
} // namespace quelpa
