// quelpa-cli flash --cards against quelpa-emu over FUSE, whose automatic
// hand takes each card out after its verify and puts the next one in: a
// box of three cards with a faulty one in the middle, the table, the JSON,
// --stop-on-failure, and Ctrl-C during the second card.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <zlib.h>

#include "emu_mount.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using flashtest::EmuMount;

constexpr std::size_t kImageSize = 0x20000; // two sectors

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 31 + (i >> 9) * 5 + seed * 53) & 0xFF);
    return v;
}

std::string write_file(const EmuMount& m, const std::string& name, const Bytes& bytes) {
    const std::string path = m.base + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes read_bytes(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    b.resize(std::min(b.size(), n));
    return b;
}

std::string crc_hex(const Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", crc32(0, b.data(), static_cast<uInt>(b.size())));
    return text;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs quelpa-cli on the test's own mount; with `interrupt_at` not empty it
// gets SIGINT as soon as its stdout holds that text; with `give_up_ms`
// above 0, when it has not ended by then.
Outcome run_cli(const EmuMount& m, const std::vector<std::string>& args,
                const std::string& interrupt_at = {}, int give_up_ms = 0) {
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
    int status = 0;
    bool ended = false;
    if (!interrupt_at.empty() || give_up_ms > 0) {
        const int looks = give_up_ms > 0 ? give_up_ms / 10 : 3000;
        for (int i = 0; i < looks && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended && !interrupt_at.empty() &&
                flashtest::read_text(out).find(interrupt_at) != std::string::npos) {
                kill(pid, SIGINT);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended && interrupt_at.empty())
            kill(pid, SIGINT);
    }
    if (!ended)
        waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = flashtest::read_text(out);
    o.err = flashtest::read_text(err);
    return o;
}

// A box of cards: a blank one in the slot, then a faulty one (its second
// sector never takes the data) and a used one, changed by the emulator's
// hand shortly after each verify.
struct Box {
    EmuMount m{"quelpa-cards-"};
    Bytes image = pattern(kImageSize, 1);
    std::string image_path;
    std::string cards_dir;
    bool faulty_second = true; // else the second card is blank too
    std::string hand = "20,100"; // --auto-change

    std::string start(std::vector<std::string> extra = {}) {
        image_path = write_file(m, "image.pce", image);
        const std::string old = write_file(m, "old.pce", pattern(kImageSize, 9));
        cards_dir = m.base + "/cards";
        mkdir(cards_dir.c_str(), 0755);
        std::vector<std::string> options = {"--card=flash-v3",
                                            "--capacity=256K",
                                            "--erase-ms=30",
                                            "--sector-erase-ms=20",
                                            "--next-card=" +
                                                std::string(faulty_second ? "faulty:1" : "blank"),
                                            "--next-card=used:" + old,
                                            "--auto-change=" + hand,
                                            "--removed-cards=" + cards_dir};
        options.insert(options.end(), extra.begin(), extra.end());
        return m.start(options);
    }
    // The card taken out k-th (1, 2, ...): its first bytes. The emulator
    // must have been stopped for the last.
    Bytes card(int k) {
        return read_bytes(cards_dir + "/card-" + std::to_string(k) + ".bin", kImageSize);
    }
};

// The table's row of card `k`: its line from "k " on, below the table's head
// (the flash's own lines may begin with a number too).
std::string row(const std::string& out, int k) {
    const std::string head = "\n" + std::to_string(k) + " ";
    const std::size_t table = out.find("card  chip");
    if (table == std::string::npos)
        return {};
    const std::size_t at = out.find(head, table);
    if (at == std::string::npos)
        return {};
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

} // namespace

TEST(FlashCards, ThreeCardsInARowWithAFaultyOneInTheMiddle) {
    Box box;
    ASSERT_EQ(box.start(), "");
    const Outcome o = run_cli(box.m, {"flash", box.image_path, "--cards", "3"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("Card 1 of 3: verified. Take it out and put in the next card."),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Card 2 of 3: failed. Take it out and put in the next card."),
              std::string::npos);
    EXPECT_NE(o.out.find("Card 3 of 3: verified."), std::string::npos);
    EXPECT_NE(o.err.find("1 of 3 cards failed"), std::string::npos) << o.err;

    const std::string crc = crc_hex(box.image);
    EXPECT_NE(o.out.find("card  chip   erased written    kept verify"), std::string::npos) << o.out;
    EXPECT_NE(row(o.out, 1).find(" verified "), std::string::npos) << row(o.out, 1);
    EXPECT_NE(row(o.out, 1).find(crc), std::string::npos) << row(o.out, 1);
    EXPECT_NE(row(o.out, 1).find("V3"), std::string::npos);
    EXPECT_NE(row(o.out, 2).find(" differs "), std::string::npos) << row(o.out, 2);
    EXPECT_EQ(row(o.out, 2).find(crc), std::string::npos) << row(o.out, 2);
    // The used card: both sectors erased and written.
    EXPECT_NE(row(o.out, 3).find("V3          2       2       0 verified"), std::string::npos)
        << row(o.out, 3);
    EXPECT_NE(row(o.out, 3).find(crc), std::string::npos);

    box.m.stop();
    EXPECT_EQ(box.card(1), box.image);
    const Bytes faulty = box.card(2);
    ASSERT_EQ(faulty.size(), kImageSize);
    EXPECT_TRUE(std::equal(faulty.begin(), faulty.begin() + 0x10000, box.image.begin()));
    EXPECT_EQ(Bytes(faulty.begin() + 0x10000, faulty.end()), Bytes(0x10000, 0xFF));
    EXPECT_EQ(box.card(3), box.image);
}

TEST(FlashCards, JsonIsAnArrayOfTheRows) {
    Box box;
    ASSERT_EQ(box.start(), "");
    const Outcome o = run_cli(box.m, {"flash", box.image_path, "--cards=3", "--json"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    ASSERT_EQ(o.out.front(), '[') << o.out;
    const std::string crc = "\"crc32\": \"" + crc_hex(box.image) + "\"";
    for (const std::string& part :
         {std::string("{\"card\": 1, \"ok\": true, \"chip\": \"V3\", \"sectors_erased\": 0, "
                      "\"sectors_written\": 2, \"sectors_kept\": 0, \"verified\": true, "
                      "\"verify\": \"verified\""),
          std::string("{\"card\": 2, \"ok\": false"), std::string("\"verify\": \"differs\""),
          std::string("{\"card\": 3, \"ok\": true, \"chip\": \"V3\", \"sectors_erased\": 2"), crc})
        EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
    EXPECT_EQ(o.out.find("\"card\": 4"), std::string::npos);
    // The messages and the table went to stderr.
    EXPECT_NE(o.err.find("Card 2 of 3: failed."), std::string::npos) << o.err;
}

TEST(FlashCards, StopOnFailureEndsAtTheFaultyCard) {
    Box box;
    ASSERT_EQ(box.start(), "");
    const Outcome o =
        run_cli(box.m, {"flash", box.image_path, "--cards", "3", "--stop-on-failure"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("Card 2 of 3: failed. The run stops here."), std::string::npos) << o.out;
    EXPECT_NE(row(o.out, 2).find(" differs "), std::string::npos) << o.out;
    EXPECT_EQ(row(o.out, 3), "");
    EXPECT_NE(o.err.find("the run stopped there"), std::string::npos) << o.err;
    box.m.stop();
    // The used card never went in: only the two were taken out.
    EXPECT_EQ(box.card(1), box.image);
    EXPECT_EQ(box.card(3), Bytes());
}

TEST(FlashCards, CtrlCDuringTheSecondCardEndsAfterItsVerify) {
    Box box;
    box.faulty_second = false;
    // Slow writes: the second card is still being flashed when the stop comes.
    ASSERT_EQ(box.start({"--write-delay-ms=15"}), "");
    const Outcome o =
        run_cli(box.m, {"flash", box.image_path, "--cards", "3"}, "Card 2 of 3: flashing.");
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    // The stop came while it was written: it was finished and verified all
    // the same, and the run ended there.
    EXPECT_NE(o.out.find("Card 2 of 3: verified. Stopped on request."), std::string::npos) << o.out;
    EXPECT_NE(row(o.out, 2).find(" verified "), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Card 3 of 3"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("stopped on request after 2 cards"), std::string::npos) << o.err;
    box.m.stop();
    EXPECT_EQ(box.card(2), box.image);
}

// On the time model, with a hand that changes cards at once: the next card
// goes in while the program still looks at the empty slot, and the run must
// see the slot empty all the same, and then the new card.
TEST(FlashCards, OnTheTimeModelAHandThatChangesCardsAtOnceIsFollowed) {
    Box box;
    box.faulty_second = false;
    box.hand = "0,0";
    ASSERT_EQ(box.start({"--timing=usb-full-speed", "--time-scale=0.02"}), "");
    const Outcome o =
        run_cli(box.m, {"flash", box.image_path, "--cards=2", "--json"}, {}, 30000);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.err.find("Card 2 of 2: verified."), std::string::npos) << o.err;
    for (const char* card : {"1", "2"}) {
        const std::string part = std::string("{\"card\": ") + card +
                                 ", \"ok\": true, \"chip\": \"V3\", \"sectors_erased\": 0, "
                                 "\"sectors_written\": 2, \"sectors_kept\": 0, \"verified\": true, "
                                 "\"verify\": \"verified\"";
        EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
    }
    box.m.stop();
    EXPECT_EQ(box.card(1), box.image);
    EXPECT_EQ(box.card(2), box.image);
}

TEST(FlashCards, Usage) {
    EmuMount m{"quelpa-cards-"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"flash", "x.pce", "--cards", "-1"},
          std::vector<std::string>{"flash", "x.pce", "--cards", "two"},
          std::vector<std::string>{"flash", "x.pce", "--stop-on-failure"}}) {
        const Outcome o = run_cli(m, args);
        EXPECT_EQ(o.status, 2) << args[2] << o.err;
    }
}
