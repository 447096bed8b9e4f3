// The device link's OS layer on Linux.
//
// Volumes: the mounted file systems of /proc/self/mountinfo, ordered by mount
// point. A mount counts as removable when its block device (or the disk it is
// a partition of) has sysfs "removable" set or sits below a USB controller;
// its label comes from udev's /dev/disk/by-label links. The same two sources
// name a reader/writer that is attached but not mounted (sysfs.cpp). The emulated
// reader/writer's FUSE mount (source "quelpa-emu:LABEL") is removable with
// that label.
//
// Reads: the device computes DUMP.ROM and VARNOKIO.DMP on every read, so a
// cached page would be stale. Files are opened with O_DIRECT and read into
// aligned buffers. A file system that refuses O_DIRECT (tmpfs, some FUSE
// file systems) gets a plain descriptor instead, and every read first drops
// the cached pages of its range (POSIX_FADV_DONTNEED), so it still goes to
// the file system; a FUSE file system that serves its files with direct_io
// never caches them in the first place.
//
// Writes: CMD.CMD is written in one write() and fsync()ed before the file is
// closed, so the blocks have reached the device when write_file returns.

#include "device/platform/mountinfo.h"
#include "device/platform/platform.h"
#include "device/platform/sysfs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quelpa::platform {

namespace {

// O_DIRECT wants buffer addresses, offsets and lengths aligned to the
// device's logical block size; buffers are aligned to 4096, which covers
// every common device, and lengths rounded up to 512 (the devices this tool
// reads have 512-byte sectors; others make the read fall back, see below).
constexpr std::size_t kDirectAlign = 4096;
constexpr std::size_t kDirectUnit = 512;

std::string read_text_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sysfs_device_dir(const MountEntry& m) {
    const std::string link = "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor);
    char resolved[PATH_MAX];
    if (!realpath(link.c_str(), resolved))
        return {};
    return resolved;
}

class SysfsProbe : public BlockDeviceProbe {
public:
    bool removable(const MountEntry& m) override {
        const std::string dir = sysfs_device_dir(m);
        return !dir.empty() && sysfs_removable(dir);
    }

    std::string label(const MountEntry& m) override {
        const dev_t wanted = makedev(m.major, m.minor);
        const std::string folder = "/dev/disk/by-label";
        DIR* d = opendir(folder.c_str());
        if (!d)
            return {};
        std::string found;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat st;
            const std::string path = folder + "/" + e->d_name;
            if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == wanted) {
                found = decode_udev_name(e->d_name);
                break;
            }
        }
        closedir(d);
        return found;
    }
};

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    ~AlignedBuffer() { std::free(data_); }

    std::uint8_t* get(std::size_t size) {
        if (size > size_) {
            std::free(data_);
            data_ = nullptr;
            size_ = 0;
            void* p = nullptr;
            if (posix_memalign(&p, kDirectAlign, size) != 0)
                return nullptr;
            data_ = static_cast<std::uint8_t*>(p);
            size_ = size;
        }
        return data_;
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// pread until `length` bytes, the end of the file or an error.
long pread_full(int fd, std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, dst + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

class LinuxUncachedFile : public UncachedFile {
public:
    LinuxUncachedFile(std::string path, int fd, bool direct)
        : path_(std::move(path)), fd_(fd), direct_(direct) {}
    ~LinuxUncachedFile() override { close(fd_); }

    long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
        if (length == 0)
            return 0;
        if (direct_) {
            if (offset % kDirectUnit == 0) {
                std::uint8_t* buffer = bounce_.get(round_up(length));
                if (!buffer)
                    return -1;
                const long n = pread_direct(buffer, round_up(length), offset);
                if (n >= 0) {
                    const std::size_t got = std::min<std::size_t>(static_cast<std::size_t>(n), length);
                    std::memcpy(dst, buffer, got);
                    return static_cast<long>(got);
                }
                if (errno != EINVAL)
                    return -1;
            }
            // The file system or this offset does not allow direct I/O after all.
            if (!reopen_plain())
                return -1;
        }
        posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
        return pread_full(fd_, dst, length, offset);
    }

private:
    static std::size_t round_up(std::size_t n) { return (n + kDirectUnit - 1) / kDirectUnit * kDirectUnit; }

    long pread_direct(std::uint8_t* buffer, std::size_t length, std::uint64_t offset) {
        errno = 0;
        return pread_full(fd_, buffer, length, offset);
    }

    bool reopen_plain() {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        close(fd_);
        fd_ = fd;
        direct_ = false;
        return true;
    }

    std::string path_;
    int fd_;
    bool direct_;
    AlignedBuffer bounce_;
};

class LinuxPlatform : public Platform {
public:
    // $XDG_DATA_HOME/quelpa, by default ~/.local/share/quelpa.
    std::string data_dir() override {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg && xdg[0] == '/')
            return std::string(xdg) + "/quelpa";
        const char* home = std::getenv("HOME");
        if (home && home[0] == '/')
            return std::string(home) + "/.local/share/quelpa";
        return {};
    }
    std::vector<Volume> list_volumes() override {
        SysfsProbe probe;
        return volumes_from_mounts(parse_mountinfo(read_text_file("/proc/self/mountinfo")), probe);
    }

    std::vector<UnmountedVolume> unmounted_volumes() override {
        return find_unmounted_volumes(parse_mountinfo(read_text_file("/proc/self/mountinfo")),
                                      "/dev/disk/by-label", "/sys/class/block");
    }

    std::string join(const std::string& root, const std::string& name) override {
        if (!root.empty() && root.back() == '/')
            return root + name;
        return root + "/" + name;
    }

    std::unique_ptr<UncachedFile> open_uncached(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        bool direct = true;
        if (fd < 0 && errno == EINVAL) {
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            direct = false;
        }
        if (fd < 0)
            return nullptr;
        struct stat st;
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxUncachedFile>(path, fd, direct);
    }

    bool access_denied(const std::string& path) override {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return false;
        }
        return errno == EACCES || errno == EPERM;
    }

    WriteResult write_file(const std::string& path, const std::uint8_t* data,
                           std::size_t length) override {
        WriteResult result;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return result;
        result.created = true;
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = write(fd, data + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // Only what fsync confirms has reached the medium counts as written.
        bool synced = fsync(fd) == 0 || errno == EINVAL; // EINVAL: a file that cannot be synced
        if (close(fd) != 0 && errno != EINTR)
            synced = false;
        result.written = synced ? done : 0;
        return result;
    }
};

} // namespace

Platform& native() {
    static LinuxPlatform platform;
    return platform;
}

} // namespace quelpa::platform
