// Reading clrmamepro text DATs: what is kept of good files, and the one line
// that refuses a broken one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/dat_clrmamepro.h"
#include "catalog/user_dats.h"

using namespace quelpa;

namespace {

// Passing the length along with the pointer lets text with a NUL inside reach the parser whole.
// The last argument is the name a DAT gets when its text gives none.
DatReadResult parse(const std::string& text) {
    return parse_dat_clrmamepro(text.data(), text.size(), "fallback");
}

// Every kept entry as "game|rom|size|crc|md5?|sha1?|status;".
std::string entries(const DatFile& dat) {
    std::string out;
    for (const DatRom& r : dat.roms) {
        // The dash stays when the entry has no CRC-32. Otherwise it is overwritten with eight
        // lowercase digits, so 1A2B3C4D in a DAT is expected as 1a2b3c4d.
        char crc[9] = "-";
        if (r.crc32)
            std::snprintf(crc, sizeof crc, "%08x", *r.crc32);
        // For MD5 and SHA-1 this shows whether one was kept, not its value.
        out += r.game + "|" + r.rom + "|" + std::to_string(r.size) + "|" + crc + "|" +
               (r.md5 ? "md5" : "-") + "|" + (r.sha1 ? "sha1" : "-") + "|" + r.status + ";";
    }
    return out;
}

const std::string kSha1 = "0123456789abcdef0123456789abcdef01234567";
const std::string kMd5 = "00112233445566778899aabbccddeeff";

} // namespace

TEST(DatClrmamepro, ReadsHeadersGamesAndRomsAsTheXmlIsRead) {
    const struct {
        const char* what;
        std::string text;
        std::string name, version, description;
        // In the format of entries(), in the order of the text; empty when no entry is kept.
        std::string roms;
        // Entries left out are counted in one of these two. In the case with games A to E, c and d
        // are nodump, d even though it has no CRC-32. Four are unusable: e has no size, f has only
        // an MD5, g is 16777216 bytes long and h has a letter g in its CRC-32.
        int nodump, unusable;
    } cases[] = {
        {"header only",
         "clrmamepro (\n\tname \"NEC - PC Engine - TurboGrafx-16\"\n\tdescription \"PC Engine "
         "(Parent-Clone)\"\n\tversion 20240101-000000\n\tauthor \"a, b (c)\"\n\thomepage "
         "No-Intro\n)\n",
         "NEC - PC Engine - TurboGrafx-16", "20240101-000000", "PC Engine (Parent-Clone)", "", 0,
         0},
        {"no header: the file's name", "game ( name x rom ( name x.pce size 8192 crc 0000abcd ) )",
         "fallback", "", "", "x|x.pce|8192|0000abcd|-|-|good;", 0, 0},
        {"quoted names with spaces and parentheses, several roms, md5 and sha1",
         "clrmamepro ( name \"T\" )\ngame (\n\tname \"Some Game (Japan) (Rev 1)\"\n"
         "\tdescription \"Some Game (Japan) (Rev 1)\"\n"
         "\trom ( name \"Some Game (Japan) (Rev 1).pce\" size 262144 crc 1A2B3C4D md5 " +
             kMd5 + " sha1 " + kSha1 +
             " )\n"
             "\trom ( name \"b (2).pce\" size 0x2000 crc 00000001 sha1 " +
             kSha1 + " )\n)\n",
         "T", "", "",
         "Some Game (Japan) (Rev 1)|Some Game (Japan) (Rev 1).pce|262144|1a2b3c4d|md5|sha1|good;"
         "Some Game (Japan) (Rev 1)|b (2).pce|8192|00000001|-|sha1|good;",
         0, 0},
        {"baddump and nodump, by status and by flags; what cannot match",
         "game ( name A rom ( name a size 8192 crc 00000001 status baddump ) )\n"
         "game ( name B rom ( name b size 8192 crc 00000002 flags BadDump ) )\n"
         "game ( name C rom ( name c size 8192 crc 00000003 flags nodump ) )\n"
         "game ( name D rom ( name d size 8192 status nodump ) )\n"
         "game ( name E rom ( name e crc 00000005 ) rom ( name f size 8192 md5 " +
             kMd5 +
             " ) rom ( name g size 16777216 crc 00000007 ) rom ( name h size 8192 crc 0000000g ) "
             ")\n",
         "fallback", "", "", "A|a|8192|00000001|-|-|baddump;B|b|8192|00000002|-|-|baddump;", 2, 4},
        {"uppercase keys, CRLF, a BOM, comments, a ^Z at the end",
         "\xEF\xBB\xBF# made by hand\r\n// and kept\r\nCLRMAMEPRO (\r\n\tNAME \"Up\"\r\n\tVERSION "
         "3\r\n)"
         "\r\n\r\nGAME (\r\n\tNAME \"G\"\r\n\tROM ( NAME \"g.pce\" SIZE 8192 CRC 89ABCDEF "
         ")\r\n)\r\n\x1A",
         "Up", "3", "", "G|g.pce|8192|89abcdef|-|-|good;", 0, 0},
        {"unknown keys and blocks, nested, skipped; machine and resource blocks",
         "clrmamepro ( name N forcenodump ( required ( x ) ) )\n"
         "emulator ( name \"Later\" ) foo ( bar ( baz ( \"(\" ) ) qux )\n"
         "machine ( name M sample s disk ( name d sha1 " +
             kSha1 +
             " ) rom ( name m size 8192 "
             "crc 00000001 merge x region ( a ) ) year 1989 )\n"
             "resource ( name R rom ( name r size 8192 crc32 00000002 ) )\n",
         "Later", "", "", "M|m|8192|00000001|-|-|good;R|r|8192|00000002|-|-|good;", 0, 0},
        {"parentheses without spaces; a game's name after its roms; a key with no value",
         "game(rom(name \"a b.pce\" size 8192 crc 00000001 flags)name \"Late (J)\")", "fallback",
         "", "", "Late (J)|a b.pce|8192|00000001|-|-|good;", 0, 0},
        {"a blank status is none",
         "game ( name g rom ( name g size 8192 crc 00000001 status \" \" ) )", "fallback", "",
         "", "g|g|8192|00000001|-|-|good;", 0, 0},
        {"a backslash is kept; no name: the rom's",
         "game ( rom ( name \"dir\\a.pce\" size 8192 crc 00000001 ) )", "fallback", "", "",
         "dir\\a.pce|dir\\a.pce|8192|00000001|-|-|good;", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DatReadResult r = parse(c.text);
        // ASSERT ends the whole test at the first refused text, as the checks below would have
        // nothing meaningful to compare.
        ASSERT_TRUE(r.ok) << r.error;
        // When two header blocks give a name, the later one wins: "N" from clrmamepro gives way to
        // "Later" from emulator.
        EXPECT_EQ(r.dat.name, c.name);
        EXPECT_EQ(r.dat.version, c.version);
        EXPECT_EQ(r.dat.description, c.description);
        // Sizes may be written in hex, so 0x2000 is expected as 8192. A game's name may follow its
        // roms and still has to reach them, as "Late (J)" does; a game without a name takes that
        // of the rom.
        EXPECT_EQ(entries(r.dat), c.roms);
        EXPECT_EQ(r.nodump, c.nodump);
        EXPECT_EQ(r.unusable, c.unusable);
    }
}

TEST(DatClrmamepro, RefusesABrokenFileWithOneLine) {
    // The game block is the first level and the loop opens kMaxClrmameproDepth more, one level too
    // many. With the limit of 16 named in the expected error that makes 17, and as many closing
    // parentheses follow, so that depth is the sole fault.
    std::string deep = "game ( name x ";
    for (int i = 0; i < kMaxClrmameproDepth; ++i)
        deep += "a ( ";
    deep += std::string(kMaxClrmameproDepth + 1, ')');
    std::string games, roms = "game ( name many\n";
    // The loop runs 200001 times, one past the limit. One text has that many games without roms,
    // the other that many roms in a single game, so each meets just its own limit.
    for (int i = 0; i <= 200000; ++i) {
        games += "game ( name g )\n";
        roms += "rom ( size 8192 crc 00000001 )\n";
    }
    roms += ")\n";
    const struct {
        // A std::string so that it can hold a NUL. The text with one gives its length, 19, because
        // construction from a plain literal would stop at the NUL.
        std::string text;
        std::string error;
    } cases[] = {
        {"game ( name \"Open (Japan)\n)\n",
         "is damaged (clrmamepro: a quoted text is not closed at line 1)"},
        {"clrmamepro ( name x )\ngame ( name y\n rom ( name y size 8192 crc 00000001 )\n",
         "the block opened at line 2 is not closed"},
        {"game ( name x rom ( name y size", "the block opened at line 1 is not closed"},
        {"game ( name x ) )", "a \")\" outside any block at line 1"},
        {"game ( name x )\nname y\n", "a word where a block should start at line 2"},
        {deep, "nested deeper than 16"},
        {std::string("game ( name \"a\0b\" )", 19), "binary data at line 1"},
        {"game ( name x )\ngame ( name \"Caf\xE9\" )\n", "bytes that are not UTF-8 at line 2"},
        {"not a dat\n", "is not a DAT; only Logiqx XML and clrmamepro DATs are read"},
        {std::string(static_cast<std::size_t>(kMaxDatBytes) + 1, ' '), "bytes a DAT is read up to"},
        {games, "holds more than 200000 games"},
        {roms, "holds more than 200000 entries"},
    };
    for (const auto& c : cases) {
        const DatReadResult r = parse(c.text);
        // Cut to 40 characters because some of these texts are very long; substr accepts shorter
        // ones as they are.
        EXPECT_FALSE(r.ok) << c.text.substr(0, 40);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        // Nothing read before the fault may be left over: the second case has a complete rom
        // before its game turns out to be unclosed.
        EXPECT_TRUE(r.dat.roms.empty());
    }
}

TEST(DatClrmamepro, IsToldFromXmlByHowTheTextStarts) {
    // A known block word in either case counts when an opening parenthesis comes next, with or
    // without white space between. A byte order mark, blank lines and comments before it are
    // passed over. "gamer (" fails because the whole word must match, "game name" because no
    // parenthesis follows.
    const struct {
        std::string text;
        bool clrmamepro;
    } cases[] = {
        {"clrmamepro (\n", true},
        {"\xEF\xBB\xBF\n# comment\n// another\n\n  game\n(", true},
        {"Machine(", true},
        {"<?xml version=\"1.0\"?>\n<datafile/>", false},
        {"gamer (", false},
        {"game name", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looks_like_clrmamepro(c.text.data(), c.text.size()), c.clrmamepro) << c.text;
    // read_dat_bytes goes by the text, not by the file's name.
    const std::string text = "game ( name x rom ( name x.pce size 8192 crc 00000001 ) )";
    // The .xml name is there to mislead: the parse must succeed as clrmamepro all the same. As the
    // text has no header block, the DAT is then named after the file, extension included.
    const DatReadResult r = read_dat_bytes(std::vector<char>(text.begin(), text.end()), "x.xml");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dat.name, "x.xml");
    EXPECT_EQ(r.dat.roms.size(), 1u);
}
