// quelpa-cli and the window's tests next to readers they must leave alone.
//
// One program per reader/writer: while this test holds a mounted reader,
// every command that talks to it (info, dump, flash, update) fails at once,
// naming the holder, and sends it nothing; with --wait it waits and then
// runs. The guard: a decoy reader is mounted where discovery would find it
// first, outside any test's control; the command-line flows and the window's
// tests that press device buttons run, and the decoy must receive no command.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "../flash/emu_mount.h"
#include "device/platform/file_lock.h"
#include "device/platform/platform.h"
#include "device/reader_lock.h"

namespace {

using flashtest::EmuMount;
using quelpa::ReaderLock;
using quelpa::testing::read_text;

struct Ran {
    int status = -1;
    std::string output;
};

// Runs `args` (program first) with stdout and stderr together; QUELPA_DEVICE
// names `device` when set. A run over `limit_s` seconds is killed.
Ran run(const std::vector<std::string>& args, const std::string& out_path,
        const std::string& device = {}, int limit_s = 120) {
    const pid_t pid = quelpa::testing::spawn(args, out_path, device);
    int status = 0;
    for (int i = 0; i < limit_s * 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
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

std::string write_image(const EmuMount& m) {
    const std::string path = m.base + "/image.pce";
    std::ofstream(path, std::ios::binary) << std::string(131072, '\x3C');
    return path;
}

// The commands that talk to the reader, as a user types them.
std::vector<std::vector<std::string>> device_commands(const EmuMount& m) {
    const std::string cli = QUELPA_CLI;
    return {{cli, "info"},
            {cli, "dump", m.base + "/dump.pce", "--force"},
            {cli, "flash", write_image(m)},
            {cli, "update", "--yes"}};
}

std::string holder_text() {
    return quelpa::platform::program_name() + " (process " +
           std::to_string(quelpa::platform::process_id()) + ")";
}

TEST(SecondUser, EveryCommandFailsAtOnceNamingTheHolderAndSendsNothing) {
    EmuMount m;
    const std::string trace = m.base + "/trace.txt";
    ASSERT_EQ(m.start({"--card=flash-v3", "--trace=" + trace}), "");
    const ReaderLock held = ReaderLock::take(real(m.mountpoint));
    ASSERT_TRUE(held.held());
    for (const auto& command : device_commands(m)) {
        SCOPED_TRACE(command[1]);
        const Ran r = run(command, m.base + "/out.txt", m.mountpoint, 20);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("The reader/writer is in use by another program: " +
                                holder_text()),
                  std::string::npos)
            << r.output;
    }
    EXPECT_EQ(read_text(trace), "");
}

TEST(SecondUser, WaitWaitsForTheHolderThenRuns) {
    EmuMount m;
    ASSERT_EQ(m.start({"--card=flash-v3"}), "");
    auto held = std::make_unique<ReaderLock>(ReaderLock::take(real(m.mountpoint)));
    ASSERT_TRUE(held->held());
    const std::string out = m.base + "/out.txt";
    const pid_t pid = quelpa::testing::spawn({QUELPA_CLI, "--wait", "info"}, out, m.mountpoint);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended while the reader was held";
    held.reset();
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(out);
    EXPECT_NE(read_text(out).find("Waiting for the reader/writer, in use by another program: " +
                                  holder_text()),
              std::string::npos)
        << read_text(out);
    EXPECT_NE(read_text(out).find("Flash type: V3"), std::string::npos) << read_text(out);
}

TEST(SecondUser, AFlashStoppedWhileWaitingSaysNothingWasSent) {
    EmuMount m;
    const std::string trace = m.base + "/trace.txt";
    ASSERT_EQ(m.start({"--card=flash-v3", "--trace=" + trace}), "");
    const ReaderLock held = ReaderLock::take(real(m.mountpoint));
    ASSERT_TRUE(held.held());
    const std::string out = m.base + "/out.txt";
    const pid_t pid =
        quelpa::testing::spawn({QUELPA_CLI, "--wait", "flash", write_image(m)}, out, m.mountpoint);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string said = read_text(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("stopped on request while waiting for the reader/writer; nothing was sent "
                        "to it, the card is as it was"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("not completely written"), std::string::npos) << said;
    EXPECT_EQ(read_text(trace), "");
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

TEST(Guard, ADecoyReaderOutsideTheTestsGetsNoCommand) {
    // '!' sorts before the letters: discovery that is not kept to a test's
    // own reader finds the decoy first.
    EmuMount decoy("!quelpa-decoy-");
    const std::string decoy_trace = decoy.base + "/trace.txt";
    ASSERT_EQ(decoy.start({"--card=flash-v3", "--label=PCE_DECOY", "--trace=" + decoy_trace}), "");
    bool listed = false; // discovery would find it (listing sends nothing)
    for (const auto& v : quelpa::platform::native().list_volumes())
        listed = listed || (v.root == real(decoy.mountpoint) && v.removable && v.label == "PCE_DECOY");
    ASSERT_TRUE(listed);
    EmuMount own;
    // A card with a program on it: an erased one is no card to dump.
    ASSERT_EQ(own.start({"--card=flash-v3", "--demo-image", "--restart-ms=500"}), "");

    for (const auto& command : device_commands(own)) {
        SCOPED_TRACE(command[1]);
        EXPECT_EQ(run(command, own.base + "/out.txt", own.mountpoint).status, 0)
            << read_text(own.base + "/out.txt");
        std::vector<std::string> with_option = {command[0], "--device", own.mountpoint};
        with_option.insert(with_option.end(), command.begin() + 1, command.end());
        if (command[1] != "update") { // the firmware is current after the first
            EXPECT_EQ(run(with_option, own.base + "/out.txt").status, 0)
                << read_text(own.base + "/out.txt");
        }
    }
    for (const std::string& program : split(QUELPA_WINDOW_TESTS)) {
        SCOPED_TRACE(program);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const Ran r = run({program}, own.base + "/window.txt", {}, 200);
        EXPECT_EQ(r.status, 0) << r.output;
    }
    EXPECT_TRUE(decoy.mounted());
    // A program outside this test that searches every reader (another
    // checkout's older tests, say) would show up here too.
    EXPECT_EQ(read_text(decoy_trace), "") << "the decoy received commands";
}

} // namespace
