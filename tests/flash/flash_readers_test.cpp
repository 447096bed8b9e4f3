// quelpa-cli flash on two readers at once, against two quelpa-emu mounts
// over FUSE whose automatic hands change the cards: --cards 2 on each, one
// reader with a faulty second card; the table, the JSON, the exit status,
// what the cards hold; a reader that is busy, one that is absent; Ctrl-C passed on to both;
// --all-readers. The programs only ever see the test's own mounts.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/file.h>

#include "emu_mount.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using flashtest::EmuMount;

constexpr std::size_t kImageSize = 0x20000; // two sectors

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 29 + (i >> 10) * 7 + seed * 41) & 0xFF);
    return v;
}

Bytes read_bytes(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    b.resize(std::min(b.size(), n));
    return b;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A reader with a box of cards: a blank one in the slot, then `next`
// (blank, or faulty:1 whose second sector never takes the data), changed
// shortly after each verify.
struct Reader {
    EmuMount m;
    std::string cards_dir;
    explicit Reader(const std::string& prefix) : m(prefix) {}
    std::string start(const std::string& label, const std::string& next,
                      std::vector<std::string> extra = {}) {
        cards_dir = m.base + "/cards";
        mkdir(cards_dir.c_str(), 0755);
        std::vector<std::string> options = {"--card=flash-v3",      "--capacity=256K",
                                            "--erase-ms=30",        "--sector-erase-ms=20",
                                            "--label=" + label,     "--next-card=" + next,
                                            "--auto-change=20,100", "--removed-cards=" + cards_dir};
        options.insert(options.end(), extra.begin(), extra.end());
        return m.start(options);
    }
    // The card taken out k-th; the emulator must have been stopped for the last.
    Bytes card(int k) const {
        return read_bytes(cards_dir + "/card-" + std::to_string(k) + ".bin", kImageSize);
    }
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs quelpa-cli with discovery held to `device` (one of the test's own
// mounts); with `interrupt_at` not empty it gets SIGINT once its stdout
// holds that text as many times as `times`.
Outcome run_cli(const std::string& dir, const std::string& device,
                const std::vector<std::string>& args, const std::string& interrupt_at = {},
                int times = 1) {
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("QUELPA_DEVICE", device.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/xdg-data").c_str(), 1);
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
    int status = 0;
    if (!interrupt_at.empty()) {
        for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            const std::string text = flashtest::read_text(out);
            int seen = 0;
            for (std::size_t at = text.find(interrupt_at); at != std::string::npos;
                 at = text.find(interrupt_at, at + 1))
                ++seen;
            if (seen >= times) {
                kill(pid, SIGINT);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = flashtest::read_text(out);
    o.err = flashtest::read_text(err);
    return o;
}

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

    void SetUp() override {
        image_path = a.m.base + "/image.pce";
        std::ofstream(image_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
};

TEST_F(TwoReaders, TwoCardsOnEachWithAFaultyOneOnTheSecondReader) {
    ASSERT_EQ(a.start("PCE_A", "blank"), "");
    ASSERT_EQ(b.start("PCE_B", "faulty:1"), "");
    const Outcome o = run_cli(a.m.base, a.m.mountpoint,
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
    const Outcome o = run_cli(a.m.base, a.m.mountpoint,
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
    const Outcome o = run_cli(a.m.base, a.m.mountpoint,
                              {"flash", image_path, "--json", "--device", a.m.mountpoint,
                               "--device", b.m.mountpoint, "--device", absent});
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
    const Outcome o = run_cli(a.m.base, a.m.mountpoint,
                              {"flash", image_path, "--cards", "3", "--device", a.m.mountpoint,
                               "--device", b.m.mountpoint},
                              "Card 1 of 3: flashing.", 2);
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
    const Outcome o = run_cli(a.m.base, a.m.mountpoint, {"flash", image_path, "--all-readers"});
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
        const Outcome o = run_cli(a.m.base, x, args);
        EXPECT_EQ(o.status, 2) << args[0] << o.err;
        EXPECT_TRUE(has(o.err, args[0] == "flash" ? "--all-readers and --device exclude each other"
                                                  : "only flash works on several reader/writers "
                                                    "at once"))
            << o.err;
    }
}

} // namespace
