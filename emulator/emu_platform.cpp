/*
 * Serves file access from a table of volumes, some of them backed by an emulated device. A path is
 * matched against the volume roots by locate(): under a device's root it goes to that Device,
 * under a volume without a device it is refused, and anywhere else it reaches the host's file
 * system. Entries keep plain Device pointers and readers keep a reference, so a Device must
 * outlive both. Opened and written paths are logged before the outcome is known, so failed
 * attempts are listed too.
 */
#include "emu_platform.h"

#include <algorithm>
#include <fstream>

#include "romtools/utf8_path.h"

namespace quelpa::emu {

namespace {

class DeviceFileReader : public platform::UncachedFile {
public:
    DeviceFileReader(Device& device, DeviceFile file) : device_(device), file_(file) {}

    long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
        // Uncached access refuses what is not sector-aligned.
        if (offset % 512 != 0 || length % 512 != 0)
            return -1;
        // This check and the read below take the device's lock separately, so the drive can vanish
        // in between; read() then reports a negative errno, which becomes -1 here.
        if (!device_.file_present(file_))
            return -1;
        const long n = device_.read(file_, dst, length, offset);
        return n < 0 ? -1 : n;
    }

private:
    Device& device_;
    DeviceFile file_;
};

// A file of the host, read with the standard library so that the in-process
// emulator runs wherever the tests do (also in the Windows build).
class HostFileReader : public platform::UncachedFile {
public:
    explicit HostFileReader(std::ifstream file) : file_(std::move(file)) {}

    long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
        // A read that reached the end leaves failbit set, and seekg would then fail on every later
        // call.
        file_.clear();
        if (!file_.seekg(static_cast<std::streamoff>(offset)))
            return -1;
        file_.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(length));
        // A short read at the end sets eofbit and failbit but not badbit, so it counts as success
        // and gcount() gives the bytes obtained.
        if (file_.bad())
            return -1;
        return static_cast<long>(file_.gcount());
    }

private:
    std::ifstream file_;
};

} // namespace

void EmulatorPlatform::attach(Device* device, const std::string& root, int letter,
                              const std::string* label) {
    Entry entry;
    entry.volume.root = root;
    entry.volume.letter = letter;
    entry.volume.removable = true;
    // Only a null label falls back to the device's own; an empty string is kept as given.
    entry.volume.label = label ? *label : device->config().label;
    entry.device = device;
    entries_.push_back(entry);
}

void EmulatorPlatform::add_volume(const platform::Volume& volume) {
    // The null device makes locate() still claim paths under this root, so they are refused
    // instead of reaching the host.
    entries_.push_back(Entry{volume, nullptr});
}

void EmulatorPlatform::clear() {
    entries_.clear();
    opened_.clear();
    written_.clear();
}

std::vector<platform::Volume> EmulatorPlatform::list_volumes() {
    std::vector<platform::Volume> volumes;
    for (const Entry& e : entries_)
        volumes.push_back(e.volume);
    // Drive letters first in letter order, then mount points in byte order.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const platform::Volume& a, const platform::Volume& b) {
                         // A negative letter marks a mount point: letters 5, -1, 3 come out as 3,
                         // 5, -1.
                         if ((a.letter < 0) != (b.letter < 0))
                             return a.letter >= 0;
                         if (a.letter != b.letter)
                             return a.letter < b.letter;
                         return a.root < b.root;
                     });
    return volumes;
}

std::string EmulatorPlatform::join(const std::string& root, const std::string& name) {
    return root + "/" + name;
}

bool EmulatorPlatform::locate(const std::string& path, Device*& device, std::string& name) const {
    for (const Entry& e : entries_) {
        const std::string prefix = e.volume.root + "/";
        // The first matching entry wins. With root "/mnt/a", "/mnt/a/CMD.CMD" gives "CMD.CMD",
        // while "/mnt/a/" and "/mnt/ab/x" do not match. The outputs stay untouched when nothing
        // matches.
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
            device = e.device;
            name = path.substr(prefix.size());
            return true;
        }
    }
    return false;
}

std::unique_ptr<platform::UncachedFile> EmulatorPlatform::open_uncached(const std::string& path) {
    opened_.push_back(path);
    Device* device = nullptr;
    std::string name;
    if (locate(path, device, name)) {
        if (!device)
            return nullptr;
        const std::optional<DeviceFile> file = device_file_by_name(name);
        if (!file || !device->file_present(*file) || device->config().faults.access_denied)
            return nullptr;
        return std::make_unique<DeviceFileReader>(*device, *file);
    }
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    if (!file)
        return nullptr;
    return std::make_unique<HostFileReader>(std::move(file));
}

bool EmulatorPlatform::access_denied(const std::string& path) {
    Device* device = nullptr;
    std::string name;
    if (!locate(path, device, name) || !device)
        return false;
    const std::optional<DeviceFile> file = device_file_by_name(name);
    // Tells a refused file from an absent one, since open_uncached() returns null for both.
    return file && device->file_present(*file) && device->config().faults.access_denied;
}

platform::WriteResult EmulatorPlatform::write_file(const std::string& path,
                                                   const std::uint8_t* data,
                                                   std::size_t length) {
    written_.push_back(path);
    platform::WriteResult result;
    Device* device = nullptr;
    std::string name;
    if (locate(path, device, name)) {
        // An unknown name yields an empty optional, which compares unequal to Command and is
        // refused as well.
        if (!device || device_file_by_name(name) != DeviceFile::Command ||
            !device->file_present(DeviceFile::Command) || device->config().faults.access_denied)
            return result;
        if (device->open_command(true) < 0)
            return result;
        // Set once the truncation succeeded, so a write that then fails still reports a created
        // file with 0 bytes written.
        result.created = true;
        const long n = device->write_command(data, length, 0);
        result.written = n > 0 ? static_cast<std::size_t>(n) : 0;
        return result;
    }
    std::ofstream file(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return result;
    result.created = true;
    // Flushing brings out errors still hidden by buffering. The count is all or nothing: after a
    // failure it stays 0 even if some bytes reached the file.
    if (file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length)) &&
        file.flush())
        result.written = length;
    return result;
}

} // namespace quelpa::emu
