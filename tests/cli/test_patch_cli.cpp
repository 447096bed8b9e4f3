// quelpa-cli patch end to end: an image patched and the lines that say so,
// every refusal with exit status 1 and nothing written, --force, --json, a
// BPS made with --create and applied back, and a result your DATs vouch for.
#include "../support/cli_test.h"
#include "romtools/patch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using quelpa::testing::Bytes;
using quelpa::testing::Outcome;

// Makes a repeatable test image. Adding i >> 10 shifts the pattern by one in each 1024-byte block,
// so neighbouring blocks differ, and another seed gives another checksum. The size must be at
// least 0x2000, because the last two bytes of the first 8 KiB are set to fixed values whatever the
// seed.
Bytes image(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + (i >> 10) + seed);
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    return v;
}

// Pads to eight lowercase digits, so 0x1a2b becomes "00001a2b"; the ninth char holds the
// terminator.
std::string hex(std::uint32_t crc) {
    char t[9];
    std::snprintf(t, sizeof t, "%08x", crc);
    return t;
}

std::string crcOf(const Bytes& b) {
    return hex(quelpa::patchCrc32(b.data(), b.size()));
}

// "PATCH", a record of "TL" at 0x100, a run of 64 0xAA at 0x2000, "EOF".
const Bytes kIps = {'P', 'A',  'T', 'C', 'H', 0, 1,  0,    0,   2,   'T', 'L',
                    0,   0x20, 0,   0,   0,   0, 64, 0xAA, 'E', 'O', 'F'};

// Makes by hand the changes that kIps describes, so the expected image does not come from the
// patching code under test. The argument is a copy, which leaves the caller's image as it was, and
// it must hold at least 0x2040 bytes.
Bytes patched(Bytes v) {
    v[0x100] = 'T';
    v[0x101] = 'L';
    std::fill(v.begin() + 0x2000, v.begin() + 0x2040, 0xAA);
    return v;
}

class PatchCli : public quelpa::testing::CliTest {};

} // namespace

TEST_F(PatchCli, WritesThePatchedImageAndSaysWhatItDid) {
    const Bytes in = image(0x20000, 1);
    put("game.pce", in);
    put("fan.ips", kIps);
    const Bytes out = patched(in);
    // With seed 1, none of the touched positions already holds its new value, so 66 bytes differ:
    // 2 from the record and 64 from the run.
    const std::size_t changed = quelpa::bytesChanged(in, out);
    Outcome r = run({"patch", "game.pce", "fan.ips", "out.pce"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a change to the wording or order of these lines must be
    // made here too. 131072 is the image size, 0x20000.
    EXPECT_EQ(r.out, "Image: not a card the catalog knows (CRC32 " + crcOf(in) +
                         ").\n"
                         "Patch: fan.ips, IPS with 2 records.\n"
                         "Patched: " +
                         std::to_string(changed) + " bytes changed; the result is 131072 bytes " +
                         "(CRC32 " + crcOf(out) +
                         ").\n"
                         "The result is not a known good dump.\n"
                         "Written: out.pce (131072 bytes)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bytes("out.pce"), out);
    EXPECT_EQ(bytes("game.pce"), in);

    // An existing OUT is replaced only with --force.
    put("old.pce", Bytes(10, 1));
    r = run({"patch", "game.pce", "fan.ips", "old.pce"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'old.pce' exists; give --force to replace it"), std::string::npos);
    // The ten old bytes must survive the refusal; the same command with --force then replaces
    // them.
    EXPECT_EQ(bytes("old.pce"), Bytes(10, 1));
    ASSERT_EQ(run({"patch", "game.pce", "fan.ips", "old.pce", "--force"}).status, 0);
    EXPECT_EQ(bytes("old.pce"), out);
}

TEST_F(PatchCli, RefusalsWriteNothing) {
    const Bytes in = image(0x8000, 2);
    Bytes other = in;
    // One flipped bit keeps the size at 32768 bytes, so only the checksum can tell the two images
    // apart.
    other[3] ^= 1;
    put("game.pce", in);
    put("fan.ips", kIps);
    put("Fan [0badf00d].ips", kIps);
    // This patch expects other as its source and yields in, so game.pce is its target and not its
    // source. Even --force must not let that through.
    put("other.bps", quelpa::createBpsPatch(other, in).bytes);
    put("not.ips", {'h', 'e', 'l', 'l', 'o'});
    const struct {
        std::vector<std::string> args;
        // Status 1 is for a request that was understood but refused, 2 for a command line that
        // lacks arguments.
        int status;
        // Only a part of the error text, looked up with find, so the text around it may change
        // freely.
        std::string message;
    } cases[] = {
        {{"patch", "game.pce", "other.bps", "out.pce"},
         1,
         "source checksum expected " + crcOf(other) + " (32768 bytes), got " + crcOf(in) +
             " (32768 bytes)"},
        {{"patch", "game.pce", "other.bps", "out.pce", "--force"}, 1, "source checksum expected"},
        {{"patch", "game.pce", "Fan [0badf00d].ips", "out.pce"},
         1,
         "file name gives CRC32 0badf00d, but the image has " + crcOf(in) +
             " (and no other form of it has 0badf00d). Nothing was written (give --force to "
             "write it anyway)."},
        {{"patch", "game.pce", "not.ips", "out.pce", "--force"},
         1,
         "not.ips is neither an IPS nor a BPS patch"},
        {{"patch", "game.pce", "fan.ips", "game.pce"}, 1, "is also an input"},
        {{"patch", "game.pce", "fan.ips", "fan.ips", "--force"}, 1, "is also an input"},
        {{"patch", "missing.pce", "fan.ips", "out.pce"}, 1, "Cannot read missing.pce"},
        {{"patch", "game.pce", "fan.ips"}, 2, "missing output file"},
        {{"patch", "--create", "game.pce"}, 2, "missing modified and output file"},
        {{"patch", "--create", "game.pce", "game.pce", "out.bps"},
         1,
         "hold the same bytes: the patch would change nothing"},
    };
    // The cases share one folder, and none may leave an output behind, so a single look after the
    // loop covers them together.
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.pce") || fs::exists(dir / "out.bps"));
    // Two of the cases name an input as the output, one of them with --force, so both inputs must
    // still hold their first bytes.
    EXPECT_EQ(bytes("game.pce"), in);
    EXPECT_EQ(bytes("fan.ips"), kIps);

    // --force lets the file name's CRC through, and says so.
    const Outcome r = run({"patch", "game.pce", "Fan [0badf00d].ips", "out.pce", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Let through as asked: The patch's file name gives CRC32 0badf00d"),
              std::string::npos)
        << r.out;
    // This run comes after the check that out.pce does not exist, because it is the one that
    // creates it.
    EXPECT_EQ(bytes("out.pce"), patched(in));
}

TEST_F(PatchCli, JsonSaysWhatWasCheckedAndWhy) {
    const Bytes in = image(0x8000, 3);
    Bytes target = patched(in);
    // A block of 512 zero bytes goes in front, making game.pce 33280 bytes long, while the patch
    // is made from the 32768 bytes without it.
    Bytes headed(512, 0);
    headed.insert(headed.end(), in.begin(), in.end());
    put("game.pce", headed);
    put("fan.bps", quelpa::createBpsPatch(in, target).bytes);
    Outcome r = run({"patch", "game.pce", "fan.bps", "out.pce", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["format"], "bps");
    EXPECT_EQ(j["image_header"], true);
    EXPECT_EQ(j["applied_with_header"], false);
    // The checksum is that of the image without the 512 bytes in front.
    EXPECT_EQ(j["image"]["crc32"], crcOf(in));
    EXPECT_EQ(j["image"]["verdict"], "unknown");
    EXPECT_EQ(j["refusal"], "none");
    EXPECT_EQ(j["bytes_changed"], quelpa::bytesChanged(in, target));
    EXPECT_EQ(j["output_crc32"], crcOf(target));
    EXPECT_EQ(j["result"]["crc32"], crcOf(target));
    std::vector<std::string> checks;
    for (const auto& c : j["checks"]) {
        checks.push_back(c["check"]);
        EXPECT_EQ(c["passed"], true);
    }
    // Compares order as well as names. The lookups of checks[1] below rely on the source checksum
    // being second.
    EXPECT_EQ(checks, (std::vector<std::string>{"patch-checksum", "source-checksum",
                                                "target-checksum", "fits-card"}));
    EXPECT_EQ(j["checks"][1]["expected"], crcOf(in));
    // The target has no header, so the one in game.pce must not reach the output.
    EXPECT_EQ(bytes("out.pce"), target);

    // Another image: refused, both checksums in the result.
    put("other.pce", image(0x8000, 4));
    r = run({"patch", "other.pce", "fan.bps", "out2.pce", "--json"});
    EXPECT_EQ(r.status, 1);
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["refusal"], "source-checksum");
    EXPECT_EQ(j["checks"][1]["passed"], false);
    EXPECT_EQ(j["checks"][1]["got"], crcOf(image(0x8000, 4)));
    EXPECT_EQ(j["output_bytes"], nullptr);
    EXPECT_NE(j["error"].get<std::string>().find("Nothing was written."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out2.pce"));
}

TEST_F(PatchCli, CreateMakesABpsThatGivesTheModifiedImageBack) {
    const Bytes original = image(0x40000, 5);
    Bytes modified = patched(original);
    // Inserting 1000 bytes moves the last 0x10000 bytes of the image, so original and modified no
    // longer line up from there on.
    modified.insert(modified.begin() + 0x30000, 1000, 0x42);
    put("orig.pce", original);
    put("mod.pce", modified);
    Outcome r = run({"patch", "--create", "orig.pce", "mod.pce", "fan.bps", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["format"], "bps");
    EXPECT_EQ(j["source_crc32"], crcOf(original));
    EXPECT_EQ(j["target_crc32"], crcOf(modified));
    EXPECT_EQ(j["patch_bytes"], fs::file_size(dir / "fan.bps"));
    // The moved tail alone is 65536 bytes, so the patch stays this small only if it copies the
    // tail from the source instead of storing it.
    EXPECT_LT(j["patch_bytes"].get<int>(), 2000);

    // Applying the patch must restore the inserted bytes and the greater length too, not just a
    // matching checksum in the report.
    r = run({"patch", "orig.pce", "fan.bps", "back.pce"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes("back.pce"), modified);
}

// The result's verdict is the catalog's: a DAT imported by the user that
// names the patched image makes it a known good dump.
TEST_F(PatchCli, AResultYourDatsVouchForIsAKnownGoodDump) {
    const Bytes in = image(0x20000, 6);
    const Bytes out = patched(in);
    put("game.pce", in);
    put("fan.ips", kIps);
    // Written only so that identify can report its SHA-1, which the DAT below needs beside the
    // CRC32.
    put("target.pce", out);
    const Outcome id = run({"identify", "target.pce", "--json"});
    ASSERT_EQ(id.status, 0) << id.err;
    const std::string sha1 = nlohmann::json::parse(id.out)["sha1"];
    // The size, CRC32 and SHA-1 given here must all describe out; 131072 is its length, 0x20000.
    // The header name is what dat --remove takes later.
    const std::string dat = "<?xml version=\"1.0\"?>\n<datafile><header><name>Fan DAT</name>"
                            "</header><game name=\"Fan Game (T+Eng)\"><rom name=\"Fan Game.pce\" "
                            "size=\"131072\" crc=\"" +
                            crcOf(out) + "\" sha1=\"" + sha1 + "\"/></game></datafile>\n";
    put("fan.dat", Bytes(dat.begin(), dat.end()));
    // The import has to come before the patch run, whose verdict depends on it.
    ASSERT_EQ(run({"dat", "--import", "fan.dat"}).status, 0);
    const Outcome r = run({"patch", "game.pce", "fan.ips", "out.pce"});
    // Where the data folder is not the test's own (APPDATA under wine), the
    // DAT does not stay.
    EXPECT_EQ(run({"dat", "--remove", "Fan DAT"}).status, 0);
    // Checked only after the DAT is removed: a failing ASSERT leaves the test at once and would
    // skip the removal.
    ASSERT_EQ(r.status, 0) << r.err;
    // The name shown is that of the game element, not the rom's file name "Fan Game.pce".
    EXPECT_NE(r.out.find("The result is a known good dump: Fan Game (T+Eng).\n"), std::string::npos)
        << r.out;
}
