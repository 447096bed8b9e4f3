// quelpa-emu mounted over FUSE, found and driven through the program's own
// Linux platform layer. These tests need /dev/fuse and fusermount3; when the
// file system cannot be mounted they fail and say why.

#include "../support/fuse_process.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "commands.h"
#include "device/cipher.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/flash_write.h"
#include "device/platform/mountinfo.h"
#include "device/platform/platform.h"

using namespace quelpa;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::Commands;

namespace {

constexpr std::array<std::uint8_t, 8> kKey = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
// The same bytes as kKey in hex, for the command line. The two have to be changed together, or the
// written data would not read back.
constexpr const char* kKeyText = "A1B2C3D4E5F60718";

using quelpa::testing::mounted_at;
using quelpa::testing::read_text;

// One quelpa-emu process with its own temporary folder.
class Emulator {
public:
    Emulator() {
        // mkdtemp replaces the Xs in place, so it needs a writable string. If it fails, the paths
        // stay empty.
        std::string templ = ::testing::TempDir() + "quelpa-emu-XXXXXX";
        if (!mkdtemp(templ.data()))
            return;
        base_ = templ;
        // The trace and stderr files lie beside the mount point, not in it, so they stay readable
        // while the file system is mounted.
        mountpoint = base_ + "/mnt";
        trace = base_ + "/trace.txt";
        mkdir(mountpoint.c_str(), 0755);
    }
    ~Emulator() {
        // The process has to go first: a folder cannot be removed while it is a mount point, and
        // the base folder must be empty before its own turn.
        stop(SIGTERM);
        std::remove(trace.c_str());
        std::remove((base_ + "/stderr.txt").c_str());
        rmdir(mountpoint.c_str());
        rmdir(base_.c_str());
    }

    // Starts quelpa-emu and waits for the mount. Empty on success, else why not.
    std::string start(std::vector<std::string> options) {
        pid_ = launch(options);
        // 100 rounds of 50 ms give the 5 seconds named in the message. The mount table is asked
        // first, so a quick mount returns without sleeping.
        for (int i = 0; i < 100; ++i) {
            if (mounted_at(mountpoint))
                return {};
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // waitpid has collected the process, so its number may be used again by another
                // one; clearing it keeps stop() from signalling a stranger.
                pid_ = -1;
                return "quelpa-emu ended before mounting: " + stderr_text();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "quelpa-emu did not mount within 5 s (is /dev/fuse usable and fuse3 installed?): " +
               stderr_text();
    }

    // Runs quelpa-emu to its end (for runs that must not mount); its exit status.
    int run(std::vector<std::string> options) {
        // The process number stays local, so a process begun by start() is not affected. The wait
        // has no time limit.
        const pid_t pid = launch(options);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Signals quelpa-emu and waits for it; its exit status (-1: not running
    // or killed).
    int stop(int signal) {
        // This also makes a second stop harmless, such as the one in the destructor after a test
        // has stopped the process itself. kill() with -1 would signal every process it may reach.
        if (pid_ <= 0)
            return -1;
        kill(pid_, signal);
        int status = 0;
        // Waits up to 5 seconds for an orderly end, as the exit status is only useful if the
        // process ends by itself.
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Returns 0 only if the process is still running. If the loop has already collected it,
        // the call fails instead and the status from the loop stands.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status = -1;
        }
        pid_ = -1;
        // A killed process cannot unmount itself, and -z detaches the mount even while files in it
        // are open.
        if (mounted_at(mountpoint)) // never leave a dead mount behind
            if (std::system(("fusermount3 -u -z '" + mountpoint + "' 2>/dev/null").c_str()) != 0)
                ADD_FAILURE() << "could not unmount " << mountpoint;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string stderr_text() const { return read_text(base_ + "/stderr.txt"); }
    std::string file(const char* name) const { return mountpoint + "/" + name; }

    std::string mountpoint;
    std::string trace;

private:
    pid_t launch(const std::vector<std::string>& options) {
        // The mount point comes before the options, as in the usage text.
        std::vector<std::string> args = {QUELPA_EMU_PATH, mountpoint};
        args.insert(args.end(), options.begin(), options.end());
        const std::string err = base_ + "/stderr.txt";
        // Should the test die, quelpa-emu unmounts and ends with it.
        return quelpa::testing::spawn(args, err);
    }

    std::string base_;
    // -1 stands for no process; start() sets it, and collecting the process clears it.
    pid_t pid_ = -1;
};

// Sends a command file and reads a device file through the native platform.
struct Link {
    explicit Link(const Emulator& e) : emulator(e) {}

    platform::WriteResult send(const Commands& c) {
        return platform::native().write_file(emulator.file("CMD.CMD"), c.bytes.data(), c.bytes.size());
    }
    Bytes read(const char* name, std::size_t length, std::uint64_t offset) {
        // The file is opened anew for each read, so every call also shows whether it can be opened
        // at that moment. A failed open and a failed read both give an empty result.
        auto f = platform::native().open_uncached(emulator.file(name));
        if (!f)
            return {};
        Bytes b(length);
        const long n = f->read_at(b.data(), length, offset);
        b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return b;
    }
    const Emulator& emulator;
};

// The real Linux platform, with its volume list narrowed to one folder: on
// a shared machine other mounts of quelpa-emu may exist, and discovery must
// find this test's own.
class NativeUnder : public platform::Platform {
public:
    explicit NativeUnder(std::string folder) : folder_(std::move(folder)) {}
    std::vector<platform::Volume> list_volumes() override {
        std::vector<platform::Volume> mine;
        // Keeps the volumes whose root starts with the folder; finding the text at position 0 is a
        // prefix test.
        for (const auto& v : platform::native().list_volumes())
            if (v.root.rfind(folder_, 0) == 0)
                mine.push_back(v);
        return mine;
    }
    std::string join(const std::string& root, const std::string& name) override {
        return platform::native().join(root, name);
    }
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        return platform::native().open_uncached(path);
    }
    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override {
        return platform::native().write_file(path, data, length);
    }

private:
    std::string folder_;
};

} // namespace

TEST(QuelpaEmu, MountsAsARemovableVolumeWithItsLabel) {
    Emulator emu;
    const std::string error = emu.start({"--label=PCE_E2E", "--key", kKeyText});
    ASSERT_TRUE(error.empty()) << error;
    bool found = false;
    for (const auto& v : platform::native().list_volumes()) {
        if (v.root == emu.mountpoint) {
            found = true;
            EXPECT_TRUE(v.removable);
            EXPECT_EQ(v.label, "PCE_E2E");
        }
    }
    EXPECT_TRUE(found) << "the mount is not among the platform's volumes";
    Link link(emu);
    const Bytes identity = link.read("VARNOKIO.DMP", 1024, 0x8000);
    ASSERT_EQ(identity.size(), 1024u);
    // The text is read up to its first zero byte, so the size is asserted before the pointer is
    // used.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(identity.data())), "PCE_PCB02_FW301");
}

TEST(QuelpaEmu, FilesOpenWithODirect) {
    Emulator emu;
    const std::string error = emu.start({"--card=hucard", "--demo-image"});
    ASSERT_TRUE(error.empty()) << error;
    for (const char* name : {"DUMP.ROM", "VARNOKIO.DMP"}) {
        const int fd = open(emu.file(name).c_str(), O_RDONLY | O_DIRECT);
        ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
        // O_DIRECT asks for an aligned buffer, length and offset; 4096-byte alignment and a 32 KiB
        // read at 0 meet the usual block sizes.
        void* buffer = nullptr;
        ASSERT_EQ(posix_memalign(&buffer, 4096, 32768), 0);
        EXPECT_EQ(pread(fd, buffer, 32768, 0), 32768) << name;
        if (std::strcmp(name, "DUMP.ROM") == 0) {
            EXPECT_EQ(static_cast<std::uint8_t*>(buffer)[0], 0x78);
        }
        std::free(buffer);
        close(fd);
    }
    // For the command file only the opening is tried, with the flags for replacing its content;
    // nothing is sent.
    const int fd = open(emu.file("CMD.CMD").c_str(), O_WRONLY | O_TRUNC | O_DIRECT);
    EXPECT_GE(fd, 0) << "CMD.CMD: " << std::strerror(errno);
    if (fd >= 0)
        close(fd);
}

TEST(QuelpaEmu, TheDeviceLinkFindsAndDrivesIt) {
    Emulator emu;
    const std::string error = emu.start({"--label=PCE_E2E", "--card=flash-v3", "--capacity=2M",
                                         "--key", kKeyText, "--trace", emu.trace,
                                         "--sector-erase-ms=0"});
    ASSERT_TRUE(error.empty()) << error;

    // Discovery through the real Linux volume list.
    NativeUnder only_this_test(emu.mountpoint);
    platform::install(&only_this_test);
    // Clears the installed platform even when an ASSERT leaves the test early. It is declared
    // after only_this_test, so it runs before that object goes and no pointer to it is left
    // installed.
    struct Uninstall {
        ~Uninstall() { platform::install(nullptr); }
    } uninstall;
    ASSERT_TRUE(find_device("PCE")) << "the mount was not found by find_device";
    EXPECT_EQ(device_root(), emu.mountpoint);
    EXPECT_STREQ(device_identity(), "PCE_PCB02_FW301");

    // The probe's steps: a V3 chip answers at address set B.
    EXPECT_TRUE(card_start().complete(512));
    for (std::uint8_t v : kRegisterUnlock)
        bus_write(kRegisterUnlockAddress, v);
    bus_write(kRegisterMode, kModeFlashWork);
    bus_write(kRegisterWindow, 0);
    // This is the identify sequence of address set B, sent through the program's own batch call:
    // four writes, four blocks, 2048 bytes.
    const std::uint32_t addresses[] = {0x000, 0xAAA, 0x555, 0xAAA};
    const std::uint8_t values[] = {0xF0, 0xAA, 0x55, 0x90};
    EXPECT_TRUE(bus_write_batch(addresses, values, 4).complete(4 * 512));
    Bytes ids(1024);
    ASSERT_EQ(read_dump(ids.data(), 1024, 0), 1024u);
    EXPECT_EQ(ids[0], 0xC2);
    // The ID repeats after 64 bytes, the sign by which the emulator's probe test also tells an ID
    // from card data.
    EXPECT_TRUE(std::equal(ids.begin(), ids.begin() + 4, ids.begin() + 64));
    // Without this reset the next read would show the ID again and not the blank card.
    bus_write(0, 0xF0);
    Bytes head(1024);
    EXPECT_EQ(read_dump(head.data(), 1024, 0), 1024u);
    EXPECT_EQ(head, Bytes(1024, 0xFF));

    // The key from the info reply, then one 8 KiB piece with the real
    // writer; it reads back plain.
    card_start();
    Bytes reply(2048);
    ASSERT_EQ(request_info(reply.data()), 2048u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), Bytes(kKey.begin(), kKey.end()));
    // The writer is given the key that came from the device, so the read-back below also proves
    // that the reply carried the right one.
    cipher_set_key(reply.data());
    const Bytes piece = quelpa::emu::test::pattern(8192, 77);
    // The writer gets a copy, so `piece` is certain to be unchanged when the read-back is compared
    // with it.
    Bytes work = piece;
    EXPECT_TRUE(flash_write_v3(0x2000, work.data(), 8192).complete(17 * 512));
    Bytes back(8192);
    EXPECT_EQ(read_dump(back.data(), 8192, 0x2000), 8192u);
    EXPECT_EQ(back, piece);

    // The trace is read while quelpa-emu is still running, so its lines must reach the file as the
    // commands are carried out.
    const std::string trace = read_text(emu.trace);
    EXPECT_NE(trace.find("BUS_WRITE 0x000AAA 0x90\n"), std::string::npos) << trace;
    // The last of the 17 blocks: 16 * 498 = 7968 bytes come before it, so it starts at 0x2000 +
    // 7968 = 0x3F20 and holds the remaining 224.
    EXPECT_NE(trace.find("WRITE_V3 0x003F20 224\n"), std::string::npos) << trace;
    EXPECT_EQ(emu.stop(SIGINT), 0) << "SIGINT ends quelpa-emu cleanly";
    EXPECT_FALSE(mounted_at(emu.mountpoint));
    // The narrowed platform is still installed here, so another emulator on the machine cannot be
    // found by mistake.
    EXPECT_FALSE(find_device("PCE")) << "nothing left to find after the unmount";
}

TEST(QuelpaEmu, UncachedReadsSeeEveryChange) {
    Emulator emu;
    const std::string error = emu.start({"--card=flash-v1", "--capacity=1M", "--key", kKeyText});
    ASSERT_TRUE(error.empty()) << error;
    Link link(emu);
    // A file opened once and read again after commands changed the card.
    auto dump = platform::native().open_uncached(emu.file("DUMP.ROM"));
    ASSERT_NE(dump, nullptr);
    Bytes before(32768);
    EXPECT_EQ(dump->read_at(before.data(), 32768, 0), 32768);
    EXPECT_EQ(before, Bytes(32768, 0xFF));
    Blowfish cipher;
    cipher.set_key(kKey.data(), kKey.size());
    // The piece goes to address 0, where its first 256 bytes travel enciphered, so the comparison
    // below also covers deciphering behind the mount.
    const Bytes piece = quelpa::emu::test::pattern(8192, 5);
    EXPECT_TRUE(link.send(Commands().write_v1(cipher, 0, piece)).complete(17 * 512));
    Bytes after(32768);
    EXPECT_EQ(dump->read_at(after.data(), 32768, 0), 32768);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 8192), piece);
}

TEST(QuelpaEmu, FaultsShowThroughTheFileSystem) {
    Emulator emu;
    const std::string error = emu.start({"--cmd-create-fails"});
    ASSERT_TRUE(error.empty()) << error;
    Link link(emu);
    // `created` separates a command file that could not be opened from one that was opened but not
    // fully written.
    EXPECT_FALSE(link.send(Commands().card_start()).created);
    EXPECT_EQ(emu.stop(SIGTERM), 0);

    Emulator unplugging;
    const std::string error2 = unplugging.start({"--unplug-after-commands=1"});
    ASSERT_TRUE(error2.empty()) << error2;
    Link link2(unplugging);
    // Reading does not count towards the limit; only the command that follows uses it up, and that
    // command still completes.
    EXPECT_EQ(link2.read("DUMP.ROM", 512, 0).size(), 512u);
    EXPECT_TRUE(link2.send(Commands().card_start()).complete(512));
    EXPECT_EQ(platform::native().open_uncached(unplugging.file("DUMP.ROM")), nullptr)
        << "the files vanish once the device is unplugged";
}

TEST(QuelpaEmu, RefusesANonEmptyFolderAndBadUsage) {
    Emulator emu;
    const std::string stray = emu.mountpoint + "/stray.txt";
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // quelpa-emu looks at the folder.
    std::ofstream(stray) << "x";
    EXPECT_EQ(emu.run({}), 1);
    EXPECT_NE(emu.stderr_text().find("not empty"), std::string::npos) << emu.stderr_text();
    EXPECT_FALSE(mounted_at(emu.mountpoint));
    // With the folder empty again, the next failure can only come from the option. The destructor
    // also needs it empty to remove it.
    std::remove(stray.c_str());
    // The exit status tells the cases apart: 1 for a mount that is refused, 2 for bad usage, 0 for
    // help.
    EXPECT_EQ(emu.run({"--card=floppy"}), 2);
    EXPECT_EQ(emu.run({"--help"}), 0);
    EXPECT_NE(emu.stderr_text().find("Usage: quelpa-emu MOUNTPOINT"), std::string::npos);
}

// For wine, which reads the label of a drive that is a plain folder from a
// file at its root.
TEST(QuelpaEmu, ServesTheLabelForWineOnlyWhenAskedAndReadOnly) {
    Emulator plain;
    ASSERT_TRUE(plain.start({"--label=PCE_E2E"}).empty());
    struct stat st;
    // Without the option the file must not exist at all, so a label alone does not add it.
    EXPECT_NE(stat(plain.file(".windows-label").c_str(), &st), 0);

    Emulator emu;
    ASSERT_TRUE(emu.start({"--label=PCE_E2E", "--windows-label"}).empty());
    std::ifstream in(emu.file(".windows-label"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "PCE_E2E\n");
    // Both ways of opening for writing must fail, as a read-write open could slip past a check for
    // write-only.
    EXPECT_LT(open(emu.file(".windows-label").c_str(), O_WRONLY), 0);
    EXPECT_LT(open(emu.file(".windows-label").c_str(), O_RDWR), 0);
}

// The test's hand through the control file: a card out, the next ones in,
// each saved as it comes out.
TEST(QuelpaEmu, TheControlFileChangesCards) {
    Emulator emu;
    // These paths only extend the name of the mount point, so they lie beside it in the emulator's
    // temporary folder and outside the mounted file system.
    const std::string dir = emu.mountpoint + "-cards", control = emu.mountpoint + "-control";
    mkdir(dir.c_str(), 0755);
    const std::string used = emu.mountpoint + "-used.pce";
    // The image fills half of the 128 KiB card, so the saved cards can be told from the input file
    // by their size.
    const Bytes image = quelpa::emu::test::pattern(0x10000, 6);
    std::ofstream(used, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    std::ofstream(control).close();
    const std::string error = emu.start({"--card=flash-v3", "--capacity=128K", "--image=" + used,
                                         "--next-card=used:" + used, "--next-card=faulty:0",
                                         "--control=" + control, "--removed-cards=" + dir});
    ASSERT_TRUE(error.empty()) << error;
    Link link(emu);
    // Each call appends a line and closes the file, so the line is on disk when the call returns.
    // The reads follow without a pause, so the change has to be in effect for the very next read.
    const auto say = [&](const char* line) {
        std::ofstream(control, std::ios::app) << line << "\n";
    };

    EXPECT_EQ(link.read("DUMP.ROM", 512, 0), Bytes(image.begin(), image.begin() + 512));
    say("out");
    EXPECT_EQ(link.read("DUMP.ROM", 512, 0), Bytes(512, 0xFF)); // as --card=none
    say("in");
    EXPECT_EQ(link.read("DUMP.ROM", 512, 0), Bytes(image.begin(), image.begin() + 512));
    say("in"); // the faulty blank card replaces it
    EXPECT_EQ(link.read("DUMP.ROM", 512, 0), Bytes(512, 0xFF));
    // Stopping takes out the third card, so all three files can be checked afterwards: the first
    // was saved by "out", the second when the faulty card replaced it.
    emu.stop(SIGTERM);
    for (int k = 1; k <= 3; ++k) {
        std::ifstream in(dir + "/card-" + std::to_string(k) + ".bin", std::ios::binary);
        const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A saved card has its full capacity of 0x20000 bytes, not the 0x10000 of the image it
        // came from.
        ASSERT_EQ(saved.size(), 0x20000u) << k;
        // Cards 1 and 2 both came from the image; card 3 was the blank one.
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 512),
                  k < 3 ? Bytes(image.begin(), image.begin() + 512) : Bytes(512, 0xFF))
            << k;
    }
    // The emulator's destructor removes only its own files, and its base folder cannot go while
    // these are still in it.
    std::remove(used.c_str());
    std::remove(control.c_str());
    for (int k = 1; k <= 3; ++k)
        std::remove((dir + "/card-" + std::to_string(k) + ".bin").c_str());
    rmdir(dir.c_str());
}
