#pragma once
// Everything the device link needs from the operating system, behind one
// narrow interface. One implementation per OS (linux.cpp, win32.cpp); the
// build picks the file. Tests and the in-process emulated reader/writer
// install their own implementation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelpa::platform {

// A candidate volume for the device.
struct Volume {
    // Root as used to name files on it: "E:" on Windows, a mount point on Linux.
    std::string root;
    // Drive letter index (0 = A .. 25 = Z) on systems with drive letters, -1 otherwise.
    int letter = -1;
    // Removable medium (a USB drive). Fixed disks are never opened.
    bool removable = false;
    // The file system's volume label, as stored (case kept); may be empty.
    std::string label;
};

// A removable block device whose label names a device ("PCE..." or
// "GEN...") but that is not mounted, so discovery cannot reach its files.
struct UnmountedVolume {
    std::string device; // "/dev/sdb1"
    std::string label;
};

// An open device file that bypasses the system's file cache: every read
// reaches the device, which computes its files on every read.
class UncachedFile {
public:
    virtual ~UncachedFile() = default;
    // Reads up to `length` bytes at byte `offset`; `offset` and `length` are
    // multiples of 512. Returns the bytes read, 0 at the end of the file, -1
    // on an error.
    virtual long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) = 0;
};

// Result of writing a whole file.
struct WriteResult {
    bool created = false;      // the file could be created or truncated
    std::size_t written = 0;   // bytes that reached the file
    bool complete(std::size_t expected) const { return created && written == expected; }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Candidate volumes in a stable order: drive letters A..Z on Windows,
    // mount points in byte order on Linux. Reading labels happens only for
    // removable volumes.
    virtual std::vector<Volume> list_volumes() = 0;

    // The path of `name` at the root of a volume (root, separator, name).
    virtual std::string join(const std::string& root, const std::string& name) = 0;

    // Opens an existing file for uncached reads; nullptr when it cannot be
    // opened. Also used for host files (the flash procedure reads the image
    // with it), so it must not assume the file lies on the device.
    virtual std::unique_ptr<UncachedFile> open_uncached(const std::string& path) = 0;

    // Whether `path` exists but this user may not open it for reading (a
    // permission error, not a missing file), for the message that names a
    // reader the user cannot use. Only called after a failed open.
    virtual bool access_denied(const std::string& path) {
        (void)path;
        return false;
    }

    // Creates or truncates `path` and writes `data` in one write. For device
    // files the data has reached the device when this returns.
    virtual WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                   std::size_t length) = 0;

    // Attached reader/writers the system has not mounted, for the hint that
    // follows a failed discovery. They never count as devices. Empty where
    // the system mounts every removable volume itself (Windows), and for a
    // volume list restricted to one root.
    virtual std::vector<UnmountedVolume> unmounted_volumes() { return {}; }

    // The folder where the program keeps the user's own data (the learned
    // card checksums), without a trailing separator; it may not exist yet.
    // Empty when there is none: then nothing is kept. Only the operating
    // system's platforms have one, so tests that install their own platform
    // never touch the user's files.
    virtual std::string data_dir() { return {}; }
};

// The platform in use: the one of this OS unless another was installed.
// When the environment variable QUELPA_DEVICE names a volume root (a mount
// point, or "E:"), or restrict_to() was called, only that volume is listed,
// so a user with several readers, or a test with its own emulated one,
// chooses which device the program talks to.
Platform& current();
// Lists only the volume whose root is `root` (empty: every volume again).
// Call it before any device operation starts; it is not meant to change
// while one runs.
void restrict_to(const std::string& root);
// Installs another platform (nullptr restores the OS one). Not owned.
void install(Platform* platform);
// The implementation for this operating system.
Platform& native();
// The platform install() put in place, or nullptr when the OS one is used.
Platform* installed_platform();

} // namespace quelpa::platform
