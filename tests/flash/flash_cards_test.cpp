// quelpa-cli flash --cards against quelpa-emu over FUSE, whose automatic
// hand takes each card out after its verify and puts the next one in: a
// box of three cards with a faulty one in the middle, the table, the JSON,
// --stop-on-failure, and Ctrl-C during the second card.

#include <gtest/gtest.h>

#include <zlib.h>

#include "flash_fixture.h"

namespace {

using namespace flashtest;

constexpr std::size_t kImageSize = 0x20000; // two sectors

std::string crc_hex(const Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", crc32(0, b.data(), static_cast<uInt>(b.size())));
    return text;
}

// A box of cards: a blank one in the slot, then a faulty one (its second
// sector never takes the data) and a used one, changed by the emulator's
// hand shortly after each verify.
struct Box {
    CardBox box{"quelpa-cards-"};
    EmuMount& m = box.m;
    Bytes image = pattern(kImageSize, 1);
    std::string image_path;
    bool faulty_second = true; // else the second card is blank too

    std::string start(std::vector<std::string> extra = {}) {
        image_path = write_file(m.base, "image.pce", image);
        const std::string old = write_file(m.base, "old.pce", pattern(kImageSize, 9));
        return box.start({faulty_second ? "faulty:1" : "blank", "used:" + old}, extra);
    }
    Bytes card(int k) const { return box.card(k, kImageSize); }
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
    const CliRun o = run_cli(box.m, {"flash", box.image_path, "--cards", "3"});
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("Card 1 of 3: verified. Take it out and put in the next card."),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Card 2 of 3: failed. Take it out and put in the next card."),
              std::string::npos);
    EXPECT_NE(o.out.find("Card 3 of 3: verified."), std::string::npos);
    EXPECT_NE(o.err.find("1 of 3 cards failed"), std::string::npos) << o.err;
    // The reader's firmware line comes once a card, as a single flash gives
    // it, not on every look at the slot while the cards are changed.
    EXPECT_EQ(count(o.out, "FW:"), 3) << o.out;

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
    const CliRun o = run_cli(box.m, {"flash", box.image_path, "--cards=3", "--json"});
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
    const CliRun o = run_cli(box.m, {"flash", box.image_path, "--cards", "3", "--stop-on-failure"});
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
    const CliRun o =
        run_cli(box.m, {"flash", box.image_path, "--cards", "3"}, {"Card 2 of 3: flashing."});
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

// The erase commands in a trace: the sequence's setup (0x80) and, three
// writes on, the sector (0x30) or chip (0x10) erase.
int erases(const std::vector<std::string>& trace) {
    auto value = [](const std::string& line, const char* v) {
        return line.rfind("BUS_WRITE ", 0) == 0 && line.size() > 5 &&
               line.compare(line.size() - 5, 5, v) == 0;
    };
    int n = 0;
    for (std::size_t i = 0; i + 3 < trace.size(); ++i)
        n += value(trace[i], " 0x80") &&
                     (value(trace[i + 3], " 0x30") || value(trace[i + 3], " 0x10"))
                 ? 1
                 : 0;
    return n;
}

// --full-erase erases only what is not empty: the table counts the sectors
// it erased, as the trace shows, not every sector of the image.
TEST(FlashCards, FullEraseCountsTheSectorsItErased) {
    Box box;
    box.faulty_second = false;
    const std::string trace = box.m.base + "/trace.txt";
    ASSERT_EQ(box.start({"--trace=" + trace}), "");
    const CliRun o = run_cli(box.m, {"flash", box.image_path, "--cards", "3", "--full-erase"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    struct Row {
        int card;
        const char* counts; // chip, erased, written, kept, verify
        int erase_commands;
    };
    const std::vector<std::string> lines = read_lines(trace);
    // Each card's commands: from its flash's card start after the card went
    // in to the next card's.
    std::vector<std::vector<std::string>> per_card(1);
    for (const std::string& line : lines) {
        if (line.rfind("CARD_IN", 0) == 0)
            per_card.emplace_back();
        per_card.back().push_back(line);
    }
    ASSERT_EQ(per_card.size(), 3u) << lines.size();
    for (const Row& r : {Row{1, "V3          0       2       0 verified", 0},
                         Row{2, "V3          0       2       0 verified", 0},
                         Row{3, "V3          2       2       0 verified", 2}}) {
        EXPECT_TRUE(has(row(o.out, r.card), r.counts)) << row(o.out, r.card);
        EXPECT_EQ(erases(per_card[static_cast<std::size_t>(r.card - 1)]), r.erase_commands)
            << r.card;
    }
}

// On the time model, with a hand that changes cards at once: the next card
// goes in while the program still looks at the empty slot, and the run must
// see the slot empty all the same, and then the new card.
TEST(FlashCards, OnTheTimeModelAHandThatChangesCardsAtOnceIsFollowed) {
    Box box;
    box.faulty_second = false;
    box.box.hand = "0,0";
    ASSERT_EQ(box.start({"--timing=usb-full-speed", "--time-scale=0.02"}), "");
    Interrupt give_up;
    give_up.give_up_ms = 30000;
    const CliRun o = run_cli(box.m, {"flash", box.image_path, "--cards=2", "--json"}, give_up);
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
        const CliRun o = run_cli(m, args);
        EXPECT_EQ(o.status, 2) << args[2] << o.err;
    }
}
