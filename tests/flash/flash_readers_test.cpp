// quelpa-cli flash on two readers at once, against two quelpa-emu mounts
// over FUSE whose automatic hands change the cards: --cards 2 on each, one
// reader with a faulty second card; the table, the JSON, the exit status,
// what the cards hold; a reader that is busy, one that is absent; Ctrl-C passed on to both;
// --all-readers. The programs only ever see the test's own mounts.

#include <gtest/gtest.h>

#include <climits>
#include <sys/file.h>

#include "flash_fixture.h"

namespace {

using namespace flashtest;

constexpr std::size_t kImageSize = 0x20000; // two sectors

// A reader with a box of cards: a blank one in the slot, then `next`
// (blank, or faulty:1 whose second sector never takes the data), changed
// shortly after each verify.
struct Reader {
    CardBox box;
    EmuMount& m = box.m;
    explicit Reader(const std::string& prefix) : box(prefix) {}
    std::string start(const std::string& label, const std::string& next,
                      std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), "--label=" + label);
        return box.start({next}, extra);
    }
    // The card taken out k-th; the emulator must have been stopped for the last.
    Bytes card(int k) const { return box.card(k, kImageSize); }
};

// The table's row of `reader`'s card `k`.
std::string row(const std::string& out, const std::string& reader, const std::string& k) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == reader && second == k)
            return line;
    }
    return {};
}

struct TwoReaders : ::testing::Test {
    Reader a{"quelpa-readers2-a-"}, b{"quelpa-readers2-b-"};
    Bytes image = pattern(kImageSize, 3);
    std::string image_path;
    std::string crc;

    void SetUp() override { image_path = write_file(a.m.base, "image.pce", image); }
};

TEST_F(TwoReaders, TwoCardsOnEachWithAFaultyOneOnTheSecondReader) {
    ASSERT_EQ(a.start("PCE_A", "blank"), "");
    ASSERT_EQ(b.start("PCE_B", "faulty:1"), "");
    const CliRun o = run_cli(a.m.base, a.m.mountpoint,
                             {"flash", image_path, "--cards", "2", "--device", a.m.mountpoint,
                              "--device", b.m.mountpoint});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    const std::string pa = "[" + a.m.mountpoint + "] ", pb = "[" + b.m.mountpoint + "] ";
    // Each reader's lines, after its mount.
    EXPECT_TRUE(has(o.out, pa + "Card 1 of 2: verified. Take it out")) << o.out;
    EXPECT_TRUE(has(o.out, pa + "Card 2 of 2: verified.")) << o.out;
    EXPECT_TRUE(has(o.out, pb + "Card 2 of 2: failed.")) << o.out;
    // One table: their own ones are left out.
    EXPECT_FALSE(has(o.out, "] card  chip")) << o.out;
    EXPECT_TRUE(has(o.out, "\nreader ")) << o.out;
    EXPECT_TRUE(has(row(o.out, a.m.mountpoint, "1"), "V3          0       2       0 verified"))
        << o.out;
    EXPECT_TRUE(has(row(o.out, a.m.mountpoint, "2"), " verified ")) << o.out;
    EXPECT_TRUE(has(row(o.out, b.m.mountpoint, "1"), " verified ")) << o.out;
    EXPECT_TRUE(has(row(o.out, b.m.mountpoint, "2"), " differs ")) << o.out;
    EXPECT_TRUE(has(o.err, "quelpa-cli flash: 1 of 4 cards failed\n")) << o.err;

    a.m.stop();
    b.m.stop();
    EXPECT_EQ(a.card(1), image);
    EXPECT_EQ(a.card(2), image);
    EXPECT_EQ(b.card(1), image);
    const Bytes faulty = b.card(2);
    ASSERT_EQ(faulty.size(), kImageSize);
    EXPECT_TRUE(std::equal(faulty.begin(), faulty.begin() + 0x10000, image.begin()));
    EXPECT_EQ(Bytes(faulty.begin() + 0x10000, faulty.end()), Bytes(0x10000, 0xFF));
}

TEST_F(TwoReaders, JsonIsOneArrayWithTheReaderInEveryRow) {
    ASSERT_EQ(a.start("PCE_A", "blank"), "");
    ASSERT_EQ(b.start("PCE_B", "blank"), "");
    const CliRun o = run_cli(a.m.base, a.m.mountpoint,
                             {"--device=" + a.m.mountpoint, "flash", image_path, "--cards=2",
                              "--json", "--device", b.m.mountpoint});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    ASSERT_FALSE(o.out.empty());
    EXPECT_EQ(o.out.front(), '[') << o.out;
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
    for (const Reader* r : {&a, &b})
        for (const char* k : {"1", "2"})
            EXPECT_TRUE(has(o.out, "{\"reader\": \"" + r->m.mountpoint + "\", \"card\": " + k +
                                       ", \"ok\": true, \"chip\": \"V3\""))
                << k << "\n"
                << o.out;
    EXPECT_FALSE(has(o.out, "\"card\": 3"));
    EXPECT_FALSE(has(o.out, "false")) << o.out;
    // The lines and the table went to stderr.
    EXPECT_TRUE(has(o.err, "[" + b.m.mountpoint + "] Card 2 of 2: verified.")) << o.err;
    EXPECT_TRUE(has(row(o.err, b.m.mountpoint, "2"), " verified ")) << o.err;
    a.m.stop();
    b.m.stop();
    EXPECT_EQ(a.card(2), image);
    EXPECT_EQ(b.card(2), image);
}

TEST_F(TwoReaders, ABusyAndAnAbsentReaderAreFailedRowsAndTheOtherFlashes) {
    ASSERT_EQ(a.start("PCE_A", "blank"), "");
    ASSERT_EQ(b.start("PCE_B", "blank"), "");
    // The test holds b's lock, as another program would.
    const int held = open(b.m.mountpoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string absent = b.m.base + "/nothing-mounted-here";
    const CliRun o = run_cli(a.m.base, a.m.mountpoint,
                             {"flash", image_path, "--json", "--device", a.m.mountpoint, "--device",
                              b.m.mountpoint, "--device", absent});
    close(held);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_TRUE(has(o.out, "{\"reader\": \"" + a.m.mountpoint + "\", \"card\": 1, \"ok\": true"))
        << o.out;
    const std::string failed = "\", \"card\": null, \"ok\": false, \"verified\": false, "
                               "\"verify\": \"not-reached\", \"error\": \"";
    EXPECT_TRUE(has(o.out, "{\"reader\": \"" + b.m.mountpoint + failed)) << o.out;
    EXPECT_TRUE(has(row(o.err, b.m.mountpoint, "-"), "failed: ")) << o.err;
    EXPECT_TRUE(has(row(o.err, b.m.mountpoint, "-"), "flash_readers_tests")) << o.err;
    EXPECT_TRUE(has(o.out, "{\"reader\": \"" + absent + failed +
                               "the reader/writer did not answer; the run ended (Can not open "
                               "device.)\"}"))
        << o.out;
    EXPECT_TRUE(has(o.err, "2 of 3 reader/writers flashed no card")) << o.err;
    a.m.stop();
    b.m.stop();
    EXPECT_EQ(a.card(1), image);
}

TEST_F(TwoReaders, CtrlCIsPassedOnAndEachEndsAfterItsCurrentCard) {
    // Slow writes: both are still writing their first card when the stop comes.
    ASSERT_EQ(a.start("PCE_A", "blank", {"--write-delay-ms=15"}), "");
    ASSERT_EQ(b.start("PCE_B", "blank", {"--write-delay-ms=15"}), "");
    const CliRun o = run_cli(a.m.base, a.m.mountpoint,
                             {"flash", image_path, "--cards", "3", "--device", a.m.mountpoint,
                              "--device", b.m.mountpoint},
                             {"Card 1 of 3: flashing.", 2});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    for (const Reader* r : {&a, &b}) {
        EXPECT_TRUE(has(o.out, "[" + r->m.mountpoint +
                                   "] Card 1 of 3: verified. Stopped on "
                                   "request."))
            << o.out;
        EXPECT_TRUE(has(row(o.out, r->m.mountpoint, "1"), " verified ")) << o.out;
    }
    EXPECT_FALSE(has(o.out, "Card 2 of 3")) << o.out;
    EXPECT_TRUE(has(o.err, "stopped on request after 2 cards")) << o.err;
}

TEST_F(TwoReaders, AllReadersTakesEveryReaderItMaySee) {
    // Discovery is held to the test's one mount: that is every reader.
    ASSERT_EQ(a.start("PCE_A", "blank"), "");
    const CliRun o = run_cli(a.m.base, a.m.mountpoint, {"flash", image_path, "--all-readers"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_TRUE(has(o.err, "quelpa-cli flash: 1 reader/writer attached: ")) << o.err;
    EXPECT_TRUE(has(o.err, "(PCE_A)")) << o.err;
    char root[PATH_MAX];
    ASSERT_NE(realpath(a.m.mountpoint.c_str(), root), nullptr);
    EXPECT_TRUE(has(row(o.out, root, "1"), " verified ")) << o.out;
}

TEST_F(TwoReaders, OtherCommandsTakeOneReader) {
    const std::string x = a.m.base + "/x", y = a.m.base + "/y";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--device", x, "--device", y},
          std::vector<std::string>{"dump", "out.pce", "--all-readers"},
          std::vector<std::string>{"flash", image_path, "--all-readers", "--device", x}}) {
        const CliRun o = run_cli(a.m.base, x, args);
        EXPECT_EQ(o.status, 2) << args[0] << o.err;
        EXPECT_TRUE(has(o.err, args[0] == "flash" ? "--all-readers and --device exclude each other"
                                                  : "only flash works on several reader/writers "
                                                    "at once"))
            << o.err;
    }
}

} // namespace
