// The whole update over FUSE: quelpa-emu with a real (short) restart gap,
// driven by quelpa-cli update through the Linux platform layer, then a
// second run that finds the device current: a success (exit status 0).

#include "../support/fuse_process.h"
#include <gtest/gtest.h>


#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "device/platform/mountinfo.h"

namespace {

using quelpa::testing::mounted_at;
using quelpa::testing::read_text;
using quelpa::testing::spawn;


// Gives each test a temporary folder with a mount point inside it. Tests that need a device start
// the emulator there, and the CLI runs as a separate process pointed at the same mount, so the two
// meet only through the file system.
class FuseUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ = ::testing::TempDir() + "quelpa-fw-XXXXXX";
        // mkdtemp() replaces the X's in place, so the real name can be copied to base_ only after
        // the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        base_ = templ;
        mountpoint_ = base_ + "/mnt";
        mkdir(mountpoint_.c_str(), 0755);
    }
    // The order matters: end the emulator, detach a mount it left behind, then delete. rmdir()
    // removes only empty folders, so the mount point can't go while something is still mounted on
    // it.
    void TearDown() override {
        if (emu_ > 0) {
            kill(emu_, SIGTERM);
            int status = 0;
            // waitpid() returns 0 while the child runs, which gives it up to 5 s (100 times 50 ms)
            // to exit after SIGTERM. Once the child has been reaped, the second call returns -1
            // instead of 0, so SIGKILL is not sent to a process id that is no longer ours.
            for (int i = 0; i < 100 && waitpid(emu_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(emu_, &status, WNOHANG) == 0) {
                kill(emu_, SIGKILL);
                waitpid(emu_, &status, 0);
            }
        }
        if (mounted_at(mountpoint_))
            if (std::system(("fusermount3 -u -z '" + mountpoint_ + "' 2>/dev/null").c_str()) != 0)
                ADD_FAILURE() << "could not unmount " << mountpoint_;
        for (const char* f : {"/emu.txt", "/cli.txt"})
            std::remove((base_ + f).c_str());
        rmdir(mountpoint_.c_str());
        rmdir(base_.c_str());
    }

    // Returns an empty string once the mount is there, else the reason with the emulator's output.
    // The caller asserts on it, since GoogleTest's fatal assertions work only in functions
    // returning void.
    std::string start_emulator(std::vector<std::string> options) {
        std::vector<std::string> args = {QUELPA_EMU_PATH, mountpoint_};
        args.insert(args.end(), options.begin(), options.end());
        // Kept in emu_ before the wait, so TearDown() ends the process even if the mount does not
        // appear.
        emu_ = spawn(args, base_ + "/emu.txt", {});
        for (int i = 0; i < 100; ++i) {
            if (mounted_at(mountpoint_))
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "quelpa-emu did not mount: " + read_text(base_ + "/emu.txt");
    }

    // quelpa-cli with QUELPA_DEVICE set to this test's mount; its exit status.
    int cli(const std::vector<std::string>& args, std::string& output) {
        std::vector<std::string> argv = {QUELPA_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = spawn(argv, base_ + "/cli.txt", mountpoint_);
        int status = 0;
        waitpid(pid, &status, 0);
        // Read after the process has ended, so the text is complete. It replaces what `output`
        // held, so a string can be reused between runs.
        output = read_text(base_ + "/cli.txt");
        // -1 stands for an end by signal and can't be confused with an exit status, which is 0 to
        // 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The identity VARNOKIO.DMP shows, or empty while the drive is away.
    std::string identity() {
        const int fd = open((mountpoint_ + "/VARNOKIO.DMP").c_str(), O_RDONLY);
        if (fd < 0)
            return {};
        char buffer[2048] = {};
        const ssize_t n = pread(fd, buffer, sizeof buffer, 32768);
        close(fd);
        // The name ends at the first zero byte or after 16 characters; "PCE_PCB02_FW301" has 15.
        return n > 0 ? std::string(buffer, strnlen(buffer, 16)) : std::string();
    }

    // Looks again every 50 ms for about 5 s, because the drive disappears while the device
    // restarts. Any identity ends the wait, so the caller must check which one it got.
    std::string wait_for_identity() {
        for (int i = 0; i < 100; ++i) {
            const std::string id = identity();
            if (!id.empty())
                return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // quelpa-cli on a terminal of its own, answering `answer` to its
    // question; its exit status, with what it wrote in `output`.
    int cli_on_terminal(const std::vector<std::string>& args, const std::string& answer,
                        std::string& output) {
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        // The child must not return into the test. If execv() fails, _exit() ends it without
        // running the exit handlers or flushing the buffers copied from the parent.
        if (pid == 0) {
            setenv("QUELPA_DEVICE", mountpoint_.c_str(), 1);
            std::vector<std::string> all = {QUELPA_CLI_PATH};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers lead into the strings of `all`, so they are collected only after that
            // vector has stopped growing.
            for (const auto& a : all)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        bool answered = false;
        // At most 200 rounds, about 10 s if the program is silent. When the child closes its
        // terminal, read() on Linux fails instead of returning data, and the loop ends.
        for (int i = 0; i < 200; ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[512];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                output.append(buffer, static_cast<std::size_t>(n));
            }
            // The search covers all output so far, since the question may arrive split over two
            // reads. `answered` keeps the reply from being sent again each round.
            if (!answered && output.find("[y/N]") != std::string::npos) {
                answered = write(master, answer.data(), answer.size()) ==
                           static_cast<ssize_t>(answer.size());
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Closed only after the child has been reaped: closing it earlier would hang up the
        // child's terminal and could change its exit status.
        close(master);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string base_;
    std::string mountpoint_;
    pid_t emu_ = -1;
};

TEST_F(FuseUpdate, From301ToThePackageThenNothingToDo) {
    const std::string error = start_emulator({"--restart-ms=300", "--key=0123456789ABCDEF"});
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(identity(), "PCE_PCB02_FW301");

    std::string out;
    ASSERT_EQ(cli({"update", "--yes"}, out), 0) << out;
    char real[PATH_MAX];
    // The expected text uses the resolved path, which differs from mountpoint_ if the temporary
    // folder is reached through a symbolic link.
    ASSERT_NE(realpath(mountpoint_.c_str(), real), nullptr);
    const std::string reader = "Reader/writer: " + std::string(real) + " (PCE_EMU)\n";
    // Three stretches of the output are checked, leaving out the middle of the countdown and of
    // the banks. Banks are reported from 23 down to 0.
    for (const std::string& line :
         {"Start Update firmware.\n" + reader +
              "Device: PCE_PCB02_FW301\nTry reboot to bootloader please "
              "wait....\nSystem reboot, please wait 5 s....\nSystem reboot....4s\n",
          std::string("System reboot....0s\nStart update firmware.\nUpdating...\nUpdate "
                      "success for bank: 23\n"),
          std::string("Update success for bank: 0\nUpdate firmware successful.\n")})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;

    // The device restarts into the new firmware under the same mount.
    EXPECT_EQ(wait_for_identity(), "PCE_PCB02_FW302");
    ASSERT_EQ(cli({"update", "--yes"}, out), 0) << out;
    // The whole output is compared here, so a restart or bank message in the second run would fail
    // the test.
    EXPECT_EQ(out, "Start Update firmware.\n" + reader + "Device: PCE_PCB02_FW302\n" +
                       "Device not need update firmware.\n");
}

TEST_F(FuseUpdate, OnATerminalItAsksFirstAndANoLeavesTheDeviceAlone) {
    const std::string error = start_emulator({"--restart-ms=300"});
    ASSERT_TRUE(error.empty()) << error;
    // Must start empty, because cli_on_terminal() appends to it.
    std::string out;
    EXPECT_EQ(cli_on_terminal({"update"}, "n\n", out), 1) << out;
    EXPECT_NE(out.find("Continue? [y/N]"), std::string::npos) << out;
    EXPECT_NE(out.find("update cancelled"), std::string::npos) << out;
    // The missing start line shows that the question comes before the update begins.
    EXPECT_EQ(out.find("Start Update firmware."), std::string::npos) << out;
    EXPECT_EQ(identity(), "PCE_PCB02_FW301") << "no restart, no command";
}

// No emulator is started, so emu_ stays -1 and TearDown() has no process to end. Wrong usage exits
// with 2, a missing device with 1.
TEST_F(FuseUpdate, UsageAndNoDevice) {
    std::string out;
    EXPECT_EQ(cli({"update", "--help"}, out), 0);
    EXPECT_NE(out.find("Usage: quelpa-cli update [--yes]"), std::string::npos) << out;
    EXPECT_EQ(cli({"update", "--force"}, out), 2) << out;
    EXPECT_EQ(cli({"update", "extra"}, out), 2) << out;
    // QUELPA_DEVICE names this test's empty folder: no device there.
    EXPECT_EQ(cli({"update", "--yes"}, out), 1) << out;
    EXPECT_EQ(out, "Start Update firmware.\nCan not found device Driver.\n");
}

} // namespace
