/*
 * Picks the reader/writer out of the platform's volume list and keeps what it found in file-scope
 * variables that the accessors return by reference. find_device takes its volumes from
 * candidate_volumes, filters them by label, then reads the identity text and compares that too.
 * Each call overwrites the earlier root, label and boot loader text, so a reference kept by a
 * caller shows the new values. device_path builds on that root and is useful only after a
 * successful find_device.
 */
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
std::string g_device_label;
std::string g_chosen_reader;
std::string g_boot_loader_seen;
bool g_discovery_lines = true;
char g_device_identity[kIdentityMaxLength + 1] = {};
std::uint8_t g_identity_buffer[kIdentityReadSize] = {};

// The length test comes first, so memcmp never reads past a short text. With id "PCE", both
// "PCE-1" and "GENERIC" match, while "PC" and "pce" do not.
bool begins_with_id(const char* text, std::size_t length, const char* id) {
    if (length < 3)
        return false;
    return std::memcmp(text, id, 3) == 0 || std::memcmp(text, kGenericId, 3) == 0;
}

std::string without_trailing_separator(std::string root) {
    // Stops at one character so that the root folder "/" survives; "E:\" becomes "E:".
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return root;
}

bool looks_like_reader(const platform::Volume& volume, const char* id) {
    return volume.removable && begins_with_id(volume.label.c_str(), volume.label.size(), id);
}

} // namespace

std::vector<platform::Volume> candidate_volumes() {
    std::vector<platform::Volume> volumes = platform::current().list_volumes();
    if (g_chosen_reader.empty())
        return volumes;
    // Both sides are compared without trailing separators, but a kept volume retains its own
    // spelling. When the chosen reader is absent the list is empty; no other reader takes its
    // place.
    std::vector<platform::Volume> kept;
    for (platform::Volume& v : volumes)
        if (without_trailing_separator(v.root) == g_chosen_reader)
            kept.push_back(std::move(v));
    return kept;
}

std::vector<AttachedReader> attached_readers(const char* id) {
    std::vector<AttachedReader> readers;
    if (!id || std::strlen(id) < 3)
        return readers;
    platform::Platform& os = platform::current();
    for (const platform::Volume& volume : candidate_volumes())
        if (looks_like_reader(volume, id))
            readers.push_back({volume.root, volume.label,
                               os.access_denied(os.join(volume.root, kInfoFileName))});
    return readers;
}

void choose_reader(const std::string& root) {
    g_chosen_reader = root.empty() ? std::string() : without_trailing_separator(root);
}

const std::string& chosen_reader() {
    return g_chosen_reader;
}

bool find_device(const char* id) {
    // Cleared before the id is checked, so even a call with a bad id leaves no root from an
    // earlier success.
    g_device_root.clear();
    g_device_label.clear();
    g_boot_loader_seen.clear();
    if (!id || std::strlen(id) < 3)
        return false;

    platform::Platform& os = platform::current();
    for (const platform::Volume& volume : candidate_volumes()) {
        if (!looks_like_reader(volume, id))
            continue;

        // A volume whose identity cannot be read must not inherit the
        // identity of the volume read before it.
        std::memset(g_identity_buffer, 0, sizeof g_identity_buffer);
        const std::string info = os.join(volume.root, kInfoFileName);
        // Zero bytes alone do not skip the volume: unless access was denied, the zeroed buffer
        // counts as an empty identity, which is printed and then fails the match.
        if (read_file_unbuffered(info, g_identity_buffer, kIdentityReadSize, kIdentityOffset) ==
                0 &&
            os.access_denied(info))
            continue; // the caller names the mount and the missing permission
        // Ends the text inside the larger buffer, so the strlen and string calls below stop here
        // whatever bytes follow.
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
            g_device_label = volume.label;
            // Drops a boot loader noted earlier in this same scan, since a reader in normal mode
            // was found after it.
            g_boot_loader_seen.clear();
            return true;
        }
        // The first boot loader is remembered and the scan goes on, because a later volume may
        // still be a reader in normal mode.
        if (std::strncmp(identity, "BOOT", 4) == 0 && g_boot_loader_seen.empty())
            g_boot_loader_seen = identity;
    }
    return false;
}

void set_discovery_lines(bool on) {
    g_discovery_lines = on;
}

bool discovery_lines() {
    return g_discovery_lines;
}

const std::string& boot_loader_seen() {
    return g_boot_loader_seen;
}

const std::string& device_root() {
    return g_device_root;
}

const std::string& device_label() {
    return g_device_label;
}

const char* device_identity() {
    return g_device_identity;
}

std::string device_path(const char* name) {
    return platform::current().join(g_device_root, name);
}

std::size_t read_file_unbuffered(const std::string& path, std::uint8_t* dst, std::size_t length,
                                 std::uint64_t offset, std::size_t piece_size) {
    if (!dst)
        return 0;
    const std::unique_ptr<platform::UncachedFile> file = platform::current().open_uncached(path);
    if (!file)
        return 0;
    std::size_t done = 0;
    // With 122880-byte pieces, 250000 bytes are read as 122880, 122880 and 4240. If the second
    // piece returned only 512 bytes, the result would be 123392 and the third would not be tried.
    while (done < length) {
        const std::size_t piece = std::min(piece_size, length - done);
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
