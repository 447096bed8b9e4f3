// Hostile files at every entry point that takes a file or folder: quelpa-cli
// convert, identify and multirom as programs, the flash's image file and the
// dump's output path through the operations the window and the CLI share.
// Each case must end (a FIFO never blocks), fail with a message or succeed
// as a harmless input allows, and leave nothing beside the chosen output.

#include "../support/cli_test.h"

#include "card.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/clock.h"
#include "operations/dump.h"
#include "operations/flash.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace fs = std::filesystem;
using quelpa::testing::Bytes;
using quelpa::testing::CliTest;

namespace {

enum class Kind { Empty, Header, TooBig, Directory, Fifo, NonAscii, Unreadable };

struct Hostile {
    Kind kind;
    const char* name;
};

const Hostile kHostile[] = {
    {Kind::Empty, "empty.pce"},         {Kind::Header, "header.pce"},
    {Kind::TooBig, "big.pce"},          {Kind::Directory, "folder.pce"},
    {Kind::Fifo, "pipe.pce"},           {Kind::NonAscii, "ゲーム Ünïcode.pce"},
    {Kind::Unreadable, "locked.pce"},
};

// A made-up 256 KiB program in the PC Engine form (reset vector 0xE000).
Bytes game(std::size_t size = 0x40000) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    b[0x1FFE] = 0x00;
    b[0x1FFF] = 0xE0;
    return b;
}

void make(const fs::path& dir, const Hostile& h) {
    const fs::path p = dir / fs::u8path(h.name);
    auto put = [&](const Bytes& data) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    };
    switch (h.kind) {
    case Kind::Empty: put({}); break;
    case Kind::Header: put(Bytes(512, 0x5A)); break;
    case Kind::TooBig: put(Bytes(0x800001, 0x11)); break;
    case Kind::Directory: fs::create_directory(p); break;
    case Kind::Fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); break;
    case Kind::NonAscii: put(game()); break;
    case Kind::Unreadable:
        put(game());
        ::chmod(p.c_str(), 0);
        break;
    }
}

// Root reads mode-000 files: the unreadable case then runs the program
// without the capabilities that override file modes (setpriv), still as root,
// so it reaches the build and the test folder wherever they lie (a checkout
// in a mode-0700 folder too). The empty prefix runs as is.
std::string as_unprivileged(Kind kind) {
    if (kind != Kind::Unreadable || ::geteuid() != 0)
        return "";
    return "setpriv --inh-caps=-dac_override,-dac_read_search "
           "--bounding-set=-dac_override,-dac_read_search ";
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        v.push_back(e.path().lexically_relative(dir).u8string());
    std::sort(v.begin(), v.end());
    return v;
}

struct Expect {
    Kind kind;
    int status; // 0 or 1
};

class BadInput : public CliTest {
  protected:
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (!e.is_symlink())
                ::chmod(e.path().c_str(), 0755);
        CliTest::TearDown();
    }

    // Runs quelpa-cli with a 20 s limit (status 124 when it hit it).
    quelpa::testing::Outcome limited(const std::vector<std::string>& args, Kind kind) {
        std::string cmd = "cd " + quelpa::testing::quote(dir.string()) +
                          " && XDG_DATA_HOME=" + quelpa::testing::quote(dir.string() + "/.data") +
                          " " + as_unprivileged(kind) + "timeout 20 " +
                          quelpa::testing::quote(QUELPA_CLI);
        for (const auto& a : args)
            cmd += " " + quelpa::testing::quote(a);
        const fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
        const fs::path err = dir.parent_path() / (dir.filename().string() + ".err");
        cmd += " >" + quelpa::testing::quote(out.string()) + " 2>" +
               quelpa::testing::quote(err.string()) + " </dev/null";
        const int raw = std::system(cmd.c_str());
        quelpa::testing::Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                                   quelpa::testing::slurp(out), quelpa::testing::slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Runs one case: the program ends within 20 s with the status expected;
    // a failure says why on stderr; the folder afterwards holds what it held
    // plus, on success only, `output`.
    void check(const std::vector<std::string>& args, Kind kind, int want,
               const std::string& output, const std::string& label) {
        const std::vector<std::string> before = listing(dir);
        const quelpa::testing::Outcome r = limited(args, kind);
        ASSERT_NE(r.status, 124) << label << ": did not end";
        EXPECT_EQ(r.status, want) << label << "\nstderr: " << r.err;
        std::vector<std::string> expected = before;
        if (r.status == 0 && !output.empty()) {
            expected.push_back(output);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(listing(dir), expected) << label;
        if (r.status != 0) {
            EXPECT_NE(r.err.find(':'), std::string::npos) << label << ": no clear message";
            EXPECT_EQ(r.err.find("Usage"), std::string::npos) << label << ": " << r.err;
        }
    }
};

int outcome(Kind kind, std::initializer_list<Expect> table) {
    for (const Expect& e : table)
        if (e.kind == kind)
            return e.status;
    return 1;
}

TEST_F(BadInput, ConvertAndIdentifyTakeEveryHostileFile) {
    for (const Hostile& h : kHostile) {
        make(dir, h);
        // Convert: only the real game converts; an image larger than 3 MiB
        // is refused with its size.
        check({"convert", h.name, "out.pce", "--to", "tgx"}, h.kind,
              outcome(h.kind, {{Kind::NonAscii, 0}}), "out.pce", std::string("convert ") + h.name);
        fs::remove(dir / "out.pce");
        // Identify reports on anything readable (an unknown card is no
        // failure) and refuses the rest.
        check({"identify", h.name}, h.kind,
              outcome(h.kind, {{Kind::NonAscii, 0}, {Kind::TooBig, 0}}), "",
              std::string("identify ") + h.name);
        fs::remove_all(dir / fs::u8path(h.name));
    }
}

TEST_F(BadInput, MultiromSkipsWhatItCannotReadAndNeverFollowsALoop) {
    fs::create_directory(dir / "games");
    const Bytes g = game(0x20000);
    std::ofstream(dir / "games" / "good.pce", std::ios::binary)
        .write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
    for (const Hostile& h : kHostile)
        if (h.kind != Kind::Unreadable)
            make(dir / "games", h);
    // A symbolic link to itself, a pair pointing at each other, and a link
    // to the folder it sits in.
    fs::create_symlink("self.pce", dir / "games" / "self.pce");
    fs::create_symlink("b.pce", dir / "games" / "a.pce");
    fs::create_symlink("a.pce", dir / "games" / "b.pce");
    fs::create_directory_symlink(".", dir / "games" / "up.pce");

    check({"multirom", "games", "multi.pce"}, Kind::Empty, 0, "multi.pce", "multirom");
    const quelpa::testing::Outcome again = limited({"multirom", "games", "multi2.pce"}, Kind::Empty);
    // The real games are in: the good one and the one with the foreign name;
    // the one above 2.5 MiB is left out with its size, never cut.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("'games/big.pce' is 8388609 bytes, more than the 2621440 bytes "
                             "(2.5 MiB) a game of a multi-game image holds; left out"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(fs::file_size(dir / "multi2.pce"), 2u * 0x20000 + 0x40000);
    fs::remove(dir / "multi.pce");
    fs::remove(dir / "multi2.pce");

    // Each hostile file given as the folder itself.
    for (const Hostile& h : kHostile) {
        if (h.kind == Kind::Directory)
            continue;
        make(dir, h);
        check({"multirom", h.name, "multi.pce"}, h.kind, 1, "multi.pce",
              std::string("multirom ") + h.name);
        fs::remove_all(dir / fs::u8path(h.name));
    }
    // A folder with nothing to join gives the menu alone.
    fs::create_directory(dir / "nothing");
    check({"multirom", "nothing", "multi.pce"}, Kind::Empty, 0, "multi.pce", "multirom nothing");
    fs::remove(dir / "multi.pce");

    // A menu file that is a FIFO or leads to an endless device is never read:
    // the built-in menu is used.
    ASSERT_EQ(::mkfifo((dir / "PCEMENU.BIN").c_str(), 0644), 0);
    quelpa::testing::Outcome menu = limited({"multirom", "nothing", "multi.pce"}, Kind::Fifo);
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_NE(menu.out.find("menu: built-in"), std::string::npos) << menu.out;
    fs::remove(dir / "PCEMENU.BIN");
    fs::create_symlink("/dev/zero", dir / "PCEMENU.BIN");
    menu = limited({"multirom", "nothing", "multi.pce", "--force"}, Kind::Empty);
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_NE(menu.out.find("menu: built-in"), std::string::npos) << menu.out;
}

// Every output path takes the same rule: only a new or a regular file is
// written (a link to one is followed and, with --force, the file replaced,
// the link kept);
// a folder, FIFO, socket, device or a link that leads nowhere is refused and
// left as it is, and so is an output that is one of the inputs.
TEST_F(BadInput, OutputsReplaceOnlyRegularFiles) {
    const Bytes g = game(0x20000);
    fs::create_directory(dir / "games");
    std::ofstream(dir / "games" / "good.pce", std::ios::binary)
        .write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
    std::ofstream(dir / "in.pce", std::ios::binary)
        .write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
    std::ofstream(dir / "real.pce") << "old";
    fs::create_directory(dir / "folder.pce");
    ASSERT_EQ(::mkfifo((dir / "pipe.pce").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (dir / "sock.pce").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device: a node of its own where root may make one, else a link to
    // /dev/null, which others cannot replace even if the rule broke.
    const bool device = ::geteuid() == 0
                            ? ::mknod((dir / "null.pce").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                            : (fs::create_symlink("/dev/null", dir / "null.pce"), true);
    fs::create_symlink("missing.pce", dir / "nowhere.pce");
    fs::create_symlink("real.pce", dir / "link.pce");
    fs::create_symlink("in.pce", dir / "in-link.pce");
    fs::create_symlink("games/good.pce", dir / "game-link.pce");

    const struct {
        const char* output;
        const char* says; // empty: written
    } outputs[] = {
        {"folder.pce", "is a directory"},
        {"pipe.pce", "is a FIFO, not a regular file"},
        {"sock.pce", "is a socket, not a regular file"},
        {"null.pce", "is a device, not a regular file"},
        {"nowhere.pce", "is a symbolic link that leads to no file"},
        {"link.pce", ""},
    };
    for (const auto& o : outputs) {
        if (!device && std::string(o.output) == "null.pce")
            continue;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"convert", "in.pce", o.output, "--force"},
              std::vector<std::string>{"multirom", "games", o.output, "--force"}}) {
            const std::string label = args[0] + " into " + o.output;
            const quelpa::testing::Outcome r = limited(args, Kind::Empty);
            EXPECT_EQ(r.status, *o.says ? 1 : 0) << label << "\n" << r.err;
            EXPECT_NE(r.err.find(o.says), std::string::npos) << label << "\n" << r.err;
        }
        // The dump checks its path before it reads the card.
        quelpa::ManualClock clock;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(game(), quelpa::emu::HuCardLayout::Linear), clock);
        struct Quiet : quelpa::Reporter {
            std::string text;
            void show(const char* s, const std::string& t) override { text += s + t + "\n"; }
            void show_raw(const std::string& t) override { text += t + "\n"; }
            void progress(int, int) override {}
            bool cancelled() override { return false; }
        } r;
        EXPECT_EQ(quelpa::dump_card((dir / o.output).string(), r).ok, !*o.says) << r.text;
        EXPECT_NE(r.text.find(o.says), std::string::npos) << r.text;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_directory(dir / "folder.pce"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.pce"));
    EXPECT_TRUE(fs::is_socket(dir / "sock.pce"));
    EXPECT_TRUE(!device || fs::is_character_file(dir / "null.pce"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "missing.pce")));
    // The link was followed: it still leads to real.pce, which holds the
    // last image written (the dump of a card not in the table, cut to its
    // 256 KiB by its repeats).
    EXPECT_TRUE(fs::is_symlink(dir / "link.pce"));
    EXPECT_EQ(fs::file_size(dir / "real.pce"), 0x40000u);

    // An output that is an input, by name or through a link.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", "in.pce", "in-link.pce", "--force"},
          std::vector<std::string>{"multirom", "games", "game-link.pce", "--force"},
          std::vector<std::string>{"multirom", "games", "games/good.pce", "--force"}}) {
        const quelpa::testing::Outcome r = limited(args, Kind::Empty);
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_TRUE(r.err.find("same file") != std::string::npos ||
                    r.err.find("is also an input") != std::string::npos)
            << r.err;
    }
    EXPECT_EQ(quelpa::testing::slurp(dir / "games" / "good.pce"),
              std::string(g.begin(), g.end()));
    EXPECT_EQ(quelpa::testing::slurp(dir / "in.pce"), std::string(g.begin(), g.end()));
}

// The flash reads its image file itself; the window and quelpa-cli hand it
// the path as chosen.
TEST_F(BadInput, FlashTakesEveryHostileImageFile) {
    for (const Hostile& h : kHostile) {
        if (h.kind == Kind::Unreadable && ::geteuid() == 0)
            continue; // the CLI cases run as nobody; the operation runs in-process as root
        make(dir, h);
        quelpa::ManualClock clock;
        quelpa::emu::FlashCardConfig config;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::FlashCard>(config, clock, Bytes{}), clock);
        struct Quiet : quelpa::Reporter {
            std::string text;
            void show(const char* s, const std::string& t) override { text += s + t + "\n"; }
            void show_raw(const std::string& t) override { text += t + "\n"; }
            void progress(int, int) override {}
            bool cancelled() override { return false; }
        } r;
        const std::vector<std::string> before = listing(dir);
        const quelpa::FlashOutcome o =
            quelpa::flash_cartridge({(dir / fs::u8path(h.name)).string(), ""}, r, clock);
        // The real game is flashed; the rest, a file of only a header and
        // one above 8 MiB too, are refused before the card is touched.
        EXPECT_EQ(o.ok, h.kind == Kind::NonAscii) << h.name << "\n" << r.text;
        if (h.kind == Kind::TooBig) {
            EXPECT_NE(r.text.find("is 8388609 bytes, more than the 8388608 bytes (8 MiB)"),
                      std::string::npos)
                << r.text;
        }
        if (!o.ok) {
            EXPECT_FALSE(r.text.empty()) << h.name;
        }
        EXPECT_EQ(listing(dir), before) << h.name;
        fs::remove_all(dir / fs::u8path(h.name));
    }
}

// The dump's output path: a folder or a FIFO in its place is refused and
// left as it was; a foreign name is written.
TEST_F(BadInput, DumpWritesOnlyTheChosenOutput) {
    const Hostile outputs[] = {{Kind::Directory, "folder.pce"},
                               {Kind::Fifo, "pipe.pce"},
                               {Kind::NonAscii, "ゲーム Ünïcode.pce"}};
    for (const Hostile& h : outputs) {
        if (h.kind != Kind::NonAscii)
            make(dir, h);
        quelpa::ManualClock clock;
        quelpa::emu::InstalledEmulator emu(
            std::make_unique<quelpa::emu::HuCard>(game(), quelpa::emu::HuCardLayout::Linear),
            clock);
        struct Quiet : quelpa::Reporter {
            std::string text;
            void show(const char* s, const std::string& t) override { text += s + t + "\n"; }
            void show_raw(const std::string& t) override { text += t + "\n"; }
            void progress(int, int) override {}
            bool cancelled() override { return false; }
        } r;
        const std::vector<std::string> before = listing(dir);
        const fs::path out = dir / fs::u8path(h.name);
        const quelpa::DumpResult d = quelpa::dump_card(out.string(), r);
        EXPECT_EQ(d.ok, h.kind == Kind::NonAscii) << h.name << "\n" << r.text;
        std::vector<std::string> expected = before;
        if (h.kind == Kind::Fifo) {
            EXPECT_TRUE(fs::is_fifo(out));
        } else if (h.kind == Kind::NonAscii) {
            expected.push_back(h.name);
            std::sort(expected.begin(), expected.end());
            EXPECT_TRUE(fs::is_regular_file(out));
        } else {
            EXPECT_TRUE(fs::is_directory(out));
        }
        EXPECT_EQ(listing(dir), expected) << h.name;
        fs::remove_all(out);
    }
}

} // namespace
