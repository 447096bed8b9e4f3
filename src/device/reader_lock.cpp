/*
 * Tries to take a reader's lock and turns the outcome into a state, a holder's name or a reason.
 * With an installed platform, take locks a file whose path reader_lock_path builds; without one it
 * locks the volume at root itself. The returned object owns the lock, so a caller has to keep it
 * for as long as it uses the reader. The wait flag is merely stored here: take makes one attempt
 * whatever its value.
 */
#include "device/reader_lock.h"

#include "device/lock_holder.h"
#include "device/platform/platform.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace quelpa {

namespace {

// Atomic, so it can be set and read on different threads without a data race.
std::atomic<bool> g_wait{false};

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The holder's text: "program\npid\n".
std::string describe_holder(const std::string& text) {
    const LockHolder holder = parse_lock_holder(text);
    if (holder.name.empty())
        return "another program";
    if (holder.pid == 0)
        return holder.name;
    return holder.name + " (process " + std::to_string(holder.pid) + ")";
}

} // namespace

std::string reader_lock_path(const std::string& root) {
    const std::string folder = platform::runtime_folder();
    if (folder.empty())
        return {};
    std::string key = root;
    while (key.size() > 1 && (key.back() == '/' || key.back() == '\\'))
        key.pop_back();
    // Process id and platform address keep two emulated readers at the same root from sharing a
    // lock file.
    if (platform::Platform* own = platform::installed_platform()) {
        char self[64];
        std::snprintf(self, sizeof self, "@%ld-%p", platform::process_id(),
                      static_cast<void*>(own));
        key += self;
    }
    // For people looking through the folder; /a/b and /ab both give ab, so the hash is what tells
    // roots apart.
    std::string readable;
    for (unsigned char c : root)
        if (std::isalnum(c) && readable.size() < 32)
            readable += static_cast<char>(c);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    return folder + separator + "quelpa-reader-" + readable + "-" + hash + ".lock";
}

ReaderLock ReaderLock::take(const std::string& root) {
    ReaderLock lock;
    const std::string owner = lock_owner_text();
    platform::LockState state = platform::LockState::Failed;
    std::string current;
    if (platform::installed_platform()) {
        lock.path_ = reader_lock_path(root);
        if (lock.path_.empty()) {
            lock.state_ = State::Failed;
            lock.reason_ = "no folder for lock files";
            return lock;
        }
        lock.lock_ = platform::try_lock_file(lock.path_, owner, state, &current, &lock.reason_);
    } else {
        lock.path_ = root;
        lock.lock_ = platform::try_lock_volume(root, owner, state, &current, &lock.reason_);
    }
    switch (state) {
    case platform::LockState::Taken:
        lock.state_ = State::Held;
        lock.reason_.clear();
        break;
    case platform::LockState::Busy:
        lock.state_ = State::Busy;
        lock.holder_ = describe_holder(current);
        // A pid of 0 counts as unknown, and holder_ended_ then stays false.
        if (const long pid = parse_lock_holder(current).pid)
            lock.holder_ended_ = !platform::process_running(pid);
        break;
    case platform::LockState::Failed:
        lock.state_ = State::Failed;
        if (lock.reason_.empty())
            lock.reason_ = "unknown error";
        break;
    }
    return lock;
}

void set_wait_for_reader(bool wait) {
    g_wait.store(wait);
}

bool wait_for_reader() {
    return g_wait.load();
}

} // namespace quelpa
