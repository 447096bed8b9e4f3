#pragma once
// What the end-to-end tests need around a mounted quelpa-emu: starting a
// program with its output in a file, reading that file, and telling whether
// a folder is a mount point. No test framework here, so GTest and QtTest
// tests can both use it.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace quelpa::testing {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when something is mounted at `mountpoint`.
inline bool mounted_at(const std::string& mountpoint) {
    return read_text("/proc/self/mountinfo").find(" " + mountpoint + " ") != std::string::npos;
}

// Starts `args` (program path first) with stdout and stderr in `out_path`,
// stdin from /dev/null, XDG_DATA_HOME beside `out_path` and, when `device`
// is set, QUELPA_DEVICE=device. The
// child ends with the test. Returns its pid.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& out_path,
                   const std::string& device = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDERR_FILENO);
            dup2(fd, STDOUT_FILENO);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        if (!device.empty())
            setenv("QUELPA_DEVICE", device.c_str(), 1);
        // The program's learned card checksums stay beside its output, never
        // in the user's data folder.
        const std::string data = out_path.substr(0, out_path.rfind('/') + 1) + "xdg-data";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace quelpa::testing
