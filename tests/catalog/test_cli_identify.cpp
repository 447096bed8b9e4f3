// quelpa-cli identify end to end, on forged image files: stdout, stderr and
// exit status.
#include "../support/cli_test.h"
#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/identify.h"
#include "forge_crc.h"
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quelpa;

namespace {

using quelpa::testing::Bytes;
using quelpa::testing::Outcome;

// A 32 KiB plain-form image with the chosen CRC-32 of its first 512 bytes.
Bytes image(std::uint32_t head_crc) {
    // i * 13 repeats after 256 bytes, so without the i >> 9 term the 512-byte blocks would be
    // alike. The term runs from 0 to 63 here and makes all 64 blocks differ.
    Bytes v(0x8000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    // These bytes hold the reset vector 0xE000, low byte first. They lie outside the first 512
    // bytes, so force_crc, which rewrites bytes 508 to 511, leaves them as they are.
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    force_crc(v.data(), 512, head_crc);
    return v;
}

// Every run is of the identify subcommand.
class CliIdentify : public quelpa::testing::CliTest {
protected:
    // Hides the base class's run. The inner call must stay qualified as CliTest::run, or this
    // method would call itself without end. The arguments are taken by value, so the caller's list
    // is not changed.
    quelpa::testing::Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "identify");
        return CliTest::run(args);
    }
};

} // namespace

TEST_F(CliIdentify, NamesTheCardByItsFirst512Bytes) {
    Bytes v = image(0x5FEF923F);
    // The file is 512 + 32768 = 33280 bytes long. The forged CRC belongs to the bytes after the
    // header, so the card is found only if the header is skipped first.
    Bytes with_header(512, 0);
    with_header.insert(with_header.end(), v.begin(), v.end());
    const Outcome r = run({put("sf2.pce", with_header)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("32768 bytes (32 KiB), after a 512-byte header"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("PC Engine form"), std::string::npos);
    char crc_hex[9];
    std::snprintf(crc_hex, sizeof crc_hex, "%08x", crc32(v.size(), v.data()));
    EXPECT_NE(r.out.find(std::string("CRC32:  ") + crc_hex), std::string::npos)
        << "the checksums are of the image without its header";
    EXPECT_NE(
        r.out.find("card:   Street Fighter II' - Champion Edition (1993, NEC Home Electronics) "
                   "ストリートファイターIIダッシュ, 2621440 bytes (2560 KiB)"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("not a known good dump"), std::string::npos);

    // Names the file written for the first run again, so both output forms describe the same
    // bytes.
    const Outcome j = run({"sf2.pce", "--json"});
    EXPECT_EQ(j.status, 0);
    EXPECT_NE(j.out.find("\"header\": true, \"size\": 32768, \"form\": \"pce\""), std::string::npos)
        << j.out;
    EXPECT_NE(
        j.out.find("\"identified\": true, \"title\": \"Street Fighter II' - Champion Edition\""),
        std::string::npos)
        << j.out;
    EXPECT_NE(j.out.find("\"card_size\": 2621440"), std::string::npos);
}

TEST_F(CliIdentify, WholeImageChecksumsAgainstKnownDumps) {
    // Row 319 is a 32 KiB card: give a file its whole-image CRC32. The SHA-1
    // cannot match, so it is not a known good dump, and the output says why.
    const CardRecord gecd = card_record(319);
    // The row's CRC covers 0x8000 bytes, so the forged image has to be of the same length for size
    // and CRC to match together.
    ASSERT_EQ(gecd.size, 0x8000);
    Bytes v = image(0x01234567);
    // This changes the last four bytes, 0x7FFC to 0x7FFF. The first 512 bytes keep the CRC
    // 0x01234567, which belongs to no row, so the two ways of finding a card give different
    // answers for one file.
    force_crc(v.data(), v.size(), gecd.image_crc32);
    Outcome r = run({put("plain.pce", v)});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("card:   not in the card table"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CRC32 of Games Express CD Card, but the SHA-1 differs"),
              std::string::npos)
        << r.out;

    // The same bytes bit-reversed are found in the TurboGrafx-16 form.
    reverseBits(v.data(), static_cast<std::int32_t>(v.size()));
    // The file's own CRC-32 no longer equals the row's, so the dump can be found only by reversing
    // the bits back.
    r = run({put("reversed.pce", v), "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"known_dump\": false, \"dump_title\": \"Games Express CD Card\", "
                         "\"dump_sha1_matches\": false, \"dump_form\": \"tgx\""),
              std::string::npos)
        << r.out;
    // The catalog's one answer: named after the row, vouched for by nothing.
    EXPECT_NE(r.out.find("\"verdict\": \"list-sha1-differs\", \"vouched_by\": \"none\", "
                         "\"file_name\": \"" +
                         card_file_name(319) + "\""),
              std::string::npos)
        << r.out;
}

TEST_F(CliIdentify, BadUsageAndUnreadableFiles) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    put("empty.pce", {});
    // Exactly the length of a header, which leaves an image of zero bytes behind it.
    put("header-only.pce", Bytes(512, 0));
    // Status 2 stands for a wrong command line and status 1 for a file that cannot be used. The
    // files a.pce and b.pce are not written by this test, so the usage errors must be reported
    // without needing them.
    const Case cases[] = {
        {{}, 2, "missing image file"},
        {{"a.pce", "b.pce"}, 2, "unexpected argument 'b.pce'"},
        {{"--bogus", "a.pce"}, 2, "--bogus"},
        {{"missing.pce"}, 1, "cannot read 'missing.pce'"},
        {{"empty.pce"}, 1, "'empty.pce' is empty"},
        {{"header-only.pce"}, 1, "holds only a 512-byte header"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quelpa-cli identify FILE [--json]"), std::string::npos);
}
