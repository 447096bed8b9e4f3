/*
 * Checks how the builder lays out a multi-game image: a 128 KiB menu area with a table of 32-byte
 * entries in it, then the games in slots of whole 128 KiB units. Most tests put paths and contents
 * into FakeFiles, whose build() gives the builder list and read callbacks over that map and
 * gathers its complaints about files. The test then compares the returned image, entries and
 * skipped files with contents it can rebuild from a seed. Expected table bytes are read straight
 * from the image, in the bit order of the output. The last test uses a real temporary folder
 * instead.
 */
#include "romtools/multirom.h"
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain game of `length` bytes: reset vector 0xE000, SEI at its target,
// the rest a pattern that tells games apart.
Bytes plainGame(std::size_t length, std::uint8_t seed)
{
    Bytes g(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Seven is odd, so the pattern passes through 256 different values before it repeats, and
        // games with different seeds differ at every patterned byte. Seed 1 gives 1, 8, 15 and so
        // on, before the fixed bytes below are put in.
        g[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    // A shorter file has no room for the vector at 0x1FFE and stays pure pattern, which suits the
    // tests of files that are too small. The vector is little-endian, and after reset the CPU sees
    // the card's first 8 KiB at 0xE000, so 0xE000 leads to byte 0, where SEI (0x78) stands.
    if (length >= 0x2000) {
        g[0] = 0x78;
        g[0x1FFE] = 0x00;
        g[0x1FFF] = 0xE0;
    }
    return g;
}

// The argument is a copy, so the caller's bytes stay as they were. Reversing a byte twice restores
// it, so the same call makes the TurboGrafx-16 form and undoes it: 0x78 becomes 0x1E, and 0x1E
// becomes 0x78.
Bytes reversed(Bytes b)
{
    reverseBits(b.data(), static_cast<std::int32_t>(b.size()));
    return b;
}

// An in-memory folder "games" and working directory "cwd".
struct FakeFiles {
    std::map<std::string, Bytes> files; // path -> content
    // This list and the next run in parallel, one element each per report. build() does not clear
    // them, so a second build on the same object adds to what is there.
    std::vector<std::string> unreadable;
    std::vector<std::string> why; // the builder's reason for each of them

    // The callbacks keep a pointer to this object, so it must stay in place for as long as a
    // builder may call them.
    MultiRomFiles access()
    {
        MultiRomFiles f;
        f.list = [this](const std::string& folder) {
            std::vector<std::string> names;
            for (const auto& [path, data] : files) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. The slash keeps a folder "games2" from counting as "games".
                if (path.rfind(folder + "/", 0) == 0) {
                    names.push_back(path.substr(folder.size() + 1));
                }
            }
            std::reverse(names.begin(), names.end()); // the builder sorts
            return names;
        };
        f.read = [this](const std::string& path, std::uint8_t* buffer, std::int32_t max) -> std::int64_t {
            auto it = files.find(path);
            // A missing path gives 0, the same as an empty file, so the two look alike to the
            // builder.
            if (it == files.end()) {
                return 0;
            }
            const auto n = static_cast<std::int64_t>(it->second.size());
            if (n > max) { // as readFileInto: only the length of a longer file
                return n;
            }
            if (n > 0) { // an empty file has no data to copy
                std::memcpy(buffer, it->second.data(), static_cast<std::size_t>(n));
            }
            return n;
        };
        return f;
    }

    MultiRomBuilder build(bool toPce = true)
    {
        MultiRomBuilder b(access());
        // The build is expected to succeed even when files are left out: those arrive through the
        // callback, and both lists are filled by the time the builder is returned.
        EXPECT_TRUE(b.build("games", "cwd", toPce, [this](const std::string& p, const std::string& w) {
            unreadable.push_back(p);
            why.push_back(w);
        }));
        return b;
    }
};

Bytes entryAt(const MultiRomBuilder& b, int k)
{
    // The bytes are taken as they stand, so in TurboGrafx-16 output the entry comes back
    // bit-reversed.
    const std::uint8_t* e = b.image() + kGameTableOffset + k * kGameEntryLength;
    return Bytes(e, e + kGameEntryLength);
}

std::string entryName(const MultiRomBuilder& b, int k)
{
    const Bytes e = entryAt(b, k);
    std::string name(e.begin() + kGameNameOffset, e.begin() + kGameNameOffset + kGameNameLength);
    // The field is padded with spaces. If it holds nothing else, find_last_not_of gives npos, and
    // adding 1 wraps to 0, which yields an empty name.
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

} // namespace

TEST(MultiRom, NoGamesGivesMenuAndEmptyTable)
{
    FakeFiles fs;
    // A file that is no game must take neither a slot nor a table entry, so the image is the menu
    // area alone.
    fs.files["games/readme.txt"] = Bytes(100, 1);
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.length(), 0x20000);
    EXPECT_TRUE(b.entries().empty());
    EXPECT_FALSE(b.menuFromFile());
    EXPECT_EQ(0, std::memcmp(b.image(), kBuiltinPceMenu, kGameTableOffset));
    EXPECT_EQ(b.image()[kGameTableOffset], 0xFF);
    // The range from 0x1800 to 0x1FF6 is not compared with the menu because the table lives there.
    // The CPU's interrupt and reset vectors start at 0x1FF6 and must stay as the menu has them.
    EXPECT_EQ(0, std::memcmp(b.image() + 0x1FF6, kBuiltinPceMenu + 0x1FF6, 0x4000 - 0x1FF6));
    EXPECT_TRUE(std::all_of(b.image() + 0x4000, b.image() + 0x20000, [](std::uint8_t v) { return v == 0xFF; }));
}

TEST(MultiRom, BuiltinMenusArePlainProgramsWithAFreeTableArea)
{
    for (const std::uint8_t* menu : {kBuiltinPceMenu, kBuiltinTgxMenu}) {
        EXPECT_EQ(detectRomForm(menu, kMenuImageLength), RomForm::Pce);
        // The shift binds tighter than the OR, so this joins the low and the high byte. A vector
        // below 0xE000 would start the CPU outside the menu's first 8 KiB.
        EXPECT_GE(menu[0x1FFE] | menu[0x1FFF] << 8, 0xE000);
        // The builder writes its table into these 0x7F6 bytes, so a menu with code or data here
        // would lose it.
        EXPECT_TRUE(std::all_of(menu + 0x1800, menu + 0x1FF6, [](std::uint8_t v) { return v == 0xFF; }));
    }
    EXPECT_NE(0, std::memcmp(kBuiltinPceMenu, kBuiltinTgxMenu, kMenuImageLength));
}

// A game is a file whose extension is .pce in any case: UPPER.PCE is one,
// game.pce.bak is not.
TEST(MultiRom, ListingOrderAndTheExtensionRule)
{
    FakeFiles fs;
    fs.files["games/b.pce"] = plainGame(0x2000, 1);
    fs.files["games/A.pce"] = plainGame(0x2000, 2);
    fs.files["games/d.PCE"] = plainGame(0x2000, 3);
    fs.files["games/game.pce.bak"] = plainGame(0x2000, 4);
    fs.files["games/c.bin"] = plainGame(0x2000, 5);
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.entries().size(), 3u);
    EXPECT_EQ(entryName(b, 0), "A");
    EXPECT_EQ(entryName(b, 1), "B");
    EXPECT_EQ(entryName(b, 2), "D");
    // The byte after the last entry is 0xFF, which marks the end of the table.
    EXPECT_EQ(b.image()[kGameTableOffset + 3 * kGameEntryLength], 0xFF);
    // Each game lands in its slot, the rest of the slot erased.
    const Bytes a = plainGame(0x2000, 2);
    EXPECT_EQ(0, std::memcmp(b.image() + 0x20000, a.data(), a.size()));
    EXPECT_EQ(b.image()[0x20000 + 0x2000], 0xFF);
    // The menu area and three slots make 0x80000 bytes, although the three games hold only 0x6000
    // between them.
    EXPECT_EQ(b.length(), 0x20000 + 3 * 0x20000);
    // Files turned away by their name are reported too, and in sorted order, although list() hands
    // the names out backwards.
    EXPECT_EQ(fs.unreadable, (std::vector<std::string>{"games/c.bin", "games/game.pce.bak"}));

    const struct { const char* name; bool game; } names[] = {
        {"a.pce", true}, {"UPPER.PCE", true}, {"x.Pce", true}, {"a.b.pce", true},
        {"notes.pce.bak", false}, {"pce", false}, {"a.pcex", false}, {"a.pce ", false},
    };
    for (const auto& n : names) {
        // The end of the name decides, dot included: "a.b.pce" passes, "pce" has no dot, and one
        // trailing space is enough to fail.
        EXPECT_EQ(isGameFileName(n.name), n.game) << n.name;
    }
}

// Every file that does not become a game is recorded with why, in the
// listing order, and reported to the caller with the same words.
TEST(MultiRom, SkippedFilesSayWhy)
{
    FakeFiles fs;
    fs.files["games/UPPER.PCE"] = plainGame(0x20000, 1);
    fs.files["games/notes.pce.bak"] = Bytes(22, 'n');
    fs.files["games/tiny.pce"] = plainGame(100, 2);
    // 512 + 4096 is 4608 bytes. The size is judged on the 4096 left after the header, and the
    // message gives both figures.
    Bytes headedTiny(512, 0xEE);
    headedTiny.insert(headedTiny.end(), 4096, 0x11);
    fs.files["games/tiny2.pce"] = headedTiny;
    fs.files["games/noise.pce"] = Bytes(0x20000, 0x00); // no reset vector either way
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].name, "UPPER");
    EXPECT_EQ(b.entries()[0].fileName, "UPPER.PCE");

    const struct { const char* file; MultiRomSkipKind kind; const char* reason; } want[] = {
        {"noise.pce", MultiRomSkipKind::NotAnImage,
         "is not a card image: no reset vector in its first 8 KiB"},
        {"notes.pce.bak", MultiRomSkipKind::NotAGame,
         "is not a game image: its name does not end in .pce"},
        {"tiny.pce", MultiRomSkipKind::TooSmall,
         "is 100 bytes, less than the 8192 bytes of a card image's smallest part"},
        {"tiny2.pce", MultiRomSkipKind::TooSmall,
         "is 4608 bytes (4096 without its 512-byte header), less than the 8192 bytes of a card "
         "image's smallest part"},
    };
    // A wrong count ends the test here, before the loop uses k as an index into both lists.
    ASSERT_EQ(b.skipped().size(), std::size(want));
    for (std::size_t k = 0; k < std::size(want); ++k) {
        const MultiRomSkip& s = b.skipped()[k];
        EXPECT_EQ(s.fileName, want[k].file);
        EXPECT_EQ(s.path, std::string("games/") + want[k].file);
        EXPECT_EQ(s.kind, want[k].kind) << want[k].file;
        EXPECT_EQ(skipReason(s), want[k].reason);
        EXPECT_EQ(fs.why[k], want[k].reason);
    }
    // A front end's words replace the English ones, the values kept.
    EXPECT_EQ(skipReason(b.skipped()[2], [](const char*) { return std::string("%1 B"); }), "100 B");
}

TEST(MultiRom, NameRule)
{
    struct Case { const char* file; const char* name; };
    // The name ends at the first dot, not the last, so "Super.Mario.pce" gives SUPER. The 30
    // letters lose their last four to the 26-byte field. Only the ASCII t changes case in the last
    // name; the two-byte characters around it pass unchanged.
    const Case cases[] = {
        {"Super.Mario.pce", "SUPER"},
        {"abcdefghijklmnopqrstuvwxyzabcd.pce", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"r-type 2!.pce", "R-TYPE 2!"},
        {".pce", ""},
        {"\xc3\xa9t\xc3\xa9.pce", "\xc3\xa9T\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameEntryName(c.file), c.name) << c.file;
    }
    std::uint8_t entry[kGameEntryLength];
    writeGameEntry(entry, 0x20000, 0x20000, "Super.Mario.pce");
    // Offset 0x20000 is unit 1, whose reversed bits are the 0x80 in byte 1. Byte 4 is the size
    // code, 0 for a 128 KiB slot. The name with its padding fills bytes 5 to 30, and byte 31 is
    // 0xFF.
    const std::uint8_t expected[kGameEntryLength] = {
        0x8A, 0x80, 0x87, 0x00, 0x00, 'S', 'U', 'P', 'E', 'R', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0xFF};
    EXPECT_EQ(0, std::memcmp(entry, expected, kGameEntryLength));
}

TEST(MultiRom, SizeCodesAndUnits)
{
    struct Case { std::size_t input; std::int32_t slot; std::uint8_t code; };
    // Up to 1 MiB the code is the number of 128 KiB units less one: 0x80000 is four units, code 3.
    // The 2.5 MiB slot breaks that pattern, with 20 units and code 0x17, which is 23. The slot is
    // not simply the next power of two either: 0x60000 bytes take 0x100000.
    const Case cases[] = {
        {0x20000, 0x20000, 0x00}, {0x30000, 0x40000, 0x01},
        {0x4B000, 0x80000, 0x03}, {0x60000, 0x100000, 0x07}, {0xC0000, 0x100000, 0x07},
        {0x180000, 0x280000, 0x17}, {0x280000, 0x280000, 0x17},
    };
    FakeFiles fs;
    char name[] = "g0.pce";
    for (const Case& c : cases) {
        // The digit in name[1] fixes the file's place in the sorted listing and also seeds its
        // pattern, so the loop below can rebuild file k from '0' + k.
        fs.files[std::string("games/") + name] = plainGame(c.input, static_cast<std::uint8_t>(name[1]));
        ++name[1];
    }
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.entries().size(), std::size(cases));
    // Games start after the menu area, and each slot begins where the previous one ends. The seven
    // slots add up to 0x7E0000, which with the menu fills 8 MiB exactly, so a further case would
    // not fit.
    std::int32_t offset = 0x20000;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Bytes e = entryAt(b, static_cast<int>(k));
        EXPECT_EQ(b.entries()[k].offset, offset);
        EXPECT_EQ(b.entries()[k].length, cases[k].slot);
        // The start is stored as a unit number with its bits reversed. The last case starts at
        // 0x580000, unit 0x2C, which is stored as 0x34. The size code in byte 4 is not reversed.
        EXPECT_EQ(e[1], reverseBits(static_cast<std::uint8_t>(offset / 0x20000))) << k;
        EXPECT_EQ(e[4], cases[k].code) << k;
        // The slot holds exactly what mirrorRom makes of the file.
        std::vector<std::uint8_t> normal(kMirrorMaxLength);
        Bytes game = plainGame(cases[k].input, static_cast<std::uint8_t>('0' + k));
        ASSERT_EQ(mirrorRom(game.data(), static_cast<std::int32_t>(game.size()), normal.data()), cases[k].slot);
        EXPECT_EQ(0, std::memcmp(b.image() + offset, normal.data(), static_cast<std::size_t>(cases[k].slot))) << k;
        offset += cases[k].slot;
    }
    EXPECT_EQ(b.length(), offset);

    // A 256 KiB first game: the second starts at 0x60000, unit 3 reversed.
    FakeFiles two;
    two.files["games/a.pce"] = plainGame(0x40000, 1);
    two.files["games/b.pce"] = plainGame(0x20000, 2);
    MultiRomBuilder t = two.build();
    EXPECT_EQ(entryAt(t, 0)[1], 0x80);
    EXPECT_EQ(t.entries()[1].offset, 0x60000);
    EXPECT_EQ(entryAt(t, 1)[1], 0xC0);
}

TEST(MultiRom, HeaderIsStripped)
{
    FakeFiles fs;
    // 0xEE makes a header left in place easy to see: it would stand at the start of the slot and
    // push the game back by 512 bytes.
    Bytes withHeader(512, 0xEE);
    const Bytes game = plainGame(0x100000, 9);
    withHeader.insert(withHeader.end(), game.begin(), game.end());
    fs.files["games/big.pce"] = withHeader;
    MultiRomBuilder b = fs.build();
    // The file is 0x100200 bytes with its header. The slot has to be chosen from the 0x100000 left
    // after it, or the game would move up to the 2.5 MiB size.
    ASSERT_EQ(b.length(), 0x20000 + 0x100000);
    EXPECT_EQ(0, std::memcmp(b.image() + 0x20000, game.data(), game.size()));
}

TEST(MultiRom, SixtyFourGamesFillEightMegabytes)
{
    FakeFiles fs;
    // 8 MiB is 64 units of 128 KiB and the menu takes one of them, so the last of these 64 files
    // finds no place.
    for (int i = 0; i < 64; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "games/g%02d.pce", i);
        fs.files[name] = plainGame(0x20000, static_cast<std::uint8_t>(i));
    }
    MultiRomBuilder b = fs.build();
    EXPECT_EQ(b.length(), 0x800000);
    ASSERT_EQ(b.entries().size(), 63u);
    EXPECT_EQ(b.entries().back().name, "G62");
    // The 63 entries take 0x7E0 bytes, so the end mark lies at 0x1FE0. Only 21 bytes are left
    // between it and the vectors at 0x1FF6, too few for another 32-byte entry.
    EXPECT_EQ(b.image()[0x1800 + 63 * 32], 0xFF);
    EXPECT_EQ(0x1800 + 63 * 32 + 1, 0x1FE1);
    EXPECT_EQ(0, std::memcmp(b.image() + 0x1FF6, kBuiltinPceMenu + 0x1FF6, 10)); // vectors intact
    ASSERT_EQ(b.skipped().size(), 1u);
    EXPECT_EQ(b.skipped()[0].fileName, "g63.pce");
    EXPECT_EQ(skipReason(b.skipped()[0]), "did not fit into 8 MiB");
}

TEST(MultiRom, TgxTargetReversesEverything)
{
    FakeFiles fs;
    fs.files["games/one.pce"] = plainGame(0x2000, 1);
    fs.files["games/two.pce"] = reversed(plainGame(0x40000, 2)); // stored in TGX form
    MultiRomBuilder tgx = fs.build(false);
    ASSERT_EQ(tgx.entries().size(), 2u);
    const Bytes image(tgx.image(), tgx.image() + tgx.length());
    // Reversing the whole output once more allows a comparison with plain data, and shows that
    // menu, table and games were turned as one.
    const Bytes plain = reversed(image);
    EXPECT_EQ(0, std::memcmp(plain.data(), kBuiltinTgxMenu, kGameTableOffset));
    const Bytes e0 = entryAt(tgx, 0);
    // These are the PC Engine bytes 0x8A, 0x80, 0x87 and 0x00 reversed: 10001010 becomes 01010001,
    // which is 0x51. The unit number has now been reversed twice, so it reads as a plain 1.
    EXPECT_EQ((Bytes{e0[0], e0[1], e0[2], e0[3]}), (Bytes{0x51, 0x01, 0xE1, 0x00}));
    EXPECT_EQ(entryAt(tgx, 1)[1], 0x02);
    const Bytes two = plainGame(0x40000, 2);
    // This file was in the reversed form already, so it must be brought to the plain form before
    // the output is turned, or it would come out the wrong way round. It starts at 0x40000 because
    // the 8 KiB game before it takes a full 128 KiB slot.
    EXPECT_EQ(0, std::memcmp(plain.data() + 0x40000, two.data(), two.size()));

    // The same folder for PC Engine output holds both games in the plain form.
    MultiRomBuilder pce = fs.build(true);
    EXPECT_EQ(0, std::memcmp(pce.image() + 0x40000, two.data(), two.size()));
}

TEST(MultiRom, MenuFileLookup)
{
    FakeFiles fs;
    fs.files["games/one.pce"] = plainGame(0x2000, 1);
    Bytes menu = plainGame(0x8000, 0x40);
    fs.files["cwd/PCEMENU.BIN"] = menu;
    MultiRomBuilder pce = fs.build(true);
    EXPECT_TRUE(pce.menuFromFile());
    // The comparison leaves out 0x1800 to 0x2000, where the table is written over the menu file's
    // bytes. After the file's end at 0x8000 the menu area is 0xFF.
    EXPECT_EQ(0, std::memcmp(pce.image(), menu.data(), kGameTableOffset));
    EXPECT_EQ(0, std::memcmp(pce.image() + 0x2000, menu.data() + 0x2000, 0x6000));
    EXPECT_EQ(pce.image()[0x8000], 0xFF);

    // TGX output looks only at TG16MENU.BIN.
    MultiRomBuilder tgx = fs.build(false);
    EXPECT_FALSE(tgx.menuFromFile());

    // A menu file of 4 KiB is not recognised, so it is not converted on its
    // own. The whole image then has the reset vector 0xFFFF of the erased
    // bytes, which reads as the plain form: PC Engine output keeps every
    // byte, TurboGrafx-16 output reverses every byte, menu included.
    fs.files["cwd/PCEMENU.BIN"] = Bytes(0x1000, 0x12);
    fs.files["cwd/TG16MENU.BIN"] = Bytes(0x1000, 0x12);
    MultiRomBuilder shortPce = fs.build(true);
    EXPECT_TRUE(shortPce.menuFromFile());
    EXPECT_EQ(shortPce.image()[0], 0x12);
    EXPECT_EQ(shortPce.image()[0x1000], 0xFF);
    EXPECT_EQ(entryAt(shortPce, 0)[0], 0x8A);
    EXPECT_EQ(shortPce.image()[0x20000], 0x78);
    MultiRomBuilder shortTgx = fs.build(false);
    // One sample each from menu, table and game: 0x12 reversed is 0x48, 0x8A is 0x51, and the SEI
    // byte 0x78 is 0x1E.
    EXPECT_EQ(shortTgx.image()[0], 0x48);
    EXPECT_EQ(entryAt(shortTgx, 0)[0], 0x51);
    EXPECT_EQ(shortTgx.image()[0x20000], 0x1E);
}

TEST(MultiRom, UnreadableGameIsReportedAndSkipped)
{
    FakeFiles fs;
    // The name passes the extension rule, so it is the read returning 0 that keeps this file out.
    fs.files["games/a.pce"] = Bytes();
    fs.files["games/b.pce"] = plainGame(0x2000, 1);
    MultiRomBuilder b = fs.build();
    EXPECT_EQ(fs.unreadable, std::vector<std::string>{"games/a.pce"});
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].name, "B");
    // The skipped file leaves no gap: the next game moves into the first slot.
    EXPECT_EQ(b.entries()[0].offset, 0x20000);
}

// The header rule, then the limits: a game takes at most 2.5 MiB and the
// menu 128 KiB; a larger file is left out with its size, never cut.
TEST(MultiRom, FilesAboveTheirLimitAreLeftOutWithTheirSize)
{
    FakeFiles fs;
    Bytes headed(512, 0xEE);
    const Bytes fits = plainGame(0x280000, 3);
    headed.insert(headed.end(), fits.begin(), fits.end());
    // On disk this file is 0x280200 bytes, above the limit, yet it is accepted because the limit
    // applies to what remains after the header.
    fs.files["games/a.pce"] = headed;
    fs.files["games/b.pce"] = plainGame(0x280001, 4);
    fs.files["games/c.pce"] = plainGame(0x300001, 5);
    fs.files["games/d.pce"] = Bytes(512, 0xEE);
    fs.files["cwd/PCEMENU.BIN"] = plainGame(0x20001, 6);
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].length, 0x280000);
    EXPECT_EQ(0, std::memcmp(b.image() + 0x20000, fits.data(), fits.size()));
    EXPECT_FALSE(b.menuFromFile());
    // The menu's report comes ahead of those for the games, which follow in listing order.
    EXPECT_EQ(fs.unreadable, (std::vector<std::string>{"cwd/PCEMENU.BIN", "games/b.pce",
                                                       "games/c.pce", "games/d.pce"}));
    EXPECT_EQ(fs.why, (std::vector<std::string>{
                          "is 131073 bytes, more than the 131072 bytes (128 KiB) the menu area "
                          "holds; the built-in menu is used",
                          "is 2621441 bytes, more than the 2621440 bytes (2.5 MiB) a game of a "
                          "multi-game image holds",
                          "is 3145729 bytes, more than the 2621440 bytes (2.5 MiB) a game of a "
                          "multi-game image holds",
                          "holds only a 512-byte header"}));
}

// A name cut at 26 bytes keeps its bytes in the table and is shown without
// the character the cut split.
TEST(MultiRom, CutNamesAreShownWholeCharacters)
{
    FakeFiles fs;
    std::string name = "a";
    // One letter and 13 characters of three bytes make 40 bytes. The cut at 26 keeps the letter,
    // eight whole characters (24 bytes) and one stray byte, so the shown name has 25 bytes and the
    // table field 26.
    for (int k = 0; k < 13; ++k)
        name += "\xe3\x82\xb2"; // ゲ: the cut falls after the first byte of the ninth
    fs.files["games/" + name + ".pce"] = plainGame(0x20000, 1);
    MultiRomBuilder b = fs.build();
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].name, "A" + name.substr(1, 8 * 3));
    const Bytes e = entryAt(b, 0);
    EXPECT_EQ(std::string(e.begin() + kGameNameOffset, e.begin() + kGameNameOffset + kGameNameLength),
              "A" + name.substr(1, 25));
}

TEST(MultiRom, SystemFilesListOnlyVisibleRegularFiles)
{
    namespace fs = std::filesystem;
    // The seed and a stack address go into the name to keep runs apart, and the folder is cleared
    // first in case an earlier one was left behind.
    const fs::path dir = fs::temp_directory_path() / ("quelpa_multirom_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
    fs::remove_all(dir);
    // A folder with a game's extension: its name fits the rule, but it is not a regular file.
    fs::create_directories(dir / "sub.pce");
    const Bytes game = plainGame(0x2000, 3);
    for (const char* name : {"zeta.pce", ".hidden.pce", "Alpha.pce"}) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the builder reads the file.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    }
    // No callbacks are given, so the builder goes to the real file system. The same folder serves
    // as working directory and holds no menu file.
    MultiRomBuilder b;
    ASSERT_TRUE(b.build(dir.string(), dir.string(), true));
    ASSERT_EQ(b.entries().size(), 2u);
    EXPECT_EQ(b.entries()[0].name, "ALPHA");
    EXPECT_EQ(b.entries()[1].name, "ZETA");
    // Both games have the same bytes, so this checks where the second slot lies; the order is
    // settled by the names above.
    EXPECT_EQ(0, std::memcmp(b.image() + 0x40000, game.data(), game.size()));
    fs::remove_all(dir);
}
