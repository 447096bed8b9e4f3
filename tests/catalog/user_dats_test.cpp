// The user's DATs: reading Logiqx XML, keeping them per user, and matching
// images against them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/identify.h"
#include "catalog/learned_cards.h"
#include "catalog/user_dats.h"
#include "catalog/user_file_lock.h"
#include "romtools/transforms.h"

using namespace quelpa;

namespace {

// Takes a pointer and a length so that one function serves both the 16-byte MD5 and the 20-byte
// SHA-1. The buffer must hold at least n bytes.
std::string hex(const std::uint8_t* d, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

// A linear congruential generator in 32-bit unsigned arithmetic, which wraps the same way
// everywhere, so a seed gives the same image on every system. The byte is taken from bits 16 to 23
// because the lowest bits of such a generator repeat after a few steps. With the same seed, a
// shorter image is the beginning of a longer one.
std::vector<std::uint8_t> image_of(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> image(size);
    for (auto& b : image) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return image;
}

// A <rom> line with the image's true checksums.
std::string rom_line(const std::string& name, const std::vector<std::uint8_t>& image,
                     const std::string& extra = "") {
    // extra goes in just before the closing slash, so it must begin with a space, as in "
    // status=\"baddump\"". The name is inserted without XML escaping and must not hold quotes,
    // ampersands or angle brackets.
    const Digests d = digests(image.data(), image.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", d.crc32);
    return "<rom name=\"" + name + "\" size=\"" + std::to_string(image.size()) + "\" crc=\"" +
           crc + "\" md5=\"" + hex(d.md5.data(), 16) + "\" sha1=\"" + hex(d.sha1.data(), 20) +
           "\"" + extra + "/>";
}

// The games text goes in as it is, so a test can pass an element that is not closed to get a
// damaged document.
std::string dat_xml(const std::string& games, const std::string& name = "Test DAT") {
    return "<?xml version=\"1.0\"?>\n<datafile><header><name>" + name +
           "</name><version>2</version></header>\n" + games + "</datafile>\n";
}

DatReadResult parse(const std::string& xml) {
    return parse_dat_xml(xml.data(), xml.size(), "fallback");
}

// Builds a usable store in memory without touching the user's file. EXPECT is used because the
// ASSERT macros return without a value and cannot stand in a function that returns one; a failed
// parse is reported and the test goes on.
DatStore store_of(const std::string& xml) {
    DatReadResult r = parse(xml);
    EXPECT_TRUE(r.ok) << r.error;
    DatStore store;
    store.state = DatStoreState::Ok;
    store.dats.push_back(r.dat);
    return store;
}

} // namespace

TEST(UserDats, ReadsEntriesAndLeavesOutWhatCannotMatch) {
    const auto image = image_of(0x2000, 1);
    const std::string xml = dat_xml(
        "<game name=\"Homebrew\"><description>x</description>" + rom_line("Homebrew.pce", image) +
        "</game>\n"
        "<game name=\"Bad\">" + rom_line("Bad.pce", image, " status=\"baddump\"") + "</game>\n"
        "<game name=\"None\"><rom name=\"None.pce\" size=\"8192\" status=\"nodump\"/></game>\n"
        "<game name=\"Md5 only\"><rom name=\"m.pce\" size=\"8192\" md5=\"00112233445566778899aabbccddeeff\"/></game>\n"
        "<game name=\"Huge\"><rom name=\"h.pce\" size=\"16777216\" crc=\"01234567\"/></game>\n"
        "<game name=\"Bad hex\"><rom name=\"b.pce\" size=\"8192\" crc=\"0123456g\"/></game>\n"
        "<machine name=\"Hex size\"><rom name=\"x.pce\" size=\"0x2000\" crc=\"ABCDEF01\"/></machine>\n");
    const DatReadResult r = parse(xml);
    ASSERT_TRUE(r.ok) << r.error;
    // The name in the header is used, not the "fallback" string that parse passes along.
    EXPECT_EQ(r.dat.name, "Test DAT");
    EXPECT_EQ(r.dat.version, "2");
    // Of the seven elements, three are kept: Homebrew, the bad dump and the one with a hexadecimal
    // size. One is a nodump. The other three cannot be used: one has an MD5 alone, one is 16 MiB
    // in size and one has a g among its CRC digits. A bad dump stays in so that it can be named,
    // though not as good.
    ASSERT_EQ(r.dat.roms.size(), 3u);
    EXPECT_EQ(r.dat.roms[0].game, "Homebrew");
    EXPECT_EQ(r.dat.roms[0].rom, "Homebrew.pce");
    EXPECT_TRUE(r.dat.roms[0].good_status());
    EXPECT_FALSE(r.dat.roms[1].good_status());
    // The 0x prefix, the upper-case CRC and the machine element in place of game are all accepted.
    EXPECT_EQ(r.dat.roms[2].size, 0x2000);
    EXPECT_EQ(*r.dat.roms[2].crc32, 0xABCDEF01u);
    EXPECT_EQ(r.nodump, 1);
    EXPECT_EQ(r.unusable, 3);
}

TEST(UserDats, RefusesWhatIsNotADatWithOneLine) {
    // Entity a is ten characters long and each of the eight after it repeats the one before ten
    // times, so i would expand to 1,000,000,000 characters. The document must be refused for
    // declaring entities at all, without expanding them.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
        "]>\n<datafile><header><name>&i;</name></header></datafile>\n";
    // The damaged case leaves its game element open. The last text gives its length of six bytes,
    // which cover the whole literal.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {laughs, "declares XML entities"},
        {"<?xml version=\"1.0\"?><softwarelist name=\"pce\"></softwarelist>",
         "first element is <softwarelist>"},
        {dat_xml("<game name=\"x\"><rom name=\"x\" size=\"1\" crc=\"00000000\"/>"), "is damaged"},
        {"emulator.ini\n", "only Logiqx XML and clrmamepro DATs are read"},
        {"", "is not a DAT"},
        {std::string("\x89PNG\r\n", 6), "is not a DAT"},
    };
    // A refusal must give a message without a line break and no entries, so a caller can show it
    // as it is and has nothing half-read to handle.
    for (const auto& c : cases) {
        const DatReadResult r = parse(c.text);
        EXPECT_FALSE(r.ok) << c.text.substr(0, 40);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        EXPECT_TRUE(r.dat.roms.empty());
    }
}

TEST(UserDats, MatchesInBothFormsAndOnlyWhenEveryChecksumAgrees) {
    auto image = image_of(0x4000, 2);
    auto other = image_of(0x4000, 3);
    // An entry whose CRC-32 is the image's but whose SHA-1 is another's.
    std::string forged = rom_line("Forged.pce", image);
    // The array that sha1 returns is a temporary that lives until the end of this statement, so
    // the pointer from data() is still valid while hex reads it.
    const std::string other_sha = hex(sha1(other.data(), other.size()).data(), 20);
    // The 6 steps over sha1=" to the first digit. The replacement has the same 40 digits as the
    // original, so the rest of the line stays in place.
    const auto at = forged.find("sha1=\"") + 6;
    forged.replace(at, 40, other_sha);
    const std::string md5_at = "md5=\"";
    // Cuts 5 + 32 + 2 = 39 characters: the attribute's start, its digits, the closing quote and
    // the space after it. The entry is left with a CRC-32 that is right and a SHA-1 that is not.
    forged.erase(forged.find(md5_at), md5_at.size() + 32 + 2);
    const DatStore store = store_of(dat_xml(
        "<game name=\"Forged\">" + forged + "</game><game name=\"Other\">" +
        rom_line("Other.pce", other, " status=\"baddump\"") + "</game>"));

    // A matching CRC-32 is enough for the entry to be named, but the SHA-1 that differs keeps it
    // from counting as good.
    auto m = match_dats(store, image.data(), 0x4000);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->entry.game, "Forged");
    EXPECT_FALSE(m->hashes_agree);
    EXPECT_FALSE(m->good());

    // The bad dump is named, in the TurboGrafx-16 form too, never good.
    reverseBits(other.data(), static_cast<std::int32_t>(other.size()));
    // The buffer was reversed in place, while the DAT lists the bytes as they were before. The
    // match has to come from the second form and say so in reversed.
    m = match_dats(store, other.data(), 0x4000);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->entry.game, "Other");
    EXPECT_TRUE(m->reversed);
    EXPECT_TRUE(m->hashes_agree);
    EXPECT_FALSE(m->good());

    // Another size, or a changed byte: nothing.
    EXPECT_FALSE(match_dats(store, other.data(), 0x2000));
    // One flipped bit changes all the checksums, so neither form matches any more.
    other[5] ^= 1;
    EXPECT_FALSE(match_dats(store, other.data(), 0x4000));
    // A store that is not usable matches nothing.
    DatStore damaged = store;
    // The copy still holds the same entries. The state alone has to prevent the match.
    damaged.state = DatStoreState::Damaged;
    EXPECT_FALSE(match_dats(damaged, image.data(), 0x4000));
}

TEST(UserDats, AGoodEntryOutranksABadDumpOfTheSameImage) {
    const auto image = image_of(0x2000, 4);
    // The bad dump comes first in the DAT, so taking the first hit would give the wrong answer.
    // The "verified" status counts as good.
    const DatStore store = store_of(dat_xml(
        "<game name=\"Bad\">" + rom_line("Bad.pce", image, " status=\"baddump\"") +
        "</game><game name=\"Good\">" + rom_line("Good.pce", image, " status=\"verified\"") +
        "</game>"));
    const auto m = match_dats(store, image.data(), 0x2000);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->entry.game, "Good");
    EXPECT_TRUE(m->good());
    EXPECT_EQ(dat_file_name(*m), "Good.pce");
    // Refused characters are replaced; a name too long for a file system is
    // cut, keeping its extension.
    DatMatch named = *m;
    // The leading dots are dropped and each of the characters / : / ? becomes an underscore, so
    // the name cannot lead out of its folder.
    named.entry.rom = "../Ys: I/II?.pce";
    EXPECT_EQ(dat_file_name(named), "_Ys_ I_II_.pce");
    // The limit is 200 characters with the extension: 196 of the stem and 4 for ".pce".
    named.entry.rom = std::string(300, 'a') + ".pce";
    EXPECT_EQ(dat_file_name(named), std::string(196, 'a') + ".pce");
    // Without a ROM name the game's name is used instead, cut in the same way and given an
    // extension.
    named.entry.rom.clear();
    named.entry.game = std::string(300, 'g');
    EXPECT_EQ(dat_file_name(named), std::string(196, 'g') + ".pce");
}

TEST(UserDats, SizesAnUnknownCardsWindowFromTheDat) {
    // A 256 KiB card in its 1 MiB window, and a 384 KiB card in the split layout.
    const auto card = image_of(0x40000, 5);
    // A small card appears repeatedly in the window: 4 × 0x40000 = 0x100000 bytes.
    std::vector<std::uint8_t> window;
    for (int k = 0; k < 4; ++k)
        window.insert(window.end(), card.begin(), card.end());
    const auto split = image_of(0x60000, 6);
    // The split layout holds the first 256 KiB twice and then the last 128 KiB four times: 2 ×
    // 0x40000 + 4 × 0x20000 = 0x100000. The card's 384 KiB therefore do not lie in the window as
    // one run, and a plain prefix of 0x60000 bytes would not match.
    std::vector<std::uint8_t> split_window(split.begin(), split.begin() + 0x40000);
    split_window.insert(split_window.end(), split.begin(), split.begin() + 0x40000);
    for (int k = 0; k < 4; ++k)
        split_window.insert(split_window.end(), split.begin() + 0x40000, split.end());
    const DatStore store = store_of(dat_xml(
        "<game name=\"Card\">" + rom_line("Card.pce", card) + "</game><game name=\"Split\">" +
        rom_line("Split.pce", split) + "</game>"));

    DatWindowMatch w = match_dats_in_window(store, window.data(), 0x100000);
    EXPECT_EQ(w.size, 0x40000);
    EXPECT_FALSE(w.split);
    EXPECT_EQ(w.match.entry.game, "Card");
    w = match_dats_in_window(store, split_window.data(), 0x100000);
    EXPECT_EQ(w.size, 0x60000);
    EXPECT_TRUE(w.split);
    // A 256 KiB window ends before the second part of the split card begins, so nothing matches. A
    // size of 0 means no match.
    EXPECT_EQ(match_dats_in_window(store, split_window.data(), 0x40000).size, 0);
}

TEST(UserDats, ListRowsAndDisagreement) {
    const CardRecord card = card_record(0);
    std::string sha = hex(card.sha1.data(), 20);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", card.image_crc32);
    // The element is left open here so that a status can be added before it is closed: the good
    // store ends it at once, the bad one adds baddump first.
    const std::string entry = "<rom name=\"Row zero (Japan).pce\" size=\"" +
                              std::to_string(card.size) + "\" crc=\"" + crc + "\" sha1=\"" + sha +
                              "\"";
    const DatStore good = store_of(dat_xml("<game name=\"Row zero\">" + entry + "/></game>"));
    const auto named = dat_entry_for_row(good, 0);
    ASSERT_TRUE(named);
    EXPECT_EQ(dat_file_name(*named), "Row zero (Japan).pce");
    EXPECT_FALSE(dat_entry_for_row(good, 1));
    const DatStore bad =
        store_of(dat_xml("<game name=\"Row zero\">" + entry + " status=\"baddump\"/></game>"));
    // An entry marked as a bad dump must not give its name to a row of the list.
    EXPECT_FALSE(dat_entry_for_row(bad, 0));

    DatMatch m{"Test DAT", "2", bad.dats[0].roms[0], false, true};
    // A row of -1 means the image is not in the list, so there is nothing to disagree with.
    EXPECT_EQ(dat_list_disagreement(m, -1, false), "");
    const std::string line = dat_list_disagreement(m, 0, true);
    EXPECT_NE(line.find("the list has a good dump of " + card.title), std::string::npos) << line;
    EXPECT_NE(line.find("\"Test DAT\" has a baddump of Row zero"), std::string::npos) << line;
    // With a good entry in the DAT and a good dump in the list there is no disagreement. With
    // false as the last argument, the list's SHA-1 does not match while the DAT's entry is good,
    // and the line has to say so.
    m.entry = good.dats[0].roms[0];
    EXPECT_EQ(dat_list_disagreement(m, 0, true), "");
    EXPECT_NE(dat_list_disagreement(m, 0, false).find("SHA-1 differs"), std::string::npos);
}

TEST(UserDats, TheStoreReadsBackAndRefusesDamage) {
    const auto image = image_of(0x2000, 7);
    // The store separates its fields with tabs, so a tab inside a name would shift the fields
    // after it. It comes back as a space. The second entry has no CRC-32, to show that a missing
    // checksum stays missing and does not turn into zero.
    DatStore store = store_of(dat_xml("<game name=\"Tab\there\">" + rom_line("a.pce", image) +
                                      "</game><game name=\"B\"><rom name=\"b.pce\" size=\"8192\" "
                                      "sha1=\"00112233445566778899aabbccddeeff00112233\" "
                                      "status=\"baddump\"/></game>"));
    const std::string text = format_dat_store(store.dats);
    const DatStore again = parse_dat_store(text);
    ASSERT_EQ(again.state, DatStoreState::Ok);
    ASSERT_EQ(again.dats.size(), 1u);
    ASSERT_EQ(again.dats[0].roms.size(), 2u);
    EXPECT_EQ(again.dats[0].roms[0].game, "Tab here");
    EXPECT_EQ(*again.dats[0].roms[0].sha1, *store.dats[0].roms[0].sha1);
    EXPECT_FALSE(again.dats[0].roms[1].crc32);
    EXPECT_EQ(again.dats[0].roms[1].status, "baddump");
    // Formatting what was read back gives the same text, so repeated loading and saving does not
    // change the file.
    EXPECT_EQ(format_dat_store(again.dats), text);

    // A different first line makes the file foreign, while an empty text counts as damaged. The
    // case with an R line straight after the header lacks the D line that the entry would belong
    // to. The last one cuts twelve characters off the end, as an incomplete write might.
    const struct {
        std::string text;
        DatStoreState state;
    } cases[] = {
        {"", DatStoreState::Damaged},
        {"# Quelpa learned cards 2\n", DatStoreState::Foreign},
        {text + "R\t8192\t-\t-\t-\tgood\tx\tx.pce\n", DatStoreState::Damaged},
        {text + "R\t8192\tzzzzzzzz\t-\t-\tgood\tx\tx.pce\n", DatStoreState::Damaged},
        {"# Quelpa DATs 1\nR\t8192\t01234567\t-\t-\tgood\tx\tx.pce\n", DatStoreState::Damaged},
        {text.substr(0, text.size() - 12), DatStoreState::Damaged},
    };
    for (const auto& c : cases) {
        const DatStore s = parse_dat_store(c.text);
        EXPECT_EQ(s.state, c.state) << c.text;
        // Damage anywhere drops the whole store; the entries before the bad line are not handed
        // out.
        EXPECT_TRUE(s.dats.empty());
    }
}

TEST(UserDats, ImportReplacesByNameAndRemoveDrops) {
    // The process number keeps test processes that run at the same time out of each other's
    // folders.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quelpa-dats-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char* was = std::getenv("XDG_DATA_HOME");
    // The value is copied before setenv, because the pointer from getenv may no longer be valid
    // after the environment changes. Later on, was serves only to tell whether the variable was
    // set.
    const std::string old = was ? was : "";
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.c_str(), 1), 0);
    const auto image = image_of(0x2000, 8);
    const std::string file = (dir / "one.dat").string();
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before import_dat opens it.
    std::ofstream(file) << dat_xml("<game name=\"A\">" + rom_line("A.pce", image) + "</game>");

    DatImportResult r = import_dat(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.replaced);
    EXPECT_EQ(r.entries, 1);
    // The same DAT a second time: it is recognised by the name in its header and takes the place
    // of the first, so the store still holds one.
    r = import_dat(file);
    EXPECT_TRUE(r.replaced);
    // The file now holds a DAT with another name whose one entry is a nodump. With nothing left to
    // match against, the import is refused and the store keeps "Test DAT", as the checks below
    // show.
    std::ofstream(file) << dat_xml("<game name=\"B\"><rom name=\"B\" size=\"8192\" "
                                   "status=\"nodump\"/></game>",
                                   "Empty");
    r = import_dat(file);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no entry"), std::string::npos) << r.error;
    const DatStore store = load_user_dats();
    ASSERT_EQ(store.dats.size(), 1u);
    EXPECT_TRUE(match_dats(store, image.data(), 0x2000));

    std::string error;
    EXPECT_FALSE(remove_dat("Nope", error));
    EXPECT_TRUE(remove_dat("Test DAT", error)) << error;
    EXPECT_TRUE(load_user_dats().dats.empty());

    // A damaged file is left alone: importing is refused until it is removed.
    std::ofstream(dats_file_path()) << "# Quelpa DATs 1\nR\tjunk\n";
    std::ofstream(file) << dat_xml("<game name=\"A\">" + rom_line("A.pce", image) + "</game>");
    r = import_dat(file);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("damaged"), std::string::npos) << r.error;
    // The state is read again to show that the refused import did not replace the damaged file
    // with a new one.
    EXPECT_EQ(load_user_dats().state, DatStoreState::Damaged);
    if (was)
        setenv("XDG_DATA_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(dir);
}

namespace {

// The user's data folder in a folder of the test's own, for one test.
class OwnDataFolder {
  public:
    // Sets XDG_DATA_HOME for the whole process, so two of these objects must not overlap unless
    // they are nested. Because the destructor undoes it, the setting is restored even when an
    // ASSERT leaves the test early.
    OwnDataFolder() {
        dir_ = std::filesystem::temp_directory_path() /
               ("quelpa-userdata-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const char* was = std::getenv("XDG_DATA_HOME");
        // Remembers whether the variable existed at all: an unset variable and an empty one are
        // put back in different ways.
        had_ = was != nullptr;
        old_ = was ? was : "";
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    ~OwnDataFolder() {
        if (had_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Sets the wait to 5000 ms, so a test that shortens it need not undo that itself.
        set_user_file_lock_wait(std::chrono::milliseconds(5000));
        std::filesystem::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
    bool had_ = false;
    std::string old_;
};

// A DAT of `count` entries of 8 KiB with made-up CRC-32s (from `seed`), all
// of one game unless `games` says how many.
std::string generated_dat(const std::string& name, int count, const std::string& game,
                          const std::string& rom_prefix, std::uint32_t seed, int games = 1) {
    std::string xml = "<?xml version=\"1.0\"?>\n<datafile><header><name>" + name +
                      "</name></header>\n";
    // A rough estimate that avoids repeated copying while the text grows; the string still grows
    // if it is too low.
    xml.reserve(static_cast<std::size_t>(count) * (rom_prefix.size() + game.size() / games + 120));
    for (int g = 0; g < games; ++g) {
        xml += "<game name=\"" + game + std::to_string(g) + "\">\n";
        // Deals the entries out to the games in turn. With count 4 and games 2, game 0 gets
        // entries 0 and 2, and game 1 gets 1 and 3.
        for (int i = g; i < count; i += games) {
            char line[160];
            // The CRC product wraps modulo 2^32 and i is added to it, so the values within one DAT
            // differ. The SHA-1 is i padded with zeros to 40 digits, which means the same index
            // has the same SHA-1 in two generated DATs. A line takes about 90 characters and fits
            // the buffer.
            std::snprintf(line, sizeof line,
                          "%d.pce\" size=\"8192\" crc=\"%08x\" "
                          "sha1=\"%040x\"/>\n",
                          i, seed * 2654435761u + static_cast<std::uint32_t>(i),
                          static_cast<unsigned>(i));
            xml += "<rom name=\"" + rom_prefix;
            xml += line;
        }
        xml += "</game>\n";
    }
    return xml + "</datafile>\n";
}

} // namespace

TEST(UserDats, KeepsAGamesNameOnceAndReadsTheFirstForm) {
    const auto one = image_of(0x2000, 11), two = image_of(0x4000, 12);
    const DatStore store = store_of(dat_xml("<game name=\"Twin ROMs\">" + rom_line("a.pce", one) +
                                            rom_line("b.pce", two) + "</game>"));
    const std::string text = format_dat_store(store.dats);
    EXPECT_EQ(text.rfind("# Quelpa DATs 2\n", 0), 0u) << text;
    // The first and the last occurrence are the same one: the name stands on a single G line, and
    // the R lines after it belong to that game.
    EXPECT_EQ(text.find("Twin ROMs"), text.rfind("Twin ROMs")) << text;
    const DatStore again = parse_dat_store(text);
    ASSERT_EQ(again.state, DatStoreState::Ok);
    ASSERT_EQ(again.dats[0].roms.size(), 2u);
    EXPECT_EQ(again.dats[0].roms[1].game, "Twin ROMs");
    EXPECT_EQ(again.dats[0].roms[1].rom, "b.pce");

    // A file of the first form, as users have it, reads the same and is
    // written in the new form.
    const std::string first = "# Quelpa DATs 1\nD\tOld\t1\t\n"
                              "R\t8192\t01234567\t-\t-\tgood\tGame\tg1.pce\n"
                              "R\t8192\t89abcdef\t-\t-\tbaddump\tGame\tg2.pce\n";
    // In the first form each R line carries the game's name just before the ROM's name. Reading
    // must still accept this.
    const DatStore old = parse_dat_store(first);
    ASSERT_EQ(old.state, DatStoreState::Ok);
    ASSERT_EQ(old.dats[0].roms.size(), 2u);
    EXPECT_EQ(old.dats[0].roms[1].game, "Game");
    EXPECT_EQ(old.dats[0].roms[1].status, "baddump");
    // Writing moves the shared name to one G line ahead of both R lines, and their order is kept.
    const std::string rewritten = format_dat_store(old.dats);
    EXPECT_NE(rewritten.find("G\tGame\nR\t8192\t01234567\t-\t-\tgood\tg1.pce\n"
                             "R\t8192\t89abcdef\t-\t-\tbaddump\tg2.pce\n"),
              std::string::npos)
        << rewritten;
    // In the new form an R line needs a G line, and has no game field.
    for (const std::string damaged :
         {"# Quelpa DATs 2\nD\tx\t\t\nR\t8192\t01234567\t-\t-\tgood\tg.pce\n",
          "# Quelpa DATs 2\nD\tx\t\t\nG\tGame\nR\t8192\t01234567\t-\t-\tgood\tGame\tg.pce\n",
          "# Quelpa DATs 2\nG\tGame\n"})
        EXPECT_EQ(parse_dat_store(damaged).state, DatStoreState::Damaged) << damaged;
}

TEST(UserDats, AOneGameDatOfManyRomsImportsAndReadsBack) {
    OwnDataFolder data;
    const auto image = image_of(0x2000, 13);
    // This DAT goes in first so that the end of the test can show that it survives the large
    // import.
    std::ofstream(data.file("small.dat"))
        << dat_xml("<game name=\"A\">" + rom_line("A.pce", image) + "</game>", "Earlier");
    ASSERT_TRUE(import_dat(data.file("small.dat")).ok);
    // One game of 150000 ROMs with the longest name kept: its name on every
    // line would take the file past what it is read back up to.
    std::ofstream(data.file("big.dat"))
        << generated_dat("Big", 150000, std::string(420, 'n'), "r", 1);
    const DatImportResult r = import_dat(data.file("big.dat"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.entries, 150000);
    // The limit is 16 MiB, about 111 bytes for each of the 150000 entries. With the 400-character
    // name on every line the names alone would take 60 million bytes.
    EXPECT_LT(std::filesystem::file_size(dats_file_path()), 16u << 20);
    const DatStore store = load_user_dats();
    ASSERT_EQ(store.state, DatStoreState::Ok);
    ASSERT_EQ(store.dats.size(), 2u);
    ASSERT_EQ(store.dats[1].roms.size(), 150000u);
    // The generated name has 420 letters and a digit and is cut to 400. Looking at the last entry
    // shows that the name reaches to the end of the group.
    EXPECT_EQ(store.dats[1].roms.back().game, std::string(400, 'n'));
    EXPECT_TRUE(match_dats(store, image.data(), 0x2000));
}

TEST(UserDats, AnImportPastWhatIsReadBackIsRefusedAndTheDatsKept) {
    OwnDataFolder data;
    // Two DATs that each fit, but not together: ROM names of 390 bytes and
    // a distinct game per entry keep every line long.
    const std::string name(380, 'r');
    // Giving as many games as entries puts each entry in a game of its own, so storing a name once
    // saves nothing. The ROM names alone come to at least 80000 × 385 bytes, nearly 31 million for
    // each DAT.
    std::ofstream(data.file("a.dat")) << generated_dat("A", 80000, "a", name, 2, 80000);
    std::ofstream(data.file("b.dat")) << generated_dat("B", 80000, "b", name, 3, 80000);
    DatImportResult r = import_dat(data.file("a.dat"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto before = std::filesystem::file_size(dats_file_path());
    r = import_dat(data.file("b.dat"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("read up to"), std::string::npos) << r.error;
    // The combined size is found to be too large before the stored file is replaced. Otherwise the
    // import would leave a file that could not be loaded again, and DAT A would be lost with it.
    EXPECT_EQ(std::filesystem::file_size(dats_file_path()), before);
    const DatStore store = load_user_dats();
    ASSERT_EQ(store.state, DatStoreState::Ok);
    ASSERT_EQ(store.dats.size(), 1u);
    EXPECT_EQ(store.dats[0].name, "A");
}

TEST(UserDats, ChangesAtOnceKeepEveryChangeAndWaitForTheLockABoundedTime) {
    OwnDataFolder data;
    constexpr int kDats = 4;
    for (int i = 0; i < kDats; ++i)
        std::ofstream(data.file("d" + std::to_string(i) + ".dat"))
            << generated_dat("DAT " + std::to_string(i), 3000, "g", "r", 10 + i);
    // The rounds repeat the race from an empty store, since a lost change need not show up in a
    // single run.
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove(dats_file_path());
        std::vector<std::thread> threads;
        // The vector has its full size before the threads start, so each thread writes to its own
        // element and nothing is moved meanwhile.
        std::vector<DatImportResult> results(kDats);
        // The thread copies i, because the loop changes it while the threads are already running.
        // The other names are captured by reference and outlive the threads, which are joined
        // below.
        for (int i = 0; i < kDats; ++i)
            threads.emplace_back([&, i] {
                results[i] = import_dat(data.file("d" + std::to_string(i) + ".dat"));
            });
        for (auto& t : threads)
            t.join();
        for (const auto& r : results)
            EXPECT_TRUE(r.ok) << r.error;
        // An import reads the store, adds a DAT and writes everything back. If two overlapped, the
        // later write would drop the other's DAT and fewer than four would remain.
        EXPECT_EQ(load_user_dats().dats.size(), static_cast<std::size_t>(kDats));
    }

    // Learning cards at once keeps every card.
    std::vector<std::thread> threads;
    // The eight threads use different keys, 0x1000 to 0x1007, and different rows, so each one must
    // report an added card.
    for (int row = 0; row < 8; ++row)
        threads.emplace_back([row] {
            EXPECT_EQ(learn_card(0x1000u + static_cast<std::uint32_t>(row), row, card_sha1(row)),
                      LearnOutcome::Added);
        });
    for (auto& t : threads)
        t.join();
    const LearnedTable learned = load_learned(learned_file_path());
    EXPECT_EQ(learned.rows.size(), 8u);

    // Another holder of the lock: the change waits, then is refused and
    // nothing changes.
    set_user_file_lock_wait(std::chrono::milliseconds(200));
    const auto before = std::filesystem::file_size(dats_file_path());
    {
        // The lock is held for this inner block. It is released at the closing brace, which is
        // what lets the last remove_dat succeed.
        const UserFileLock held = UserFileLock::take(dats_file_path());
        ASSERT_TRUE(held.held()) << held.error();
        std::string error;
        // The changes run on a thread of their own while this one keeps the lock. The thread is
        // joined inside the block, so the lock is held throughout, and error is not read until the
        // thread has finished writing it.
        std::thread other([&] {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(remove_dat("DAT 0", error));
            // Shows that the change waited for the lock before giving up, instead of failing at
            // once.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
            const DatImportResult r = import_dat(data.file("d0.dat"));
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("is changing it; nothing was changed"), std::string::npos)
                << r.error;
        });
        other.join();
        EXPECT_NE(error.find("is changing it"), std::string::npos) << error;
    }
    EXPECT_EQ(std::filesystem::file_size(dats_file_path()), before);
    std::string error;
    EXPECT_TRUE(remove_dat("DAT 0", error)) << error;
}

TEST(UserDats, NamesFromADatAreSafeFileNames) {
    const std::string long_stem(450, 'x');
    // An ending of .pce or .sgx is kept in its own letter case. Other endings such as .sh or .tsv
    // are replaced, but the .1 of a version number stays part of the name. Device names like CON
    // or LPT9 are compared without regard to case, up to the first dot, and get an underscore
    // there: LPT9.tar.gz becomes LPT9_.tar.pce. COM0 and Console are not device names. A name with
    // nothing left becomes a single underscore.
    const struct {
        std::string in;
        bool supergrafx;
        std::string out;
    } cases[] = {
        {"Gunhed (Japan).pce", false, "Gunhed (Japan).pce"},
        {"Gunhed (Japan).PCE", false, "Gunhed (Japan).PCE"},
        {"Daimakaimura (Japan).sgx", false, "Daimakaimura (Japan).sgx"},
        {"Daimakaimura (Japan)", true, "Daimakaimura (Japan).sgx"},
        {"Game (v1.1)", false, "Game (v1.1).pce"},
        {"Game v1.1", false, "Game v1.1.pce"},
        {".bashrc", false, "bashrc.pce"},
        {"autorun.sh", false, "autorun.pce"},
        {"dats.tsv", false, "dats.pce"},
        {"CON.pce", false, "CON_.pce"},
        {"nul.txt", false, "nul_.pce"},
        {"com1", false, "com1_.pce"},
        {"LPT9.tar.gz", false, "LPT9_.tar.pce"},
        {"COM0.pce", false, "COM0.pce"},
        {"Console.pce", false, "Console.pce"},
        {"..", false, "_.pce"},
        {".", false, "_.pce"},
        {"", false, "_.pce"},
        {". .pce", false, "_.pce"},
        {"a:b*c?.pce", false, "a_b_c_.pce"},
        {long_stem + ".pce", false, std::string(196, 'x') + ".pce"},
        {long_stem, true, std::string(196, 'x') + ".sgx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dat_rom_file_name(c.in, c.supergrafx), c.out) << c.in;

    // The import cuts a long ROM name keeping its extension, and the dump's
    // name follows the DAT: .sgx from a SuperGrafx DAT.
    const auto image = image_of(0x2000, 21);
    // The header name mentions SuperGrafx, which decides the extension for a ROM name that has
    // none.
    const DatStore store =
        store_of(dat_xml("<game name=\"G\">" + rom_line(std::string(500, 'y') + ".pce", image) +
                             rom_line("Sgx Game", image_of(0x4000, 22)) + "</game>",
                         "NEC - PC Engine SuperGrafx"));
    // There are two limits: the import keeps 400 characters, here 396 + 4, and the file name made
    // from it below keeps 200, here 196 + 4.
    EXPECT_EQ(store.dats[0].roms[0].rom, std::string(396, 'y') + ".pce");
    DatMatch m{store.dats[0].name, "", store.dats[0].roms[0], false, true};
    // The ROM's own .pce ending is kept even though the DAT is for the SuperGrafx.
    EXPECT_EQ(dat_file_name(m), std::string(196, 'y') + ".pce");
    m.entry = store.dats[0].roms[1];
    EXPECT_EQ(dat_file_name(m), "Sgx Game.sgx");
}

TEST(UserDats, TheWindowIsMatchedInOnePassAmongManySizes) {
    // Entries of many sizes that are not the card, then the card at 96 KiB
    // in the bit-reversed form, known by its SHA-1 alone in one DAT and by
    // its CRC-32 (but other checksums) in another.
    std::vector<std::uint8_t> window = image_of(0x100000, 23);
    // 0x18000 is 98304, the size written in both entries below. The checksums are taken after the
    // reversal, so the window as it stands can match only in the reversed form.
    std::vector<std::uint8_t> card(window.begin(), window.begin() + 0x18000);
    reverseBits(card.data(), static_cast<std::int32_t>(card.size()));
    const Digests d = digests(card.data(), card.size());
    std::string decoys;
    // The sizes run from 97 to 291000 in steps of 97. 98304 is not a multiple of 97, so no decoy
    // has the card's size.
    for (int i = 1; i <= 3000; ++i) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "<game name=\"D%d\"><rom name=\"d%d.pce\" size=\"%d\" crc=\"%08x\"/></game>\n",
                      i, i, i * 97, static_cast<unsigned>(i));
        decoys += line;
    }
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", d.crc32);
    // This entry has the card's CRC-32 but another SHA-1. It comes before the right one, so the
    // search must not settle for it.
    DatStore store = store_of(dat_xml(
        decoys + "<game name=\"Other\"><rom name=\"o.pce\" size=\"98304\" crc=\"" + crc +
            "\" sha1=\"00112233445566778899aabbccddeeff00112233\"/></game>\n",
        "CRC"));
    DatReadResult sha_only = parse(dat_xml("<game name=\"Card\"><rom name=\"card.pce\" "
                                           "size=\"98304\" sha1=\"" +
                                               hex(d.sha1.data(), 20) + "\"/></game>",
                                           "SHA-1"));
    ASSERT_TRUE(sha_only.ok) << sha_only.error;
    store.dats.push_back(sha_only.dat); // after the index was built: it is built anew
    // Runs the checks on the store as put together here and on one that has been through the text
    // form, since both must find the same card.
    for (const DatStore& s : {store, parse_dat_store(format_dat_store(store.dats))}) {
        const DatWindowMatch w = match_dats_in_window(s, window.data(), 0x100000);
        EXPECT_EQ(w.size, 0x18000);
        EXPECT_FALSE(w.split);
        // The entry whose checksums all agree wins over the one found by its CRC-32, although its
        // DAT stands later in the store.
        EXPECT_EQ(w.match.dat, "SHA-1");
        EXPECT_TRUE(w.match.reversed);
        EXPECT_TRUE(w.match.good());
        // The image itself: the CRC-only entry names it but does not vouch.
        const auto m = match_dats(s, window.data(), 0x18000);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->entry.rom, "card.pce");
    }
    // The window is one byte shorter than the card, so its size no longer fits.
    EXPECT_EQ(match_dats_in_window(store, window.data(), 0x17FFF).size, 0);
}

TEST(UserDats, AClrmameproDatIsKeptAndMatchesAsTheSameDatInXml) {
    OwnDataFolder data;
    const auto good = image_of(0x40000, 21), bad = image_of(0x20000, 22);
    // The lambda is called on the spot, so the reversed copy can be const and good itself stays as
    // it is.
    const auto tgx = [&good] {
        auto image = good;
        reverseBits(image.data(), static_cast<std::int32_t>(image.size()));
        return image;
    }();
    // Writes the checksums as the clrmamepro form has them, as words without equals signs. The CRC
    // is in upper case here and in lower case in the XML, so the comparison at the end also shows
    // that the case does not matter.
    const auto sums = [](const std::vector<std::uint8_t>& image) {
        const Digests d = digests(image.data(), image.size());
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", d.crc32);
        return " size " + std::to_string(image.size()) + " crc " + crc + " md5 " +
               hex(d.md5.data(), 16) + " sha1 " + hex(d.sha1.data(), 20);
    };
    std::ofstream(data.file("pce.xml"))
        << "<?xml version=\"1.0\"?>\n<datafile><header><name>PCE</name><description>Made "
           "(up)</description><version>7</version></header>\n<game name=\"Good (World)\">" +
               rom_line("Good (World).pce", good, " status=\"verified\"") +
               "</game>\n<game name=\"Bad (Japan)\">" +
               rom_line("Bad (Japan).pce", bad, " status=\"baddump\"") + "</game>\n</datafile>\n";
    // The parentheses inside the quoted names and the description must not be taken for the ones
    // that open and close a block. The lines end in CR LF and are indented with tabs.
    std::ofstream(data.file("pce.dat"))
        << "clrmamepro (\r\n\tname \"PCE\"\r\n\tdescription \"Made (up)\"\r\n\tversion 7\r\n)\r\n\r\n"
           "game (\r\n\tname \"Good (World)\"\r\n\trom ( name \"Good (World).pce\"" +
               sums(good) + " flags verified )\r\n)\r\n\r\ngame (\r\n\tname \"Bad (Japan)\"\r\n"
               "\trom ( name \"Bad (Japan).pce\"" + sums(bad) + " flags baddump )\r\n)\r\n";
    // Returns the stored file's text followed by one line for each image matched against it.
    // Comparing two such strings therefore checks both what was kept and how it matches.
    const auto kept_and_matched = [&](const std::string& file) {
        const DatImportResult r = import_dat(data.file(file));
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.entries, 2);
        std::ifstream in(dats_file_path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named text.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const DatStore store = load_user_dats();
        for (const auto* image : {&good, &tgx, &bad}) {
            const auto m = match_dats(store, image->data(), static_cast<std::int32_t>(image->size()));
            text += m ? dat_match_text(*m) + (m->good() ? " good\n" : " not good\n") : "none\n";
        }
        return text;
    };
    const std::string xml = kept_and_matched("pce.xml");
    // This line comes from the reversed copy of the good image; the plain one gives a line without
    // "bit-reversed".
    EXPECT_NE(xml.find("PCE (7): Good (World) [Good (World).pce], verified, bit-reversed good"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("PCE (7): Bad (Japan) [Bad (Japan).pce], baddump not good"),
              std::string::npos)
        << xml;
    // Both files name their DAT "PCE", so this import replaces the first and the store ends with
    // one DAT. If it were added instead, the stored text would differ.
    EXPECT_EQ(kept_and_matched("pce.dat"), xml);
    EXPECT_EQ(load_user_dats().dats.size(), 1u);
}
