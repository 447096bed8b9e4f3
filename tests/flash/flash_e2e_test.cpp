// quelpa-cli flash against quelpa-emu over FUSE: every card size written and
// read back byte for byte on both chip families, the erase of a used card,
// Ctrl-C, and a reader/writer unplugged in the middle of writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "emu_mount.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using flashtest::EmuMount;

struct Outcome {
    int status = -1;
    std::string out, err;
};

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 29 + (i >> 10) * 3 + seed * 77) & 0xFF);
    return v;
}

std::string write_file(const EmuMount& m, const std::string& name, const Bytes& bytes) {
    const std::string path = m.base + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Runs quelpa-cli with QUELPA_DEVICE set to the test's own mount; with
// `interrupt_after_ms` >= 0 it gets `signal` that long after its start.
Outcome run_cli(const EmuMount& m, const std::vector<std::string>& args,
                int interrupt_after_ms = -1, int signal = SIGINT) {
    const std::string out = m.base + "/out.txt", err = m.base + "/err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUELPA_DEVICE", m.mountpoint.c_str(), 1);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        std::vector<std::string> all = {QUELPA_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (interrupt_after_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_after_ms));
        kill(pid, signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = flashtest::read_text(out);
    o.err = flashtest::read_text(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return o;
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
    const Outcome o = run_cli(m, {"flash", image});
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
    const Outcome o = run_cli(m, {"flash", image, "--json"});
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
    const Outcome o = run_cli(m, {"dump", m.base + "/out.pce", "--full-window"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    std::ifstream in(m.base + "/out.pce", std::ios::binary);
    const Bytes saved{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(saved.size(), 1048576u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 1048576, big.begin()));
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// quelpa-cli dump gives back what quelpa-cli flash wrote onto an erased V3
// card, not its erased space; the demo card ./run.sh mounts is its 32 KiB.
TEST(FlashCli, ADumpOfAFlashCardGivesBackTheImageFlashed) {
    for (const std::size_t size : {std::size_t{131072}, std::size_t{393216}}) {
        SCOPED_TRACE(size);
        EmuMount m;
        ASSERT_TRUE(m.start({"--card=flash-v3", "--key=0F1E2D3C4B5A6978"}).empty());
        const Bytes image = pattern(size, 9);
        ASSERT_EQ(run_cli(m, {"flash", write_file(m, "image.pce", image)}).status, 0);
        const Outcome o = run_cli(m, {"dump", m.base + "/back.pce", "--json"});
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_TRUE(read_bytes(m.base + "/back.pce") == image);
        EXPECT_NE(o.out.find(size == 131072 ? "\"size_rule\": \"flash-erased-tail\""
                                            : "\"size_rule\": \"split-384\""),
                  std::string::npos)
            << o.out;
        EXPECT_NE(o.out.find("\"flash_card\": \"v3\""), std::string::npos) << o.out;
    }
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3", "--demo-image"}).empty());
    const Outcome info = run_cli(m, {"info", "--json"});
    EXPECT_NE(info.out.find("\"image_size\": 32768"), std::string::npos) << info.out << info.err;
    const Outcome o = run_cli(m, {"dump", m.base + "/demo.pce"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(read_bytes(m.base + "/demo.pce").size(), 32768u) << o.err;
}

TEST(FlashCli, AUsedCardIsErasedAndTheDeviceOptionChoosesTheMount) {
    EmuMount m;
    const std::string old = write_file(m, "old.pce", pattern(262144, 7));
    ASSERT_TRUE(m.start({"--card=flash-v1", "--image=" + old, "--erase-ms=50"}).empty());
    const std::string image = write_file(m, "image.pce", pattern(262144, 8));
    const Outcome o = run_cli(m, {"flash", "--device", m.mountpoint + "/", image, "--verify"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Cartridge is not empty,please wait erase..."), std::string::npos);
    // A 50 ms erase is seen done within a few polls, not after a second.
    EXPECT_NE(o.out.find("Erase finish. Time: 0s"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Verified: the card matches the image."), std::string::npos) << o.out;
}

std::vector<std::string> trace_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Ctrl-C, a termination request and a closed terminal all stop the run in
// order: its message, and the card left as a card start leaves it.
TEST(FlashCli, CtrlCSigtermAndSighupStopLikeTheStopButton) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EmuMount m;
        const std::string trace = m.base + "/trace.txt";
        ASSERT_TRUE(m.start({"--card=flash-v3", "--write-delay-ms=20", "--trace=" + trace}).empty());
        const std::string image = write_file(m, "image.pce", pattern(1048576, 3));
        const Outcome o = run_cli(m, {"flash", image}, 1500, signal);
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
        const auto lines = trace_lines(trace);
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
    const Outcome o = run_cli(m, {"flash", m.base + "/missing.pce", "--json"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("\"commands_sent\": false"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1),
              "quelpa-cli flash: nothing was sent to the card; it is as it was\n")
        << o.err;
    EXPECT_EQ(o.err.find("does not hold the image"), std::string::npos) << o.err;
    EXPECT_TRUE(trace_lines(trace).empty());
}

TEST(FlashCli, AnUnplugDuringWritingIsAFailureThatSaysSo) {
    EmuMount m;
    ASSERT_TRUE(m.start({"--card=flash-v3", "--unplug-after-commands=400"}).empty());
    const std::string image = write_file(m, "image.pce", pattern(1048576, 4));
    const Outcome o = run_cli(m, {"flash", image});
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
    const Outcome o = run_cli(m, {"flash", image, "--region-free"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("Region checks patched: 1"), std::string::npos) << o.out;
    EXPECT_EQ(flashtest::read_text(image), std::string(game.begin(), game.end()));

    const std::string dumped = m.base + "/dumped.pce";
    const Outcome d = run_cli(m, {"dump", dumped});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    Bytes patched = game;
    patched[0x105] = 0x80; // BEQ became BRA
    EXPECT_EQ(flashtest::read_text(dumped).substr(0, game.size()),
              std::string(patched.begin(), patched.end()));
}

TEST(FlashCli, NoDeviceAtTheMountPoint) {
    EmuMount m; // not started: nothing is mounted there
    const std::string image = write_file(m, "image.pce", pattern(8192, 1));
    const Outcome o = run_cli(m, {"flash", image});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Can not open device."), std::string::npos) << o.out;
}

TEST(FlashCli, Usage) {
    EmuMount m;
    EXPECT_EQ(run_cli(m, {"flash"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--bogus"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--device"}).status, 2);
    EXPECT_EQ(run_cli(m, {"flash", "a.pce", "--verify", "--no-verify"}).status, 2);
    const Outcome help = run_cli(m, {"flash", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quelpa-cli flash IN [--no-verify]"), std::string::npos);
}

} // namespace
