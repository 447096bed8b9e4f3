#ifndef _WIN32
#include "cli/child_process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace cli {

struct ChildProcess::Impl {
    pid_t pid = -1;
    bool reaped = false;
    int rawStatus = 0;
    std::thread outReader;
    std::thread errReader;
    std::string output;
    int status = -1;
};

namespace {

// Reads `fd` to its end, handing each piece to `take`; closes it.
template <typename Take> void readAll(int fd, Take take) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        take(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

} // namespace

std::string ownProgram() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        return std::string(path, static_cast<std::size_t>(n));
    return "quelpa-cli";
}

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    wait();
}

std::string ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                LineHandler onErrorLine) {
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
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = program.find('/') == std::string::npos
                           ? posix_spawnp(&impl_->pid, program.c_str(), &actions, &attributes,
                                          argv.data(), environ)
                           : posix_spawn(&impl_->pid, program.c_str(), &actions, &attributes,
                                         argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
        impl_->pid = -1;
        ::close(out[0]);
        ::close(err[0]);
        return std::strerror(failed);
    }
    Impl* impl = impl_.get();
    impl->outReader = std::thread([impl, fd = out[0]] {
        readAll(fd, [impl](const char* data, std::size_t n) { impl->output.append(data, n); });
    });
    impl->errReader = std::thread([fd = err[0], onErrorLine] {
        std::string pending;
        readAll(fd, [&](const char* data, std::size_t n) {
            pending.append(data, n);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                onErrorLine(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        });
        if (!pending.empty())
            onErrorLine(pending);
    });
    return {};
}

void ChildProcess::interrupt() {
    if (impl_->pid > 0 && !impl_->reaped)
        ::kill(impl_->pid, SIGINT);
}

bool ChildProcess::ended() {
    if (impl_->pid <= 0 || impl_->reaped)
        return true;
    impl_->reaped = ::waitpid(impl_->pid, &impl_->rawStatus, WNOHANG) == impl_->pid;
    return impl_->reaped;
}

int ChildProcess::wait() {
    if (impl_->pid <= 0)
        return impl_->status;
    int status = impl_->rawStatus;
    while (!impl_->reaped && ::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->pid = -1;
    if (impl_->outReader.joinable())
        impl_->outReader.join();
    if (impl_->errReader.joinable())
        impl_->errReader.join();
    impl_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return impl_->status;
}

const std::string& ChildProcess::output() const {
    return impl_->output;
}

} // namespace cli
#endif
