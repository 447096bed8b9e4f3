#pragma once
// The emulated reader/writer in-process: a platform whose volumes are
// emulated devices (and, for discovery tests, plain volumes without device
// files). Tests install it with platform::install(&emu_platform).
//
// Paths: a volume's root joined with "/" and a file name. Paths outside
// every volume are host files (the flash procedure reads its image file
// through the same platform). Device files are read with the rules of
// uncached access: offsets and lengths must be multiples of 512.

#include <string>
#include <vector>

#include "device.h"
#include "device/platform/platform.h"

namespace quelpa::emu {

class EmulatorPlatform : public platform::Platform {
public:
    // Adds a volume holding `device` (not owned), removable, labelled with
    // the device's label unless `label` is given.
    void attach(Device* device, const std::string& root, int letter = -1,
                const std::string* label = nullptr);
    // Adds a volume without device files.
    void add_volume(const platform::Volume& volume);
    void clear();

    // Paths opened for reading and written, in order (for tests that check
    // what was touched).
    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& written() const { return written_; }

    // The user's data folder as the program sees it (the learned card
    // checksums); empty, the default, keeps nothing.
    void set_data_dir(const std::string& dir) { data_dir_ = dir; }
    std::string data_dir() override { return data_dir_; }

    std::vector<platform::Volume> list_volumes() override;
    std::string join(const std::string& root, const std::string& name) override;
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override;
    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override;
    bool access_denied(const std::string& path) override;

private:
    struct Entry {
        platform::Volume volume;
        Device* device = nullptr;
    };
    // The device and file a path names; false when it lies outside every
    // volume. `device` is null for a volume without device files.
    bool locate(const std::string& path, Device*& device, std::string& name) const;

    std::vector<Entry> entries_;
    std::vector<std::string> opened_;
    std::vector<std::string> written_;
    std::string data_dir_;
};

} // namespace quelpa::emu
