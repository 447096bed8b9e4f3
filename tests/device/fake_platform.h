#pragma once
// An in-memory platform for device-link tests: a volume list, files by path,
// and a record of every open, read and write. Opening a file on a fixed
// volume fails the running test, since discovery must never do that.

#include "device/discovery.h"
#include "device/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quelpa::test {

class FakePlatform : public platform::Platform {
public:
    struct Read {
        std::string path;
        std::size_t length;
        std::uint64_t offset;
    };

    std::vector<platform::Volume> volumes;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> opened;
    std::vector<Read> reads;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> writes;
    bool fail_create = false;
    // Reads return at most this many bytes per call (to model a failing device).
    std::size_t read_limit = static_cast<std::size_t>(-1);

    void add_volume(const std::string& root, bool removable, const std::string& label) {
        platform::Volume v;
        v.root = root;
        v.removable = removable;
        v.label = label;
        volumes.push_back(v);
    }

    std::vector<platform::Volume> list_volumes() override { return volumes; }

    std::string join(const std::string& root, const std::string& name) override {
        return root + "/" + name;
    }

    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        for (const platform::Volume& v : volumes) {
            if (!v.removable && path.compare(0, v.root.size() + 1, v.root + "/") == 0)
                ADD_FAILURE() << "a file on the fixed volume " << v.root << " was opened: " << path;
        }
        opened.push_back(path);
        auto it = files.find(path);
        if (it == files.end())
            return nullptr;
        return std::make_unique<File>(*this, path);
    }

    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override {
        platform::WriteResult r;
        if (fail_create)
            return r;
        r.created = true;
        r.written = length;
        writes.emplace_back(path, std::vector<std::uint8_t>(data, data + length));
        files[path] = writes.back().second;
        return r;
    }

    // The bytes of the last CMD.CMD written.
    const std::vector<std::uint8_t>& last_write() const { return writes.back().second; }

private:
    class File : public platform::UncachedFile {
    public:
        File(FakePlatform& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
            owner_.reads.push_back({path_, length, offset});
            const std::vector<std::uint8_t>& data = owner_.files[path_];
            if (offset >= data.size())
                return 0;
            const std::size_t n =
                std::min({length, static_cast<std::size_t>(data.size() - offset), owner_.read_limit});
            std::memcpy(dst, data.data() + offset, n);
            return static_cast<long>(n);
        }

    private:
        FakePlatform& owner_;
        std::string path_;
    };
};

// Installs a platform for the life of a test.
class ScopedPlatform {
public:
    explicit ScopedPlatform(platform::Platform& p) { platform::install(&p); }
    ~ScopedPlatform() { platform::install(nullptr); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;
};

// A VARNOKIO.DMP whose identity area holds `identity`.
inline std::vector<std::uint8_t> info_file(const std::string& identity) {
    std::vector<std::uint8_t> data(0x8000 + 1024, 0);
    std::memcpy(data.data() + 0x8000, identity.data(), identity.size());
    return data;
}

// Adds a reader/writer at /dev0 to `fake` and finds it.
inline void find_fake_device(FakePlatform& fake) {
    fake.add_volume("/dev0", true, "PCE");
    fake.files["/dev0/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    testing::internal::CaptureStdout();
    const bool found = find_device("PCE");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(found);
    fake.reads.clear();
    fake.opened.clear();
}

// A test with one reader/writer at /dev0 that discovery has found.
class FoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { find_fake_device(fake); }

    FakePlatform fake;
    ScopedPlatform use{fake};
};

} // namespace quelpa::test
