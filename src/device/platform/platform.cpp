#include "device/platform/platform.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quelpa::platform {

namespace {

std::atomic<Platform*> installed{nullptr};

// A mount point given as ".../mnt/" still names ".../mnt".
std::string without_trailing_separator(std::string root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return root;
}

// A root as mount points are listed: absolute, links resolved, so a relative
// QUELPA_DEVICE or --device names the same volume. Drive letters stay as
// they are.
std::string resolved(std::string root) {
#ifndef _WIN32
    std::error_code ignored;
    if (!root.empty()) {
        const auto canonical = std::filesystem::weakly_canonical(root, ignored);
        if (!canonical.empty())
            root = canonical.string();
    }
#endif
    return root;
}

// The OS platform with its volume list cut down to one root.
class OneVolume : public Platform {
public:
    // Set at start-up (environment, command line), before any device work.
    void set_root(const std::string& root) { root_ = without_trailing_separator(resolved(root)); }
    bool active() const { return !root_.empty(); }
    std::vector<Volume> list_volumes() override {
        std::vector<Volume> kept;
        for (Volume& v : native().list_volumes())
            if (without_trailing_separator(v.root) == root_)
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
    bool access_denied(const std::string& path) override { return native().access_denied(path); }
    std::string data_dir() override { return native().data_dir(); }

private:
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

Platform* installed_platform() {
    return installed.load();
}

void install(Platform* platform) {
    installed.store(platform);
}

void restrict_to(const std::string& root) {
    one_volume().set_root(root);
}

} // namespace quelpa::platform
