#pragma once
// One quelpa-emu process mounted in a temporary folder of its own, for the
// end-to-end flash tests (GTest and QtTest alike, so no test framework
// here). Other developers' mounts may exist on the machine: every program a
// test runs is pointed at this mount (QUELPA_DEVICE or restrict_to).

#include <chrono>

#include "../support/fuse_process.h"
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace flashtest {

using quelpa::testing::read_text;


class EmuMount {
  public:
    // The mount lies in a new folder whose name begins with `prefix`.
    explicit EmuMount(const std::string& prefix = "quelpa-flash-") {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
        if (mkdtemp(templ.data())) {
            base = templ;
            mountpoint = base + "/mnt";
            mkdir(mountpoint.c_str(), 0755);
            // What the programs keep (learned cards, erase times) stays in
            // the test's folder, never in the user's data folder.
            setenv("XDG_DATA_HOME", (base + "/xdg-data").c_str(), 1);
        }
    }
    // Takes the test's files in the folder (images, traces, outputs) with
    // it, but never while the emulator is still mounted inside it.
    ~EmuMount() {
        stop();
        if (base.empty())
            return;
        if (!mounted()) {
            std::error_code ignored;
            std::filesystem::remove_all(base, ignored);
            return;
        }
        std::remove((base + "/emu.log").c_str());
        rmdir(base.c_str());
    }
    EmuMount(const EmuMount&) = delete;
    EmuMount& operator=(const EmuMount&) = delete;

    // Starts quelpa-emu with `options` and waits for the mount. Empty on
    // success, else why not.
    std::string start(const std::vector<std::string>& options) {
        if (base.empty())
            return "no temporary folder";
        std::vector<std::string> args = {QUELPA_EMU_PATH, mountpoint};
        args.insert(args.end(), options.begin(), options.end());
        const std::string log = base + "/emu.log";
        pid_ = quelpa::testing::spawn(args, log);
        for (int i = 0; i < 100; ++i) {
            if (mounted())
                return {};
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "quelpa-emu ended before mounting: " + read_text(log);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "quelpa-emu did not mount within 5 s (is /dev/fuse usable?): " + read_text(log);
    }

    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (mounted())
            (void)!std::system(("fusermount3 -u -z '" + mountpoint + "' 2>/dev/null").c_str());
    }

    bool mounted() const {
        return quelpa::testing::mounted_at(mountpoint);
    }

    std::string base;
    std::string mountpoint;

  private:
    pid_t pid_ = -1;
};

} // namespace flashtest
