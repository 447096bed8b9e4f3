// quelpa-cli flash against quelpa-emu over FUSE: every card size written and
// read back byte for byte on both chip families, the erase of a used card,
// Ctrl-C, and a reader/writer unplugged in the middle of writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include <sys/stat.h>

#include "flash_fixture.h"

namespace {

using namespace flashtest;

std::string write_file(const EmuMount& m, const std::string& name, const Bytes& bytes) {
    return flashtest::write_file(m.base, name, bytes);
}

struct SizeCase {
    const char* card;
    std::size_t size;
    std::size_t written; // after the size rules
};

class FlashEveryCardSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FlashEveryCardSize, WrittenAndReadBackByteForByte) {
    const SizeCase c = GetParam();
    EmuMount m;
    const std::string why = m.start({std::string("--card=") + c.card, "--key=0F1E2D3C4B5A6978"});
    ASSERT_TRUE(why.empty()) << why;
    const std::string image =
        write_file(m, "image.pce", pattern(c.size, static_cast<unsigned>(c.size >> 17)));
    const CliRun o = run_cli(m, {"flash", image});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("SIZE: " + std::to_string(c.written / 1024) + "KB"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Flash finished. Time: "), std::string::npos);
    EXPECT_NE(o.out.find("Verified: the card matches the image."), std::string::npos)
        << o.out << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FlashEveryCardSize,
    ::testing::Values(SizeCase{"flash-v3", 131072, 131072}, SizeCase{"flash-v3", 262144, 262144},
                      SizeCase{"flash-v3", 393216, 1048576}, SizeCase{"flash-v3", 524288, 524288},
                      SizeCase{"flash-v3", 786432, 786432}, SizeCase{"flash-v3", 1048576, 1048576},
                      SizeCase{"flash-v3", 2621440, 2621440}, SizeCase{"flash-v1", 131072, 131072},
                      SizeCase{"flash-v1", 262144, 262144}, SizeCase{"flash-v1", 393216, 1048576},
                      SizeCase{"flash-v1", 524288, 524288}, SizeCase{"flash-v1", 786432, 786432},
                      SizeCase{"flash-v1", 1048576, 1048576}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        return std::string(info.param.card).substr(6) + "_" +
               std::to_string(info.param.size / 1024) + "K";
    });

// A 2.5 MiB image on a V1 card: what fits is written and checked, and the
// run is a failure that says only part was written; --json gives the counts.
TEST(FlashCli, AnImageTheChipCannotHoldWholeIsNeverFinished) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v1", "--key=0F1E2D3C4B5A6978"}).empty());
    const std::string image = write_file(m, "big.pce", pattern(2621440, 4));
    const CliRun o = run_cli(m, {"flash", image, "--json"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_EQ(o.out.rfind("{\"ok\": false, \"image_bytes\": 2621440, \"written_bytes\": 1048576, "
                          "\"verified\": true, ",
                          0),
              0u)
        << o.out;
    EXPECT_NE(o.err.find("only the first part will be written"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Not finished: only part of the image was written"), std::string::npos);
    EXPECT_EQ(o.err.find("Flash finished"), std::string::npos) << o.err;
}

// Readers differ in what their card start does with a flash card's window:
// on one that leaves it where a flash above 2 MiB put it, a dump still reads
// the card from its start.
TEST(FlashCli, ADumpAfterABigFlashReadsTheFirstWindowWhenTheCardStartKeepsIt) {
    EmuMount m;
    ASSERT_TRUE(
        m.start({"--card=flash-v3", "--key=0F1E2D3C4B5A6978", "--start-keeps-window"}).empty());
    const Bytes big = pattern(2621440, 6);
    ASSERT_EQ(run_cli(m, {"flash", write_file(m, "big.pce", big)}).status, 0);
    const CliRun o = run_cli(m, {"dump", m.base + "/out.pce", "--full-window"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    const Bytes saved = read_bytes(m.base + "/out.pce");
    ASSERT_GE(saved.size(), 1048576u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 1048576, big.begin()));
}

// quelpa-cli dump gives back what quelpa-cli flash wrote onto an erased V3
// card, by the image record, not its erased space; the demo card ./run.sh
// mounts (no record) is its 32 KiB.
TEST(FlashCli, ADumpOfAFlashCardGivesBackTheImageFlashed) {
    for (const std::size_t size : {std::size_t{131072}, std::size_t{393216}}) {
        SCOPED_TRACE(size);
        EmuMount m;
        ASSERT_TRUE(m.start({"--card=flash-v3", "--key=0F1E2D3C4B5A6978"}).empty());
        const Bytes image = pattern(size, 9);
        ASSERT_EQ(run_cli(m, {"flash", write_file(m, "image.pce", image)}).status, 0);
        const CliRun o = run_cli(m, {"dump", m.base + "/back.pce", "--json"});
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_TRUE(read_bytes(m.base + "/back.pce") == image);
        EXPECT_NE(o.out.find("\"size_rule\": \"flash-record\""), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("\"flash_record\": \"used\""), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("\"flash_card\": \"v3\""), std::string::npos) << o.out;
    }
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3", "--demo-image"}).empty());
    const CliRun info = run_cli(m, {"info", "--json"});
    EXPECT_NE(info.out.find("\"image_size\": 32768"), std::string::npos) << info.out << info.err;
    const CliRun o = run_cli(m, {"dump", m.base + "/demo.pce"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(read_bytes(m.base + "/demo.pce").size(), 32768u) << o.err;
}

// An image of made-up bytes with a PC Engine reset vector, its last `tail`
// bytes erased.
Bytes game(std::size_t n, unsigned seed, std::size_t tail = 0) {
    Bytes b = pattern(n, seed);
    b[0x1FFE] = 0x00;
    b[0x1FFF] = 0xE0;
    std::fill(b.end() - static_cast<long>(tail), b.end(), 0xFF);
    return b;
}

// quelpa-cli flash, then quelpa-cli dump, give back the image flashed byte
// for byte: a multi-game image of quelpa-cli multirom (its second game ends
// in 384 KiB of 0xFF) and a 1 MiB image ending so, on a V3 card; on a V1
// card a 384 KiB image ending in 128 KiB of 0xFF fills the chip, and the
// report names the size the card cannot tell it from.
TEST(FlashCli, FlashThenDumpGivesBackTheImage) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3", "--key=0F1E2D3C4B5A6978"}).empty());
    ASSERT_EQ(mkdir((m.base + "/games").c_str(), 0755), 0);
    write_file(m, "games/a.pce", game(262144, 1));
    write_file(m, "games/b.pce", game(1048576, 2, 393216));
    write_file(m, "games/c.pce", game(1048576, 3));
    const CliRun built = run_cli(m, {"multirom", m.base + "/games", m.base + "/multi.pce"});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const Bytes multi = read_bytes(m.base + "/multi.pce");
    ASSERT_EQ(multi.size(), 2490368u);
    for (const Bytes& image : {multi, game(1048576, 4, 393216)}) {
        SCOPED_TRACE(image.size());
        const CliRun f = run_cli(m, {"flash", write_file(m, "image.pce", image), "--json"});
        ASSERT_EQ(f.status, 0) << f.out << f.err;
        EXPECT_NE(f.out.find("\"record_written\": true"), std::string::npos) << f.out;
        const CliRun d = run_cli(m, {"dump", m.base + "/back.pce", "--force", "--json"});
        ASSERT_EQ(d.status, 0) << d.out << d.err;
        EXPECT_TRUE(read_bytes(m.base + "/back.pce") == image);
        EXPECT_NE(d.out.find("\"size_rule\": \"flash-record\""), std::string::npos) << d.out;
        EXPECT_NE(d.out.find("\"flash_capacity\": 8388608"), std::string::npos) << d.out;
    }
    EXPECT_TRUE(has(run_cli(m, {"info", "--json"}).out,
                    "\"flash_capacity\": 8388608, \"flash_cfi\": true"));

    EmuMount v1;
    ASSERT_TRUE(v1.start({"--card=flash-v1", "--key=0F1E2D3C4B5A6978"}).empty());
    const Bytes image = game(393216, 5, 131072);
    ASSERT_EQ(run_cli(v1, {"flash", write_file(v1, "image.pce", image)}).status, 0);
    const CliRun d = run_cli(v1, {"dump", v1.base + "/back.pce", "--json"});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(read_bytes(v1.base + "/back.pce").size(), 524288u);
    EXPECT_TRUE(has(d.out, "\"other_size\": 393216")) << d.out;
    EXPECT_TRUE(has(d.err, "The card cannot tell an image of 524288 bytes from one of 393216 "
                           "bytes"))
        << d.err;
}

// An image larger than the chip holds (a V1 card's 1 MiB, a 2 MiB V3 chip)
// is refused before anything is erased, naming what the card holds.
TEST(FlashCli, AnImageLargerThanTheChipIsRefused) {
    const struct {
        std::vector<std::string> emu;
        std::size_t size;
        const char* holds;
    } rows[] = {
        {{"--card=flash-v1"}, 1572864, "1048576"},
        {{"--card=flash-v3", "--capacity=2M"}, 2621440, "2097152"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        EmuMount m;
        const std::string trace = m.base + "/trace.txt";
        std::vector<std::string> options = row.emu;
        options.push_back("--trace=" + trace);
        ASSERT_TRUE(m.start(options).empty());
        const CliRun o =
            run_cli(m, {"flash", write_file(m, "big.pce", game(row.size, 6)), "--json"});
        EXPECT_EQ(o.status, 1) << o.out << o.err;
        EXPECT_TRUE(has(o.err, std::string("The image does not fit on the card: its chip holds ") +
                                   row.holds + " bytes"))
            << o.err;
        EXPECT_TRUE(has(o.out, std::string("\"error\": \"the image does not fit on the card (") +
                                   row.holds + " bytes); nothing was erased or written\""))
            << o.out;
        for (const std::string& line : read_lines(trace))
            EXPECT_TRUE(line.rfind("WRITE_V", 0) != 0 && !has(line, " 0x30") && !has(line, " 0x10"))
                << line;
    }
}

// What a larger image left past a smaller one is erased, unless --keep-past.
TEST(FlashCli, KeepPastKeepsWhatLiesPastTheImage) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        EmuMount m;
        ASSERT_TRUE(m.start({"--card=flash-v3"}).empty());
        ASSERT_EQ(run_cli(m, {"flash", write_file(m, "old.pce", game(2097152, 7))}).status, 0);
        std::vector<std::string> args = {"flash", write_file(m, "new.pce", game(1048576, 8)),
                                         "--json"};
        if (keep)
            args.push_back("--keep-past");
        const CliRun o = run_cli(m, args);
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_TRUE(has(o.out, keep ? "\"sectors_cleared\": 0" : "\"sectors_cleared\": 16"))
            << o.out;
        const CliRun d = run_cli(m, {"dump", m.base + "/back.pce"});
        ASSERT_EQ(d.status, 0) << d.out << d.err;
        EXPECT_TRUE(read_bytes(m.base + "/back.pce") == game(1048576, 8));
    }
}

TEST(FlashCli, AUsedCardIsErasedAndTheDeviceOptionChoosesTheMount) {
    EmuMount m;
    const std::string old = write_file(m, "old.pce", pattern(262144, 7));
    ASSERT_TRUE(m.start({"--card=flash-v1", "--image=" + old, "--erase-ms=50"}).empty());
    const std::string image = write_file(m, "image.pce", pattern(262144, 8));
    const CliRun o = run_cli(m, {"flash", "--device", m.mountpoint + "/", image, "--verify"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Cartridge is not empty,please wait erase..."), std::string::npos);
    // A 50 ms erase is seen done within a few polls, not after a second.
    EXPECT_NE(o.out.find("Erase finish. Time: 0s"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Verified: the card matches the image."), std::string::npos) << o.out;
}

// Ctrl-C, a termination request and a closed terminal all stop the run in
// order: its message, and the card left as a card start leaves it.
TEST(FlashCli, CtrlCSigtermAndSighupStopLikeTheStopButton) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EmuMount m;
        const std::string trace = m.base + "/trace.txt";
        ASSERT_TRUE(
            m.start({"--card=flash-v3", "--write-delay-ms=20", "--trace=" + trace}).empty());
        const std::string image = write_file(m, "image.pce", pattern(1048576, 3));
        const CliRun o = run_cli(m, {"flash", image}, {"", 1, 1500, signal});
        EXPECT_EQ(o.status, 1) << o.out << o.err;
        EXPECT_NE(o.err.find("stopped on request; the card is not completely written"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.out.find("Flash finished"), std::string::npos) << o.out;
        // What the card holds now: the image up to where the stop came, and
        // neither that image nor its old contents whole.
        const std::string stop_line = "Stopped: the card is only partly written now. Bytes of "
                                      "the image on the card (from its start), bytes in the "
                                      "image: ";
        const std::size_t at = o.out.find(stop_line);
        ASSERT_NE(at, std::string::npos) << o.out;
        const long upto = std::stol(o.out.substr(at + stop_line.size()));
        EXPECT_TRUE(upto >= 0 && upto < 1048576) << upto;
        EXPECT_EQ(upto % 8192, 0) << upto;
        EXPECT_NE(o.out.find(", 1048576\nWhat the card held before is gone from the sectors "
                             "that were erased. Flash the image again to make the card whole.",
                             at),
                  std::string::npos)
            << o.out;
        const auto lines = read_lines(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("CARD_START", 0), 0u) << lines.back();
        EXPECT_GT(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("WRITE_V3", 0) == 0; }),
                  0);
    }
}

// An image that cannot be flashed is found before the reader is claimed:
// the reader gets no command, and the last line says nothing was sent.
TEST(FlashCli, AMissingImageSendsNothing) {
    EmuMount m;
    const std::string trace = m.base + "/trace.txt";
    ASSERT_TRUE(m.start({"--card=flash-v3", "--trace=" + trace}).empty());
    const CliRun o = run_cli(m, {"flash", m.base + "/missing.pce", "--json"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("\"commands_sent\": false"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1),
              "quelpa-cli flash: nothing was sent to the card; it is as it was\n")
        << o.err;
    EXPECT_EQ(o.err.find("does not hold the image"), std::string::npos) << o.err;
    EXPECT_TRUE(read_lines(trace).empty());
}

TEST(FlashCli, AnUnplugDuringWritingIsAFailureThatSaysSo) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3", "--unplug-after-commands=400"}).empty());
    const std::string image = write_file(m, "image.pce", pattern(1048576, 4));
    const CliRun o = run_cli(m, {"flash", image});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("the card is only partly written. Stopped at: "), std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("Flash finished"), std::string::npos) << o.out;
}

// The card gets the patched image; the file keeps its region check.
TEST(FlashCli, RegionFreePatchesTheImageInMemoryOnly) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3"}).empty());
    Bytes game = pattern(131072, 5);
    const std::uint8_t check[] = {0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0, 0x0C};
    std::copy(std::begin(check), std::end(check), game.begin() + 0x100);
    const std::string image = write_file(m, "image.pce", game);
    const CliRun o = run_cli(m, {"flash", image, "--region-free"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Region checks patched: 1"), std::string::npos) << o.out;
    EXPECT_EQ(read_text(image), std::string(game.begin(), game.end()));

    const std::string dumped = m.base + "/dumped.pce";
    const CliRun d = run_cli(m, {"dump", dumped});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    Bytes patched = game;
    patched[0x105] = 0x80; // BEQ became BRA
    EXPECT_EQ(read_text(dumped).substr(0, game.size()),
              std::string(patched.begin(), patched.end()));
}

TEST(FlashCli, NoDeviceAtTheMountPoint) {
    EmuMount m; // not started: nothing is mounted there
    const std::string image = write_file(m, "image.pce", pattern(8192, 1));
    const CliRun o = run_cli(m, {"flash", image});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Can not open device."), std::string::npos) << o.out;
}

// With --patch the card gets the patched image: the patch's checks and its
// lines first, the image file unchanged, and a dump gives the patched bytes
// back.
TEST(FlashCli, APatchIsAppliedInMemoryAndWhatItMakesIsWrittenAndVerified) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3"}).empty());
    const Bytes game = pattern(131072, 6);
    Bytes file(512, 0x00);
    file.insert(file.end(), game.begin(), game.end());
    const std::string image = write_file(m, "image.pce", file);
    // "PATCH", "Eng" at 0x200, a run of 300 0x20 at 0x1000, "EOF".
    const Bytes ips = {'P', 'A', 'T',  'C', 'H', 0, 2, 0,    0,    3,   'E', 'n',
                       'g', 0,   0x10, 0,   0,   0, 1, 0x2C, 0x20, 'E', 'O', 'F'};
    const std::string patch = write_file(m, "fan.ips", ips);
    const CliRun o = run_cli(m, {"flash", image, "--patch", patch});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Patch: " + patch +
                         ", IPS with 2 records.\nThe image's 512-byte header "
                         "was left out"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("PATCH: " + patch), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Verified: the card matches the image."), std::string::npos) << o.out;
    EXPECT_EQ(read_text(image), std::string(file.begin(), file.end()));

    Bytes patched = game;
    std::copy_n("Eng", 3, patched.begin() + 0x200);
    std::fill_n(patched.begin() + 0x1000, 300, 0x20);
    const std::string dumped = m.base + "/dumped.pce";
    const CliRun d = run_cli(m, {"dump", dumped});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(read_text(dumped).substr(0, game.size()),
              std::string(patched.begin(), patched.end()));
}

// A refused patch, also one --force would let through in 'patch', ends the
// run before the reader gets any command.
TEST(FlashCli, ARefusedPatchSendsNothing) {
    EmuMount m;
    const std::string trace = m.base + "/trace.txt";
    ASSERT_TRUE(m.start({"--card=flash-v3", "--trace=" + trace}).empty());
    const std::string image = write_file(m, "image.pce", pattern(131072, 7));
    const Bytes ips = {'P', 'A', 'T', 'C', 'H', 0, 2, 0, 0, 1, '!', 'E', 'O', 'F'};
    const std::string patch = write_file(m, "fan [0badf00d].ips", ips);
    const CliRun o = run_cli(m, {"flash", image, "--patch", patch, "--json"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("\"commands_sent\": false"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("The patch's file name gives CRC32 0badf00d"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("The patch was refused; nothing was sent to the reader/writer."),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(read_lines(trace).empty());
}

TEST(FlashCli, Usage) {
    EmuMount m;
    EXPECT_EQ(run_cli(m, {"flash"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--bogus"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--device"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--verify", "--no-verify"}).status, 2);
    const CliRun help = run_cli(m, {"flash", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quelpa-cli flash IN [--no-verify]"), std::string::npos);
}

} // namespace
