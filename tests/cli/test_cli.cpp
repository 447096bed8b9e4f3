// quelpa-cli end to end: stdout, stderr, exit status and the files it writes.
#include "romtools/multirom.h"
#include "romtools/transforms.h"
#include "romtools/utf8_text.h"
#include "../support/cli_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using quelpa::testing::Bytes;
using quelpa::testing::Outcome;
using quelpa::testing::quote;
using quelpa::testing::slurp;

// A plain-form image: reset vector 0xE000, SEI at offset 0.
Bytes plainImage(std::size_t n) {
    // The image needs at least 0x2000 bytes, because the reset vector is written at 0x1FFE and
    // 0x1FFF without a bounds check.
    Bytes v(n);
    // i * 7 alone repeats every 256 bytes, so all 128 KiB blocks would be equal. Adding the block
    // number i >> 17 tells them apart: byte 1 is 7, byte 0x20001 is 8. A block that lands in the
    // wrong place then shows up in a comparison.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + (i >> 17));
    v[0] = 0x78;
    // The vector is stored low byte first, so 0x00 and 0xE0 read as 0xE000.
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    return v;
}

// Turns a plain image into the TurboGrafx-16 form by reversing the bits of each byte. The
// parameter is a copy, so the caller's image stays plain and can still serve as the expected
// result.
Bytes reversed(Bytes v) {
    for (auto& b : v)
        b = quelpa::reverseBits(b);
    return v;
}

// Adds nothing to the shared fixture; it gives these tests their suite name. run, put, bytes,
// names and dir are inherited.
class Cli : public quelpa::testing::CliTest {};

} // namespace

TEST_F(Cli, HelpEverywhere) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: quelpa-cli COMMAND"), std::string::npos);
    EXPECT_NE(r.out.find("convert"), std::string::npos);
    EXPECT_EQ(r.err, "");

    r = run({"convert", "--help"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 gives 0 only if the text starts with the usage line, so nothing may be
    // printed before it.
    EXPECT_EQ(r.out.rfind("Usage: quelpa-cli convert IN OUT [--to pce|tgx] [--mirror]", 0), 0u);
    EXPECT_EQ(r.err, "");

    // Without a command the usage text is an error message: it goes to stderr with status 2, while
    // help that was asked for goes to stdout with status 0.
    r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
    // The input is a valid image, so a case that names it can fail only because of its arguments.
    put("in.pce", plainImage(0x20000));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"frobnicate"}, "quelpa-cli: unknown command 'frobnicate'"},
        {{"convert"}, "quelpa-cli convert: missing input and output file"},
        {{"convert", "in.pce"}, "quelpa-cli convert: missing output file"},
        {{"convert", "in.pce", "out.pce", "more"}, "unexpected argument 'more'"},
        {{"convert", "in.pce", "out.pce", "--bogus"}, "unknown option '--bogus'"},
        {{"convert", "in.pce", "out.pce", "--to", "snes"}, "--to takes pce or tgx, not 'snes'"},
        {{"convert", "in.pce", "out.pce", "--to"}, "option '--to' needs a value"},
        {{"convert", "in.pce", "out.pce", "--mirror=yes"}, "option '--mirror' takes no value"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A usage error must also point the user to --help, whatever its own message is.
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Several cases name out.pce in full before the faulty argument, so this shows that the
    // arguments are judged before any output is created.
    EXPECT_EQ(names(), std::vector<std::string>{"in.pce"}) << "nothing written";
}

TEST_F(Cli, ConvertsWithTheSingleFileRules) {
    const Bytes plain = plainImage(0x60000);
    // The 512 bytes of 0xEE stand in front of the image as a header. They differ from the image's
    // start, so a header that was not stripped would break the comparison.
    Bytes headed(512, 0xEE);
    headed.insert(headed.end(), plain.begin(), plain.end());
    put("plain.pce", plain);
    put("headed.pce", headed);
    put("tgx.pce", reversed(plain));

    // 0x60000 bytes are 393216. Input and output have the same form and there is no header, so the
    // output must equal the input byte for byte.
    Outcome r = run({"convert", "plain.pce", "out.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "plain.pce (393216 bytes, PC Engine form) -> out.pce (393216 bytes, PC Engine "
                     "form, no header)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bytes("out.pce"), plain);

    // out.pce is left from the run before, so --force is needed here. The input is 393216 + 512 =
    // 393728 bytes, and the output loses the 512 again.
    r = run({"convert", "headed.pce", "out.pce", "--to", "tgx", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "headed.pce (393728 bytes, PC Engine form) -> out.pce (393216 bytes, "
                     "TurboGrafx-16 form, 512-byte header stripped)\n");
    EXPECT_EQ(bytes("out.pce"), reversed(plain)) << "replaces the earlier output";

    // Also covers options before, between and after the file names, and --to=pce as the other
    // spelling of --to pce.
    r = run({"convert", "--mirror", "tgx.pce", "out.pce", "--to=pce", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected bytes come from the library's own mirrorRom, which lays 0x60000 bytes out over
    // 0x100000 (1 MiB). This checks that the command turns the bits back before it mirrors, not
    // the layout itself.
    Bytes mirrored(0x100000);
    quelpa::mirrorRom(plain.data(), 0x60000, mirrored.data());
    EXPECT_EQ(bytes("out.pce"), mirrored);
    EXPECT_NE(r.out.find("(1048576 bytes, PC Engine form, no header, mirrored)"), std::string::npos)
        << r.out;
}

TEST_F(Cli, JsonReport) {
    Bytes headed(512, 0);
    const Bytes plain = plainImage(0x20000);
    headed.insert(headed.end(), plain.begin(), plain.end());
    put("in.pce", headed);
    const Outcome r = run({"convert", "in.pce", "out.pce", "--to", "tgx", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole line is compared, so key order and spacing are fixed too. input_bytes counts the
    // header (131072 + 512 = 131584), output_bytes does not.
    EXPECT_EQ(r.out,
              "{\"input\": \"in.pce\", \"input_bytes\": 131584, \"input_form\": \"pce\", "
              "\"header_stripped\": true, \"truncated\": false, \"mirrored\": false, "
              "\"output\": \"out.pce\", \"output_bytes\": 131072, \"output_form\": \"tgx\"}\n");
}

// The header rule comes first, then the 3 MiB limit; a larger image is
// refused with its size and the limit, and nothing is written.
TEST_F(Cli, ConvertTakesAtMostThreeMiBAfterTheHeader) {
    // 0x300000 is 3145728 bytes, exactly the limit. With its header the file has 3146240 bytes, so
    // it passes only if the header is taken off before the size is checked.
    const Bytes exact = plainImage(0x300000);
    Bytes headed(512, 0x11);
    headed.insert(headed.end(), exact.begin(), exact.end());
    put("headed.pce", headed);
    Outcome r = run({"convert", "headed.pce", "out.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes("out.pce"), exact);

    // 3145728 + 4096 = 3149824 bytes, the size the message must name.
    put("big.pce", plainImage(0x300000 + 4096));
    r = run({"convert", "big.pce", "big-out.pce"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'big.pce' is 3149824 bytes, more than the 3145728 bytes (3 MiB) a "
                         "conversion takes; nothing was written"),
              std::string::npos)
        << r.err;
    // --mirror lays out at most 2.5 MiB.
    r = run({"convert", "headed.pce", "mirrored.pce", "--mirror"});
    // The same file was converted above without --mirror. Its 3145728 bytes exceed only the
    // smaller limit of 2621440, so the refusal comes from --mirror alone.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("more than the 2621440 bytes (2.5 MiB) --mirror lays out"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "big-out.pce") || fs::exists(dir / "mirrored.pce"));
}

TEST_F(Cli, BadInputFailsWithOneAndLeavesFilesAlone) {
    put("empty.pce", {});
    put("header.pce", Bytes(512, 0x11));
    put("in.pce", plainImage(0x20000));
    // Serves as the existing output of the failing cases; its 100 known bytes show afterwards
    // whether a failed run touched it.
    put("old.pce", Bytes(100, 0x42));
    fs::create_directory(dir / "folder");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"convert", "empty.pce", "old.pce"}, "'empty.pce' is empty"},
        {{"convert", "header.pce", "old.pce"}, "holds only a 512-byte header"},
        {{"convert", "missing.pce", "old.pce"}, "cannot read 'missing.pce': No such file"},
        {{"convert", "folder", "old.pce"}, "cannot read 'folder': is a directory"},
        {{"convert", "in.pce", "nowhere/out.pce"}, "the folder nowhere does not exist"},
        {{"convert", "in.pce", "folder"}, "cannot write 'folder': is a directory"},
        {{"convert", "in.pce", "./in.pce"}, "'in.pce' and './in.pce' are the same file"},
        {{"convert", "old.pce", "old.pce"}, "are the same file"},
    };
    // No case gives --force although old.pce exists, yet the expected messages are about the
    // input. A bad input must therefore be reported ahead of the refusal to replace a file.
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(bytes("old.pce"), Bytes(100, 0x42));
    EXPECT_EQ(bytes("in.pce"), plainImage(0x20000));
    // The list must be in sorted order and holds top-level names only. It would also show a
    // temporary file left behind by a failed run.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"empty.pce", "folder", "header.pce", "in.pce", "old.pce"}));
    // names() does not look into folders, so this one is checked separately for a file written
    // into it by mistake.
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// The disk fills up while the output is written: the earlier output survives.
TEST_F(Cli, FailedWriteKeepsTheExistingOutput) {
    // 1 MiB is far above the file size limit set below, so the write is sure to fail part-way.
    put("in.pce", plainImage(0x100000));
    put("out.pce", Bytes(100, 0x42));
    // The second argument is shell text that runs ahead of the program. The ignored XFSZ signal is
    // inherited, so a write past the limit returns an error; without the trap the signal would end
    // the program before it could report anything. ulimit counts 64 blocks, which is 32 or 64 KiB
    // depending on the shell. --force is needed to get as far as writing.
    const Outcome r = run({"convert", "in.pce", "out.pce", "--force"}, "trap '' XFSZ; ulimit -f 64; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'out.pce'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bytes("out.pce"), Bytes(100, 0x42));
    // No partly written temporary file may stay beside the old output.
    EXPECT_EQ(names(), (std::vector<std::string>{"in.pce", "out.pce"}));
}

// The image multirom builds, as the builder makes it for the same folder with
// the menu looked up in `menuFolder`.
Bytes builtImage(const fs::path& folder, const fs::path& menuFolder, bool toPce) {
    // An empty result stands for a failed build, which cannot equal an image the command has
    // written.
    quelpa::MultiRomBuilder b;
    if (!b.build(folder.string(), menuFolder.string(), toPce))
        return {};
    // Copies the bytes out, because the builder that holds the image is destroyed on return.
    return Bytes(b.image(), b.image() + b.length());
}

TEST_F(Cli, MultiRomWritesAndPrintsTheTable) {
    fs::create_directory(dir / "g");
    // The names mix upper and lower case to show that sorting ignores case and that .PCE counts as
    // .pce. A.pce is bit-reversed while the others are plain, so the folder holds both forms.
    put("g/b.pce", plainImage(0x40000));
    put("g/A.pce", reversed(plainImage(0x20000)));
    put("g/d.PCE", plainImage(0x20000));
    put("g/c.pce", {});
    const std::string warnings =
        "quelpa-cli multirom: warning: 'g/c.pce' cannot be read or is empty; left out\n";

    Outcome r = run({"multirom", "g", "out.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The menu takes the first 128 KiB, so A starts at 0x020000, B at 0x040000, and D after B's
    // 256 KiB at 0x080000. The end is 0x0A0000, which is 655360 bytes. The empty c.pce gets no
    // number.
    EXPECT_EQ(r.out, "g -> out.pce (655360 bytes, PC Engine form, menu: built-in)\n"
                     "  #  name                        offset    size\n"
                     "  1  A                           0x020000  128 KiB\n"
                     "  2  B                           0x040000  256 KiB\n"
                     "  3  D                           0x080000  128 KiB\n");
    EXPECT_EQ(r.err, warnings);
    // No folder "none" is created here, so the builder finds no menu file in it and uses the
    // built-in menu as the command did.
    EXPECT_EQ(bytes("out.pce"), builtImage(dir / "g", dir / "none", true));

    r = run({"multirom", "--json", "g", "out.pce", "--to", "tgx", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Offsets and sizes are plain decimal numbers here: 0x020000 is 131072 and 0x080000 is 524288.
    // The left-out file appears in "unreadable" and again, with its reason, in "skipped".
    EXPECT_EQ(r.out, "{\"folder\": \"g\", \"output\": \"out.pce\", \"output_bytes\": 655360, "
                     "\"output_form\": \"tgx\", \"menu\": \"built-in\", \"games\": ["
                     "{\"number\": 1, \"name\": \"A\", \"file\": \"A.pce\", \"offset\": 131072, "
                     "\"size\": 131072}, "
                     "{\"number\": 2, \"name\": \"B\", \"file\": \"b.pce\", \"offset\": 262144, "
                     "\"size\": 262144}, "
                     "{\"number\": 3, \"name\": \"D\", \"file\": \"d.PCE\", \"offset\": 524288, "
                     "\"size\": 131072}], \"unreadable\": [\"g/c.pce\"], \"too_large\": [], "
                     "\"left_out\": [], \"skipped\": [{\"path\": \"g/c.pce\", \"file\": \"c.pce\", "
                     "\"reason\": \"cannot be read or is empty\"}]}\n");
    EXPECT_EQ(r.err, warnings);
    EXPECT_EQ(bytes("out.pce"), builtImage(dir / "g", dir / "none", false))
        << "replaces the earlier output";

    // The menu file is looked up in the working directory.
    const Bytes menu = plainImage(0x2000);
    // From here on the working directory holds a menu file, so the runs that expect the built-in
    // menu have to come before this line.
    put("PCEMENU.BIN", menu);
    r = run({"multirom", "g", "out.pce", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The path is compared in canonical form, so the check also holds when the test's folder is
    // reached through a symbolic link.
    EXPECT_NE(r.out.find("menu: " + fs::canonical(dir).string() + "/PCEMENU.BIN)\n"),
              std::string::npos)
        << r.out;
    const Bytes out = bytes("out.pce");
    EXPECT_EQ(out, builtImage(dir / "g", dir, true));
    // Only the first 0x1800 of the menu's 0x2000 bytes are compared with the file itself; the
    // check above covers the whole image.
    EXPECT_TRUE(std::equal(menu.begin(), menu.begin() + 0x1800, out.begin()));
}

// The folder of the Tools window's test: UPPER.PCE is a game, a backup and a
// file too small or without a reset vector are left out, each saying why, in
// text and in --json.
TEST_F(Cli, MultiRomSaysWhyEachFileIsLeftOut) {
    fs::create_directory(dir / "g");
    put("g/UPPER.PCE", plainImage(0x20000));
    put("g/notes.pce.bak", Bytes(22, 'n'));
    put("g/small.pce", Bytes(100, 0x11));
    // The size is that of a real game, so this file passes the size rule and is refused for its
    // missing reset vector.
    put("g/zeros.pce", Bytes(0x20000, 0));
    Outcome r = run({"multirom", "g", "out.pce"});
    // Files left out are warnings, not failures: the image is built from the one game that remains
    // and the status is 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  1  UPPER                       0x020000  128 KiB\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err,
              "quelpa-cli multirom: warning: 'g/notes.pce.bak' is not a game image: its name does "
              "not end in .pce; left out\n"
              "quelpa-cli multirom: warning: 'g/small.pce' is 100 bytes, less than the 8192 bytes "
              "of a card image's smallest part; left out\n"
              "quelpa-cli multirom: warning: 'g/zeros.pce' is not a card image: no reset vector in "
              "its first 8 KiB; left out\n");
    // The JSON reasons are the same texts as the warnings, without the closing "; left out".
    r = run({"multirom", "g", "out.pce", "--force", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"skipped\": [{\"path\": \"g/notes.pce.bak\", \"file\": "
                         "\"notes.pce.bak\", \"reason\": \"is not a game image: its name does not "
                         "end in .pce\"}, {\"path\": \"g/small.pce\""),
              std::string::npos)
        << r.out;
}

// Every command that writes a file replaces an existing one only with
// --force, and says so in one line; the file stays as it was.
TEST_F(Cli, OutputsAreReplacedOnlyWithForce) {
    fs::create_directory(dir / "g");
    put("g/a.pce", plainImage(0x20000));
    put("in.pce", plainImage(0x20000));
    const std::vector<std::string> commands[] = {
        {"convert", "in.pce", "out.pce"},
        {"multirom", "g", "out.pce"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        // Written anew in each round, because the forced run of the round before has replaced it.
        put("out.pce", Bytes(5, 0x42));
        Outcome r = run(command);
        EXPECT_EQ(r.status, 1);
        // The whole of stderr is compared: this refusal is a single line without the --help hint
        // of a usage error, and its status is 1, not 2.
        EXPECT_EQ(r.err, "quelpa-cli " + command[0] + ": 'out.pce' exists; give --force to replace it\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(bytes("out.pce"), Bytes(5, 0x42));

        std::vector<std::string> forced = command;
        forced.push_back("--force");
        r = run(forced);
        EXPECT_EQ(r.status, 0) << r.err;
        // A lower bound fits both commands: convert writes 0x20000 bytes, while multirom adds the
        // menu's 0x20000 to the game.
        EXPECT_GE(bytes("out.pce").size(), 0x20000u);

        r = run({command[0], "--help"});
        EXPECT_NE(r.out.find("  --force       replace OUT when it exists"), std::string::npos);
    }
    // The learned checksums' export follows the same rule.
    put("rows.tsv", Bytes(5, 0x42));
    Outcome r = run({"learned", "--export", "rows.tsv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quelpa-cli learned: 'rows.tsv' exists; give --force to replace it\n");
    EXPECT_EQ(bytes("rows.tsv"), Bytes(5, 0x42));
    r = run({"learned", "--export", "rows.tsv", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Checks only that the five old bytes are gone; the exported rows themselves are not compared.
    EXPECT_NE(bytes("rows.tsv"), Bytes(5, 0x42));
}

// An image of no known form is not converted: nothing is written, exit 1.
TEST_F(Cli, ConvertOfAnUnknownFormConvertsNothing) {
    // All bytes are zero, so there is no reset vector to tell the form by. The size alone would be
    // acceptable.
    put("noise.pce", Bytes(0x20000, 0));
    Outcome r = run({"convert", "noise.pce", "out.pce", "--mirror"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quelpa-cli convert: Nothing converted: the byte form of 'noise.pce' is "
                     "unknown (no reset vector in its first 8 KiB); no file was written.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(names(), std::vector<std::string>{"noise.pce"});
    EXPECT_EQ(bytes("noise.pce"), Bytes(0x20000, 0));
}

TEST_F(Cli, MultiRomEmptyFolderAndGamesThatDoNotFit) {
    // The folder exists but holds nothing. That is a success with an image of the menu alone,
    // unlike a missing folder, which is an error.
    fs::create_directory(dir / "none");
    fs::create_directory(dir / "many");
    Outcome r = run({"multirom", "none", "menu.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "none -> menu.pce (131072 bytes, PC Engine form, menu: built-in)\n"
                     "no games: the image holds only the menu\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bytes("menu.pce").size(), 0x20000u);

    // 8 MiB hold 64 blocks of 128 KiB. One goes to the menu, so 63 of the 65 games fit: g00 to
    // g62. The two digits keep the order by name equal to the order by number, which makes g63 the
    // first one left out.
    for (int i = 0; i < 65; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "many/g%02d.pce", i);
        put(name, plainImage(0x20000));
    }
    r = run({"multirom", "many", "full.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quelpa-cli multirom: warning: 2 game(s) did not fit into 8 MiB and were "
                     "left out, from 'g63.pce' on\n");
    // Entries are numbered from 1 and files from 0, so the last entry, 63, is G62.
    EXPECT_NE(r.out.find(" 63  G62 "), std::string::npos) << r.out;
    EXPECT_EQ(bytes("full.pce").size(), 0x800000u);
}

// File names that are not UTF-8 and carry escape sequences: JSON stays valid
// UTF-8 with the raw bytes in "_hex", the terminal sees visible escapes, and
// a name cut at 26 bytes is shown without half a character while the table
// keeps the bytes as written.
TEST_F(Cli, OutsideTextsReachJsonAndTerminalsIntact) {
    if (std::getenv("QUELPA_TEST_CLI"))
        GTEST_SKIP() << "names that are not UTF-8 are a Linux matter";
    const std::string hostile = "bad\x1b[31m\xff.pce";
    // One byte for "a" and 13 characters of two bytes make 27 bytes, one more than the table's
    // name field takes. The cut falls inside the last character.
    std::string longName = "a";
    for (int k = 0; k < 13; ++k)
        longName += "\xc3\x84"; // Ä: byte 26 is the first half of the 13th
    longName += ".pce";
    fs::create_directory(dir / "g");
    put("g/" + hostile, plainImage(0x20000));
    put("g/" + longName, plainImage(0x20000));

    Outcome r = run({"identify", "--json", "g/" + hostile});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(quelpa::isValidUtf8(r.out)) << r.out;
    EXPECT_NE(r.out.find("\"file\": \"g/bad\\u001b[31m\xef\xbf\xbd.pce\", \"file_hex\": "
                         "\"672f6261641b5b33316dff2e706365\""),
              std::string::npos)
        << r.out;
    r = run({"identify", "g/" + hostile});
    // A raw escape byte would be carried out by the terminal, so the text output may show it only
    // as the four characters \x1b.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("g/bad\\x1b[31m\\xff.pce\n"), std::string::npos) << r.out;

    r = run({"multirom", "g", "out.pce"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // The shown name keeps the 12 whole characters and drops the half one: 1 + 12 * 2 = 25 bytes.
    std::string shownName = "A";
    for (int k = 0; k < 12; ++k)
        shownName += "\xc3\x84";
    EXPECT_NE(r.out.find("  " + shownName + "  "), std::string::npos) << r.out;
    // The name is put into upper case before it is escaped: the m of the sequence turns into M,
    // while the x of \x1b stays small.
    EXPECT_NE(r.out.find("  BAD\\x1b[31M\\xff "), std::string::npos) << r.out;
    const Bytes image = bytes("out.pce");
    // Entry 1 (names sort without regard to case: "a..." first), name byte 26.
    EXPECT_EQ(image[quelpa::kGameTableOffset + quelpa::kGameNameOffset + 25], 0xC3);
    r = run({"multirom", "--json", "g", "out2.pce"});
    EXPECT_TRUE(quelpa::isValidUtf8(r.out)) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"" + shownName + "\""), std::string::npos) << r.out;
    // For a game "file" is the name without the folder, so the hex starts with 62 ("b") and not
    // with "g/".
    EXPECT_NE(r.out.find("\"file_hex\": \"6261641b5b33316dff2e706365\""), std::string::npos)
        << r.out;
}

// Names of games that are no regular files are never read: each is named in
// a warning and in "unreadable".
TEST_F(Cli, MultiRomWarnsOfGameNamesThatAreNoFiles) {
    if (std::getenv("QUELPA_TEST_CLI"))
        GTEST_SKIP() << "FIFOs and /dev/zero are a Linux matter";
    fs::create_directory(dir / "g");
    put("g/a.pce", plainImage(0x20000));
    // Opening a FIFO for reading blocks until a writer comes. If the command tried to read this
    // one, the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((dir / "g/f.pce").c_str(), 0600), 0);
    fs::create_directory(dir / "g/d.pce");
    // The target does not exist, so the link is listed in the folder but leads nowhere.
    fs::create_symlink(dir / "g/nothing", dir / "g/l.pce");
    // Reading /dev/zero never reaches an end, so a link has to be judged by what it leads to.
    fs::create_symlink("/dev/zero", dir / "g/z.pce");

    const Outcome r = run({"multirom", "--json", "g", "out.pce"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The warnings follow the order of the names, not the order in which the entries were created.
    EXPECT_EQ(r.err, "quelpa-cli multirom: warning: 'g/d.pce' is a folder, not a file; left out\n"
                     "quelpa-cli multirom: warning: 'g/f.pce' is a FIFO, not a regular file; left "
                     "out\n"
                     "quelpa-cli multirom: warning: 'g/l.pce' is a symbolic link that leads to no "
                     "file; left out\n"
                     "quelpa-cli multirom: warning: 'g/z.pce' is a device, not a regular file; "
                     "left out\n");
    EXPECT_NE(r.out.find("\"unreadable\": [\"g/d.pce\", \"g/f.pce\", \"g/l.pce\", \"g/z.pce\"]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"file\": \"a.pce\""), std::string::npos) << r.out;
}

// With --json every command prints one JSON value on stdout, also when it
// fails or is used wrongly: {"error": message} with the exit status it has
// without --json. Device commands look only in a folder of the test's own.
TEST_F(Cli, EveryJsonIsJson) {
    fs::create_directory(dir / "g");
    fs::create_directory(dir / "nodev");
    put("g/a.pce", plainImage(0x20000));
    put("in.pce", plainImage(0x20000));
    put("noise.pce", Bytes(0x20000, 0));
    put("exists.pce", Bytes(1, 0));
    put("not.dat", Bytes(10, 'x'));
    // The folder is empty, so the device commands find nothing, and hardware attached to the
    // machine is not touched.
    const std::string device = "--device=" + (dir / "nodev").string();
    // The --json option is added in the loop. An empty error text means that any message will do,
    // and null on a failing command means that only valid JSON is asked for. Even learned and
    // update, which do not know --json, must report that as JSON.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error; // in "error", or null for a result
    } cases[] = {
        {{"convert", "in.pce", "out.pce"}, 0, nullptr},
        {{"convert", "in.pce", "exists.pce"}, 1, "'exists.pce' exists; give --force to replace it"},
        {{"convert", "noise.pce", "x.pce"}, 1, "Nothing converted"},
        {{"convert", "missing.pce", "x.pce"}, 1, "cannot read 'missing.pce'"},
        {{"convert", "in.pce", "x.pce", "--to", "snes"}, 2, "--to takes pce or tgx, not 'snes'"},
        {{"convert", "in.pce"}, 2, "missing output file"},
        {{"multirom", "g", "m.pce"}, 0, nullptr},
        {{"multirom", "g", "exists.pce"}, 1, "give --force"},
        {{"multirom", "none", "m2.pce"}, 1, "cannot read the game folder 'none'"},
        {{"identify", "in.pce"}, 0, nullptr},
        {{"identify", "missing.pce"}, 1, "missing.pce"},
        {{"dat"}, 0, nullptr},
        {{"dat", "--import", "not.dat"}, 1, ""},
        {{"dat", "--remove", "nothing here"}, 1, ""},
        {{"learned"}, 2, "unknown option '--json'"},
        {{"update", device}, 2, "unknown option '--json'"},
        {{"info", device}, 1, nullptr},
        {{"dump", "d.pce", device}, 1, ""},
        {{"dump", "exists.pce", device}, 1, "give --force"},
        {{"flash", "missing.pce", device}, 1, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        // --json has been added by now, so there are at least two arguments and the index is 1;
        // for a bare "dat" the trace shows "dat --json".
        SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        nlohmann::json j;
        // The parser throws on empty output and on text after the first value, so this also proves
        // that stdout holds exactly one value. A failure here ends the test and skips the
        // remaining cases.
        ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out << r.err;
        if (!c.error) {
            // Only a successful result is barred from having an "error" member; info fails without
            // a device and may have one.
            EXPECT_FALSE(j.is_object() && j.contains("error") && c.status == 0) << r.out;
            continue;
        }
        ASSERT_TRUE(j.is_object() && j.contains("error")) << r.out;
        EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << r.out;
        // Searching for an empty text succeeds in any string, so the cases with "" need this check
        // to prove that there is a message.
        EXPECT_FALSE(j["error"].get<std::string>().empty());
    }
    // Without --json, an error stays on stderr alone.
    const Outcome r = run({"convert", "missing.pce", "x.pce"});
    EXPECT_EQ(r.out, "");
}

// Bidirectional formatting characters reorder a terminal line: they are
// escaped like control characters, and only they are.
TEST(VisibleText, BidiControlsAreEscaped) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\u202eb", "a\\u202eb"},  {"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066\u2069", "\\u2066\\u2069"}, {"\u200e\u200f", "\\u200e\\u200f"},
        {"\u061c", "\\u061c"},
        // Neighbours that are ordinary characters.
        {"\u2029\u202f\u2065\u206a\u200d\u061b", "\u2029\u202f\u2065\u206a\u200d\u061b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quelpa::visibleText(c.text), c.shown) << c.text;
}

TEST_F(Cli, BidiControlsInFileNamesReachTheTerminalEscaped) {
    // U+202E turns the direction of what follows, so a terminal would show this name as
    // "evilecp.png" and hide that it ends in .pce.
    const std::string name = "evil\u202egnp.pce";
    put(name, plainImage(0x20000));
    Outcome r = run({"identify", name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\u202e"), std::string::npos);
    EXPECT_NE(r.out.find("evil\\u202egnp.pce"), std::string::npos) << r.out;
    r = run({"identify", "--json", name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\u202e"), std::string::npos) << "the JSON escape, not the character";
    // The JSON escape has the same spelling as the visible one, but here a parser turns it back
    // into the character, so the name is not lost.
    EXPECT_NE(r.out.find("\"file\": \"evil\\u202egnp.pce\""), std::string::npos) << r.out;
}

TEST_F(Cli, MultiRomUsageAndFailures) {
    fs::create_directory(dir / "g");
    fs::create_directory(dir / "folder");
    put("g/a.pce", plainImage(0x20000));
    put("old.pce", Bytes(100, 0x42));
    // Status 2 marks wrong usage and 1 a command that was understood but failed; both kinds share
    // one table because the other checks are the same.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"multirom"}, 2, "missing game folder and output file"},
        {{"multirom", "g"}, 2, "missing output file"},
        {{"multirom", "g", "out.pce", "more"}, 2, "unexpected argument 'more'"},
        {{"multirom", "g", "out.pce", "--to", "snes"}, 2, "--to takes pce or tgx, not 'snes'"},
        {{"multirom", "g", "out.pce", "--mirror"}, 2, "unknown option '--mirror'"},
        {{"multirom", "missing", "old.pce"}, 1,
         "cannot read the game folder 'missing': No such file or directory"},
        {{"multirom", "old.pce", "out.pce"}, 1,
         "cannot read the game folder 'old.pce': not a folder"},
        {{"multirom", "g", "nowhere/out.pce"}, 1,
         "cannot write 'nowhere/out.pce': the folder nowhere does not exist"},
        {{"multirom", "g", "folder"}, 1, "cannot write 'folder': is a directory"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // The message has to follow the command's prefix directly, which is stricter than finding
        // it somewhere in stderr.
        EXPECT_NE(r.err.find("quelpa-cli multirom: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // The disk fills up while the image is written: the earlier file survives.
    const Outcome r = run({"multirom", "g", "old.pce", "--force"}, "trap '' XFSZ; ulimit -f 64; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'old.pce'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bytes("old.pce"), Bytes(100, 0x42));
    // out.pce is missing from the list, so none of the failing cases has created it, and no
    // temporary file is left either.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "g", "old.pce"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}
