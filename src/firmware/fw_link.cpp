/*
 * Finds the reader/writer among the mounted volumes and talks to it through files on that volume:
 * commands are written to one file, and identity and replies are read from another. A scan stores
 * the accepted volume's root, label and identity in the variables below, and the senders and reply
 * reads build their paths from that root. Sending therefore works only after a successful
 * fw_find_device or fw_use_volume, and stops again after fw_forget_device. Operations that expect
 * an answer send their request first, then read the reply area.
 */
#include "firmware/fw_link.h"

#include "device/discovery.h"
#include "device/platform/platform.h"
#include "device/protocol.h"

#include <cstring>
#include <memory>
#include <vector>

namespace quelpa {

namespace {

// Drives A, B and C are never the device where there are drive letters.
constexpr int kFirstDeviceLetter = 3;

// Set for each volume tried, even a rejected one, so it does not show that a device was found; a
// non-empty g_fw_root does.
char g_fw_drive = 0;
std::string g_fw_root;
std::string g_fw_label;
// One byte longer than the identity and zeroed before each read, so a 16-character identity still
// ends in a zero byte.
char g_fw_identity[kFwIdentitySize + 1] = {};

// Reads the identity of the volume at `root` into g_fw_identity and tests it.
bool try_volume(const platform::Volume& volume, const char* id) {
    // Letters count from 0, so 3 becomes 'D'; a negative letter means the volume has none.
    g_fw_drive = volume.letter >= 0 ? static_cast<char>('A' + volume.letter) : 0;
    if (!volume.removable)
        return false;
    std::uint8_t identity[kFwIdentitySize] = {};
    const std::string path = platform::current().join(volume.root, kInfoFileName);
    // Cleared before the read so that a failed read leaves an empty identity, not the one of the
    // volume tried before.
    std::memset(g_fw_identity, 0, sizeof g_fw_identity);
    if (fw_read_file(path, identity, kFwIdentitySize, kIdentityOffset) == 0)
        return false;
    std::memcpy(g_fw_identity, identity, kFwIdentitySize);
    // Three characters decide: "BOO" accepts "BOOT0301". A rejected volume leaves its identity
    // behind, but root and label are stored only past this test.
    if (id && std::strncmp(g_fw_identity, id, 3) != 0)
        return false;
    g_fw_root = volume.root;
    g_fw_label = volume.label;
    return true;
}

// One block with an opcode and an optional 32-bit parameter at byte 3.
std::size_t send_one(std::uint16_t opcode, const std::uint8_t* param = nullptr) {
    std::uint8_t block[kBlockSize] = {};
    set_block_opcode(block, opcode);
    if (param)
        std::memcpy(block + kParamOffset, param, 4);
    // The block goes out unstamped; fw_send_commands stamps it, after opcode and parameter are in
    // place.
    return fw_send_commands(block, sizeof block);
}

// The address travels low byte first: 0x08004000 is sent as 00 40 00 08.
std::size_t send_address(std::uint16_t opcode, std::uint32_t address) {
    std::uint8_t param[4];
    put_le32(param, address);
    return send_one(opcode, param);
}

} // namespace

std::vector<platform::Volume> fw_volumes(bool chosen_only) {
    std::vector<platform::Volume> volumes;
    for (platform::Volume& volume :
         chosen_only ? candidate_volumes() : platform::current().list_volumes())
        if (volume.letter < 0 || volume.letter >= kFirstDeviceLetter)
            volumes.push_back(std::move(volume));
    return volumes;
}

bool fw_use_volume(const platform::Volume& volume, const char* id) {
    // The old device is dropped first, so a failed try leaves no root to send to.
    fw_forget_device();
    return try_volume(volume, id);
}

void fw_forget_device() {
    g_fw_root.clear();
    g_fw_label.clear();
}

bool fw_find_device(char letter, const char* id) {
    fw_forget_device();
    // 'D' and 'd' both give 3, the first letter allowed; anything that is not a letter gives -1
    // and is refused below, except 0, which asks for a full scan.
    const int wanted = letter >= 'A' && letter <= 'Z'   ? letter - 'A'
                       : letter >= 'a' && letter <= 'z' ? letter - 'a'
                                                        : -1;
    if (letter != 0 && wanted < kFirstDeviceLetter)
        return false;
    for (const platform::Volume& volume : fw_volumes()) {
        if (letter != 0 && volume.letter != wanted)
            continue;
        if (try_volume(volume, id))
            return true;
        // The requested drive was tried and did not fit; no other volume may stand in for it.
        if (letter != 0)
            return false;
    }
    return false;
}

char fw_drive() {
    return g_fw_drive;
}

const std::string& fw_root() {
    return g_fw_root;
}

const std::string& fw_label() {
    return g_fw_label;
}

const char* fw_identity() {
    return g_fw_identity;
}

std::string fw_path(const char* name) {
    return platform::current().join(g_fw_root, name);
}

std::size_t fw_read_file(const std::string& path, std::uint8_t* dst, std::size_t count,
                         std::uint64_t offset) {
    if (!dst || count == 0)
        return 0;
    const std::unique_ptr<platform::UncachedFile> file = platform::current().open_uncached(path);
    if (!file)
        return 0;
    // With offset 1100 and count 16, position is 1024 and skip 76, so the read must give at least
    // 92 bytes.
    const std::uint64_t position = offset / kFwReadAlign * kFwReadAlign;
    const std::size_t skip = static_cast<std::size_t>(offset - position);
    if (count < kFwReadAlign) {
        std::uint8_t local[kFwReadSize];
        const long got = file->read_at(local, kFwReadSize, position);
        if (got <= 0 || static_cast<std::size_t>(got) < skip + count)
            return 0;
        std::memcpy(dst, local + skip, count);
        return count;
    }
    // Large reads go straight to the caller's buffer; uncached access needs
    // whole sectors from a sector boundary, so anything else goes through a
    // buffer of our own.
    if (skip == 0 && count % 512 == 0) {
        const long got = file->read_at(dst, count, position);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    // Rounded up to whole sectors: skip 100 and count 1024 need 1124 bytes, so 1536 are read.
    std::vector<std::uint8_t> local((skip + count + 511) / 512 * 512);
    const long got = file->read_at(local.data(), local.size(), position);
    if (got <= 0 || static_cast<std::size_t>(got) <= skip)
        return 0;
    // A file that ends early gives a smaller count here instead of 0, so callers have to compare
    // the result with what they asked for.
    const std::size_t n = std::min(count, static_cast<std::size_t>(got) - skip);
    std::memcpy(dst, local.data() + skip, n);
    return n;
}

std::size_t fw_send_commands(std::uint8_t* blocks, std::size_t size) {
    // The empty-root test is what keeps every sender silent while no device is selected.
    if (!blocks || size == 0 || size % kBlockSize != 0 || g_fw_root.empty())
        return 0;
    // Stamping changes the caller's buffer, and comes last because the CRC has to cover the
    // finished block.
    for (std::size_t at = 0; at < size; at += kBlockSize)
        stamp_block(blocks + at);
    const platform::WriteResult r =
        platform::current().write_file(fw_path(kCommandFileName), blocks, size);
    return r.complete(size) ? size : 0;
}

std::size_t fw_set_boot_target(BootTarget target) {
    static const std::uint8_t kBoot[4] = {'B', 'O', 'O', 'T'};
    static const std::uint8_t kFirmware[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return send_one(OP_SET_BOOT_TARGET, target == BootTarget::BootLoader ? kBoot : kFirmware);
}

std::size_t fw_restart() {
    return send_one(OP_RESTART);
}

std::size_t fw_update_begin() {
    return send_one(OP_UPDATE_BEGIN);
}

std::size_t fw_page_erase(std::uint32_t address) {
    return send_address(OP_PAGE_ERASE, address);
}

std::uint16_t fw_page_check(std::uint32_t address) {
    // Without the request the reply area holds an older answer, perhaps the
    // check value of another page: report nothing rather than that.
    if (send_address(OP_PAGE_CHECK, address) == 0)
        return 0;
    std::uint8_t reply[2];
    if (fw_read_file(fw_path(kInfoFileName), reply, sizeof reply, kReplyOffset) != sizeof reply)
        return 0;
    return get_le16(reply);
}

std::size_t fw_page_write(std::uint32_t address, const std::uint8_t* data, std::size_t length) {
    if (!data || length == 0 || length % kPageWriteMaxData != 0)
        return 0;
    // A 1024-byte page becomes four 512-byte blocks, so success returns 2048, the size of the
    // command file, not the data length.
    std::vector<std::uint8_t> blocks(length / kPageWriteMaxData * kBlockSize, 0);
    for (std::size_t done = 0, at = 0; done < length; done += kPageWriteMaxData, at += kBlockSize) {
        std::uint8_t* block = blocks.data() + at;
        set_block_opcode(block, OP_PAGE_WRITE);
        put_le32(block + kPageAddressOffset, address + static_cast<std::uint32_t>(done));
        put_le16(block + kPageWriteLengthOffset, static_cast<std::uint16_t>(kPageWriteMaxData));
        std::memcpy(block + kPageWriteDataOffset, data + done, kPageWriteMaxData);
    }
    return fw_send_commands(blocks.data(), blocks.size());
}

bool fw_request_info(std::uint8_t* dst, std::size_t count) {
    if (!dst || send_one(OP_REQUEST_INFO) == 0)
        return false;
    // A short reply counts as failure, though dst may already be partly filled.
    return fw_read_file(fw_path(kInfoFileName), dst, count, kReplyOffset) == count;
}

} // namespace quelpa
