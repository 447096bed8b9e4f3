#include "device/discovery.h"

#include "device/platform/platform.h"
#include "device/protocol.h"
#include "romtools/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quelpa {

namespace {

constexpr const char* kGenericId = "GEN";
constexpr std::size_t kIdentityReadSize = 1024;

std::string g_device_root;
std::string g_boot_loader_seen;
bool g_discovery_lines = true;
char g_device_identity[kIdentityMaxLength + 1] = {};
std::uint8_t g_identity_buffer[kIdentityReadSize] = {};

bool begins_with_id(const char* text, std::size_t length, const char* id) {
    if (length < 3)
        return false;
    return std::memcmp(text, id, 3) == 0 || std::memcmp(text, kGenericId, 3) == 0;
}

} // namespace

bool find_device(const char* id) {
    g_device_root.clear();
    g_boot_loader_seen.clear();
    if (!id || std::strlen(id) < 3)
        return false;

    platform::Platform& os = platform::current();
    for (const platform::Volume& volume : os.list_volumes()) {
        if (!volume.removable)
            continue;
        if (!begins_with_id(volume.label.c_str(), volume.label.size(), id))
            continue;

        // A volume whose identity cannot be read must not inherit the
        // identity of the volume read before it.
        std::memset(g_identity_buffer, 0, sizeof g_identity_buffer);
        read_file_unbuffered(os.join(volume.root, kInfoFileName), g_identity_buffer,
                             kIdentityReadSize, kIdentityOffset);
        g_identity_buffer[kIdentityMaxLength] = 0;
        // The identity is the device's text: shown without control characters.
        if (g_discovery_lines) {
            std::printf("FW:%s\n",
                        visibleText(reinterpret_cast<const char*>(g_identity_buffer)).c_str());
            std::fflush(stdout);
        }

        const char* identity = reinterpret_cast<const char*>(g_identity_buffer);
        if (begins_with_id(identity, std::strlen(identity), id)) {
            std::memcpy(g_device_identity, g_identity_buffer, kIdentityMaxLength);
            g_device_identity[kIdentityMaxLength] = 0;
            g_device_root = volume.root;
            g_boot_loader_seen.clear();
            return true;
        }
        if (std::strncmp(identity, "BOOT", 4) == 0 && g_boot_loader_seen.empty())
            g_boot_loader_seen = identity;
    }
    return false;
}

void set_discovery_lines(bool on) {
    g_discovery_lines = on;
}

const std::string& boot_loader_seen() {
    return g_boot_loader_seen;
}

const std::string& device_root() {
    return g_device_root;
}

const char* device_identity() {
    return g_device_identity;
}

std::string device_path(const char* name) {
    return platform::current().join(g_device_root, name);
}

std::size_t read_file_unbuffered(const std::string& path, std::uint8_t* dst, std::size_t length,
                                 std::uint64_t offset) {
    if (!dst)
        return 0;
    const std::unique_ptr<platform::UncachedFile> file = platform::current().open_uncached(path);
    if (!file)
        return 0;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t piece = std::min(kUnbufferedPiece, length - done);
        const long got = file->read_at(dst + done, piece, offset + done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < piece)
            break;
    }
    return done;
}

} // namespace quelpa
