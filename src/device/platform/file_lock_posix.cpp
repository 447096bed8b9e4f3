// File locks on Linux: flock() on an open file or folder. The lock goes with
// the open file, so the kernel drops it when the holder's process ends, also
// on a crash or a kill.

#include "device/platform/file_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quelpa::platform {

namespace {

class FlockLock : public FileLock {
public:
    FlockLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FlockLock() override {
        // Removed while still held: a program waiting on this file then
        // notices that it is gone and opens the name again.
        ::unlink(path_.c_str());
        ::close(fd_);
    }

private:
    int fd_;
    std::string path_;
};

std::string read_all(int fd) {
    std::string text;
    char buffer[256];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
        if (text.size() > 4096)
            break;
    }
    return text;
}

// A folder we made, owned by this user, not a link, open to nobody else.
bool private_folder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (::mkdir(path.c_str(), 0700) != 0 || ::lstat(path.c_str(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::unique_ptr<FileLock> try_lock_file(const std::string& path, const std::string& owner,
                                        LockState& state, std::string* current_owner,
                                        std::string* reason) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (reason)
                *reason = path + ": " + std::strerror(errno);
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const bool busy = error == EWOULDBLOCK;
            if (busy && current_owner)
                *current_owner = read_all(fd);
            if (!busy && reason)
                *reason = path + ": " + std::strerror(error);
            ::close(fd);
            state = busy ? LockState::Busy : LockState::Failed;
            return nullptr;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd); // the holder removed this file as we locked it
            continue;
        }
        if (::ftruncate(fd, 0) == 0 && !owner.empty()) {
            const ssize_t written = ::pwrite(fd, owner.data(), owner.size(), 0);
            (void)written; // the text only names the holder to others
        }
        state = LockState::Taken;
        return std::make_unique<FlockLock>(fd, path);
    }
    if (reason && reason->empty())
        *reason = path + ": the file kept being replaced";
    state = LockState::Failed;
    return nullptr;
}

namespace {

class FolderLock : public FileLock {
public:
    explicit FolderLock(int fd) : fd_(fd) {}
    ~FolderLock() override { ::close(fd_); }

private:
    int fd_;
};

// Who holds the flock on the open folder `fd`, from the kernel's table of
// locks ("1: FLOCK  ADVISORY  WRITE 1234 00:2d:1 0 EOF"; device numbers in
// hex) and the holder's /proc entry, which any user may read.
std::string flock_holder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, where;
        fields >> number >> kind;
        if (kind == "->") // a program waiting for the lock, not its holder
            continue;
        fields >> advisory >> access >> pid >> where;
        if (kind != "FLOCK" || where != key)
            continue;
        // The program's own first argument names it in full (its comm is
        // cut at 15 bytes); both can be read by any user.
        std::ifstream cmdline("/proc/" + pid + "/cmdline");
        std::string name;
        std::getline(cmdline, name, '\0');
        name = name.substr(name.find_last_of('/') + 1);
        if (name.empty()) {
            std::ifstream comm("/proc/" + pid + "/comm");
            std::getline(comm, name);
        }
        if (name.empty())
            name = "another program";
        return name + "\n" + pid + "\n";
    }
    return {};
}

} // namespace

std::unique_ptr<FileLock> try_lock_volume(const std::string& root, const std::string& /*owner*/,
                                          LockState& state, std::string* holder,
                                          std::string* reason) {
    // Read access to the root folder is all it takes: root and the desktop
    // user, each in their own environment, meet on the same lock.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = root + ": " + std::strerror(errno);
        state = LockState::Failed;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        state = error == EWOULDBLOCK ? LockState::Busy : LockState::Failed;
        if (state == LockState::Busy && holder)
            *holder = flock_holder(fd);
        if (state == LockState::Failed && reason)
            *reason = root + ": " + std::strerror(error);
        ::close(fd);
        return nullptr;
    }
    state = LockState::Taken;
    return std::make_unique<FolderLock>(fd);
}

std::string runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            return runtime;
    }
    // Always /tmp, never $TMPDIR: two programs of one user started with
    // different temporary folders must still find the same lock.
    const std::string folder = "/tmp/quelpa-" + std::to_string(::geteuid());
    return private_folder(folder) ? folder : std::string();
}

std::string program_name() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "unknown program";
    path[n] = 0;
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

long process_id() {
    return static_cast<long>(::getpid());
}

bool process_running(long pid) {
    if (pid <= 0)
        return false;
    // EPERM: it exists, but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace quelpa::platform
