/*
 * Starts a child with posix_spawn, its standard output and error each on a pipe, and reads,
 * signals and waits for it through plain POSIX calls. start() hands the process id and both
 * reading ends to the caller, who closes the pipes and collects the exit status through the calls
 * below.
 */
#ifndef _WIN32
#include "cli/child_process.h"
#include "cli/child_process_os.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cli {

namespace {

int exitStatus(int rawStatus) {
    // A child ended by a signal has no exit code; -1 cannot be mistaken for one, as those run from
    // 0 to 255.
    return WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
}

} // namespace

std::string ownProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating zero, so the length it returns bounds the string.
    if (n > 0)
        return std::string(path, static_cast<std::size_t>(n));
    return "quelpa-cli";
}

namespace os {

std::string start(const std::string& program, const std::vector<std::string>& args,
                  Started& started) {
    int out[2], err[2];
    if (::pipe(out) != 0)
        return std::strerror(errno);
    if (::pipe(err) != 0) {
        const std::string why = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return why;
    }
    // The parent's ends must not stay open in other children.
    ::fcntl(out[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // These actions run in the child in the order they are added: the writing ends are copied to 1
    // and 2 first, and only then are the originals closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    // A group of its own: Ctrl-C at the terminal reaches this program alone,
    // which passes it on once, so no child sees it twice (twice ends it at
    // once).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of `all`, which must be complete by now: adding to it later
    // could move them.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        program.find('/') == std::string::npos
            ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
            : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    // The parent's own writing ends are closed next. While one stayed open, reading the pipe would
    // never come to its end.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
        ::close(out[0]);
        ::close(err[0]);
        // posix_spawn returns its error number, so errno is not consulted.
        return std::strerror(failed);
    }
    started = {pid, out[0], err[0]};
    return {};
}

std::size_t read(Handle pipe, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(pipe, buffer, size);
        // A signal caught by this program can break off the read; that is not the end of the pipe.
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

void closePipe(Handle pipe) {
    ::close(pipe);
}

void interrupt(Handle process) {
    ::kill(process, SIGINT);
}

bool hasEnded(Handle process, int& status) {
    int rawStatus = 0;
    // With WNOHANG the result is 0 while the child still runs. A match also reaps the child, so
    // its id must not be waited for again.
    if (::waitpid(process, &rawStatus, WNOHANG) != process)
        return false;
    status = exitStatus(rawStatus);
    return true;
}

int waitForEnd(Handle process) {
    int rawStatus = 0;
    while (::waitpid(process, &rawStatus, 0) < 0 && errno == EINTR) {
    }
    return exitStatus(rawStatus);
}

// waitpid has already reaped the child, and a process id needs no closing.
void release(Handle) {}

} // namespace os

} // namespace cli
#endif
