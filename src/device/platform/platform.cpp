#include "device/platform/platform.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace quelpa::platform {

namespace {

std::atomic<Platform*> installed{nullptr};

// A mount point given as ".../mnt/" still names ".../mnt".
std::string without_trailing_separator(std::string root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return root;
}

// The OS platform with its volume list cut down to one root.
class OneVolume : public Platform {
public:
    void set_root(const std::string& root) {
        std::lock_guard<std::mutex> lock(mutex_);
        root_ = without_trailing_separator(root);
    }
    bool active() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !root_.empty();
    }
    std::vector<Volume> list_volumes() override {
        std::string root;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            root = root_;
        }
        std::vector<Volume> kept;
        for (Volume& v : native().list_volumes())
            if (without_trailing_separator(v.root) == root)
                kept.push_back(std::move(v));
        return kept;
    }
    std::string join(const std::string& root, const std::string& name) override {
        return native().join(root, name);
    }
    std::unique_ptr<UncachedFile> open_uncached(const std::string& path) override {
        return native().open_uncached(path);
    }
    WriteResult write_file(const std::string& path, const std::uint8_t* data,
                           std::size_t length) override {
        return native().write_file(path, data, length);
    }

private:
    std::mutex mutex_;
    std::string root_;
};

OneVolume& one_volume() {
    static OneVolume platform;
    static const bool from_environment = [] {
        if (const char* env = std::getenv("QUELPA_DEVICE"))
            platform.set_root(env);
        return true;
    }();
    (void)from_environment;
    return platform;
}

} // namespace

Platform& current() {
    Platform* p = installed.load();
    if (p)
        return *p;
    OneVolume& restricted = one_volume();
    return restricted.active() ? static_cast<Platform&>(restricted) : native();
}

void install(Platform* platform) {
    installed.store(platform);
}

void restrict_to(const std::string& root) {
    one_volume().set_root(root);
}

} // namespace quelpa::platform
