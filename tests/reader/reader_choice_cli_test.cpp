// quelpa-cli with more than one reader, and with one it may not open.
//
// Two emulated readers are mounted: without --device no device command
// guesses between them; it lists both and sends neither a command. With
// one named, every command names the reader it used. A reader whose files
// this user may not open (the emulator refuses them with EACCES, so this
// also holds for root) is named with its mount and the missing permission.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "../flash/emu_mount.h"

namespace {

using flashtest::EmuMount;
using quelpa::testing::read_text;

struct Ran {
    int status = -1;
    std::string output;
};

Ran run(const std::vector<std::string>& args, const std::string& out_path,
        const std::string& device = {}) {
    const pid_t pid = quelpa::testing::spawn(args, out_path, device);
    int status = 0;
    for (int i = 0; i < 60 * 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return {-1, read_text(out_path)};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out_path)};
}

std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SeveralReaders, NoDeviceCommandGuessesAndNeitherReaderGetsACommand) {
    // Without --device every reader of the system is looked at; with two of
    // our own among them the commands always refuse, so no other reader can
    // get a command either.
    unsetenv("QUELPA_DEVICE");
    EmuMount a("quelpa-readers-a-"), b("quelpa-readers-b-");
    const std::string trace_a = a.base + "/trace.txt", trace_b = b.base + "/trace.txt";
    ASSERT_EQ(a.start({"--card=flash-v3", "--label=PCE_A", "--trace=" + trace_a}), "");
    ASSERT_EQ(b.start({"--card=flash-v3", "--label=PCE_B", "--trace=" + trace_b}), "");
    const std::string image = a.base + "/image.pce";
    std::ofstream(image, std::ios::binary) << std::string(131072, '\x3C');
    const std::string cli = QUELPA_CLI;
    const std::vector<std::vector<std::string>> commands = {{cli, "info"},
                                                            {cli, "dump", a.base + "/dump.pce"},
                                                            {cli, "flash", image},
                                                            {cli, "update", "--yes"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[1]);
        const Ran r = run(command, a.base + "/out.txt");
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(has(r.output, "reader/writers are attached; nothing was sent to any of them. "
                                  "Choose one with --device MOUNTPOINT:"))
            << r.output;
        EXPECT_TRUE(has(r.output, "  " + real(a.mountpoint) + " (PCE_A)\n")) << r.output;
        EXPECT_TRUE(has(r.output, "  " + real(b.mountpoint) + " (PCE_B)\n")) << r.output;
        EXPECT_FALSE(has(r.output, "FW:")) << r.output;
    }
    EXPECT_EQ(read_text(trace_a), "");
    EXPECT_EQ(read_text(trace_b), "");
}

TEST(SeveralReaders, TheChosenReaderIsNamedInTheOutputAndTheJson) {
    EmuMount a("quelpa-readers-a-");
    ASSERT_EQ(a.start({"--card=flash-v3", "--label=PCE_A"}), "");
    const std::string cli = QUELPA_CLI;
    const std::string mount = real(a.mountpoint);
    const std::string image = a.base + "/image.pce";
    // Bytes a card could hold: one value throughout reads as a floating bus.
    std::string bytes(131072, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(image, std::ios::binary) << bytes;

    const Ran info = run({cli, "info", "--quick"}, a.base + "/out.txt", a.mountpoint);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_TRUE(has(info.output, "Reader/writer: " + mount + " (PCE_A)\n")) << info.output;

    const std::string reader = "\"reader\": {\"mount\": \"" + mount + "\", \"label\": \"PCE_A\"}";
    const Ran info_json =
        run({cli, "info", "--quick", "--json"}, a.base + "/out.txt", a.mountpoint);
    EXPECT_TRUE(has(info_json.output, reader)) << info_json.output;
    const Ran flash = run({cli, "flash", image, "--json"}, a.base + "/out.txt", a.mountpoint);
    EXPECT_EQ(flash.status, 0) << flash.output;
    EXPECT_TRUE(has(flash.output, "Reader/writer: " + mount + " (PCE_A)\n")) << flash.output;
    EXPECT_TRUE(has(flash.output, reader)) << flash.output;
    const Ran dump =
        run({cli, "dump", a.base + "/dump.pce", "--json"}, a.base + "/out.txt", a.mountpoint);
    EXPECT_TRUE(has(dump.output, "Reader/writer: " + mount + " (PCE_A)\n")) << dump.output;
    EXPECT_TRUE(has(dump.output, reader)) << dump.output;
}

TEST(ReaderPermission, AReaderThisUserMayNotOpenIsNamedWithItsMount) {
    EmuMount a("quelpa-readers-denied-");
    ASSERT_EQ(a.start({"--card=flash-v3", "--label=PCE_A", "--access-denied"}), "");
    const std::string cli = QUELPA_CLI;
    const std::string image = a.base + "/image.pce";
    std::ofstream(image, std::ios::binary) << std::string(131072, '\x3C');
    for (const auto& command :
         std::vector<std::vector<std::string>>{{cli, "info"},
                                               {cli, "flash", image},
                                               {cli, "dump", a.base + "/dump.pce"},
                                               {cli, "update", "--yes"}}) {
        SCOPED_TRACE(command[1]);
        const Ran r = run(command, a.base + "/out.txt", a.mountpoint);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(
            has(r.output, "A reader/writer is attached at " + real(a.mountpoint) + " (PCE_A)\n"))
            << r.output;
        EXPECT_TRUE(has(r.output, "This user may not read or write it (permission denied)"))
            << r.output;
        EXPECT_FALSE(has(r.output, "FW:")) << r.output;
        EXPECT_FALSE(has(r.output, "Can not")) << r.output;
    }
}

} // namespace
