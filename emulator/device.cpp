/*
 * Emulates the reader/writer behind its three files. Bytes written to the command file are cut
 * into blocks, checked, and run against the card, the reply buffer or the page store, depending on
 * the mode; the dump and info files then show the result. Nothing runs in the background:
 * unplugging, the end of a restart and card changes take effect when a later call compares the
 * injected clock with a stored due time. Public calls take mutex_ and the private helpers expect
 * it to be held, so a helper must not call a public method that locks.
 */
#include "device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "device/protocol.h"
#include "firmware/package/recipe.h"

namespace quelpa::emu {

namespace {

// CMD.CMD holds at most this much; the program's largest send is 3 MiB.
constexpr std::size_t kCommandFileMax = 16 * 1024 * 1024;

// Returns null for an unknown opcode; execute_firmware() then prints the number instead.
const char* opcode_name(std::uint16_t opcode) {
    switch (opcode) {
    case OP_CARD_START:
        return "CARD_START";
    case OP_BUS_WRITE:
        return "BUS_WRITE";
    case OP_WRITE_V1:
        return "WRITE_V1";
    case OP_WRITE_V3:
        return "WRITE_V3";
    case OP_REQUEST_INFO:
        return "REQUEST_INFO";
    case OP_SET_BOOT_TARGET:
        return "SET_BOOT_TARGET";
    case OP_UPDATE_BEGIN:
        return "UPDATE_BEGIN";
    case OP_PAGE_ERASE:
        return "PAGE_ERASE";
    case OP_PAGE_CHECK:
        return "PAGE_CHECK";
    case OP_PAGE_WRITE:
        return "PAGE_WRITE";
    case OP_RESTART:
        return "RESTART";
    default:
        return nullptr;
    }
}

// `digits` is a minimum width: 0x1FF0 with 6 digits gives 0x001FF0, and a larger value is printed
// in full.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

// Names match in any letter case, as on a FAT volume.
std::optional<DeviceFile> device_file_by_name(const std::string& name) {
    for (DeviceFile f : {DeviceFile::Command, DeviceFile::Dump, DeviceFile::Info})
        if (strcasecmp(name.c_str(), device_file_name(f)) == 0)
            return f;
    return std::nullopt;
}

const char* device_file_name(DeviceFile file) {
    switch (file) {
    case DeviceFile::Command:
        return kCommandFileName;
    case DeviceFile::Dump:
        return kDumpFileName;
    case DeviceFile::Info:
        return kInfoFileName;
    }
    return "";
}

// Brings the device up with its page store already holding a boot loader and a firmware image,
// both built from the configuration. A null card means an empty slot.
Device::Device(DeviceConfig config, std::unique_ptr<Card> card, Clock& clock)
    : config_(std::move(config)), card_(card ? std::move(card) : std::make_unique<NoCard>()),
      clock_(clock), random_(config_.faults.seed), start_ms_(clock.now_ms()),
      reply_(kInfoReplySize, 0) {
    cipher_.set_key(config_.key.data(), config_.key.size());
    // Tested by type, so a NoCard passed in by the caller counts as an empty slot just like null.
    slot_empty_ = dynamic_cast<NoCard*>(card_.get()) != nullptr;
    identity_ = config_.identity;
    if (config_.start_in_boot_loader) {
        mode_ = DeviceMode::BootLoader;
        // The target is set along with the mode, so a restart returns to the boot loader until
        // SET_BOOT_TARGET selects the firmware.
        boot_target_loader_ = true;
    }
    const std::vector<std::uint8_t> boot = firmware_recipe::boot_loader_image(config_.boot_loader);
    std::copy(boot.begin(), boot.end(), page_store_.begin() + (kBootLoaderBase - kPageStoreBase));
    const std::vector<std::uint8_t> firmware = firmware_recipe::firmware_image(config_.identity);
    std::copy(firmware.begin(), firmware.end(),
              page_store_.begin() + (kFirmwareBase - kPageStoreBase));
    if (!config_.trace_path.empty())
        trace_file_.open(config_.trace_path, std::ios::out | std::ios::trunc);
}

Device::~Device() = default;

// A rate of 0 or less returns before drawing a number, so a disabled fault leaves the random
// sequence of the others unchanged. Draws lie below 1.0, so a rate of 1.0 always hits.
bool Device::chance(double rate) {
    if (rate <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < rate;
}

// Unplugging is permanent: once a limit is reached the flag stays set and UNPLUGGED is recorded a
// single time. A negative limit turns that trigger off, and a command limit of 0 unplugs at the
// first check.
bool Device::check_unplugged() {
    // Every file call passes here: the hand takes cards out between them.
    take_card_out_when_due();
    if (!unplugged_) {
        const Faults& f = config_.faults;
        if (f.unplug_after_commands >= 0 && stats_.blocks_executed >= f.unplug_after_commands)
            unplugged_ = true;
        if (f.unplug_after_ms >= 0 && clock_.now_ms() - start_ms_ >= f.unplug_after_ms)
            unplugged_ = true;
        if (unplugged_)
            record("UNPLUGGED");
    }
    return unplugged_;
}

// Returns whether the device is still away, and completes the restart on the first call at or
// after back_at_ms_. With restart_never_returns it stays away for good.
bool Device::check_restarting() {
    if (!restarting_ || config_.faults.restart_never_returns)
        return restarting_;
    if (clock_.now_ms() < back_at_ms_)
        return true;
    restarting_ = false;
    update_open_ = false;
    const std::uint8_t* firmware = page_store_.data() + (kFirmwareBase - kPageStoreBase);
    // Firmware starts only if it is the chosen target and its image is valid; otherwise the boot
    // loader takes over. The identity is read from the stored image, so pages written during an
    // update decide what the device calls itself afterwards.
    if (!boot_target_loader_ && firmware_recipe::firmware_image_valid(firmware)) {
        mode_ = DeviceMode::Normal;
        identity_ = firmware_recipe::firmware_image_identity(firmware);
    } else {
        mode_ = DeviceMode::BootLoader;
    }
    record(std::string("BACK ") + (mode_ == DeviceMode::Normal ? identity_ : config_.boot_loader));
    return false;
}

bool Device::file_present(DeviceFile) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (check_restarting())
        return false;
    // Only the Vanish kind of unplugging hides the files. With another kind they stay listed while
    // read() answers -EIO.
    return !(check_unplugged() && config_.faults.unplug_kind == UnplugKind::Vanish);
}

std::uint64_t Device::file_size(DeviceFile file) {
    std::lock_guard<std::mutex> guard(mutex_);
    switch (file) {
    case DeviceFile::Command:
        return command_.size();
    case DeviceFile::Dump:
        return kDumpFileSize;
    case DeviceFile::Info:
        return kInfoFileSize;
    }
    return 0;
}

// Returns the number of bytes read, 0 at the end of the file, or a negative errno. Unplugging is
// checked first, so it gives -EIO even during a restart, which alone would give -ENOENT.
long Device::read(DeviceFile file, std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (check_unplugged())
        return -EIO;
    if (check_restarting())
        return -ENOENT;
    switch (file) {
    case DeviceFile::Command: {
        if (offset >= command_.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(length, command_.size() - offset);
        std::memcpy(dst, command_.data() + offset, n);
        return static_cast<long>(n);
    }
    case DeviceFile::Dump:
        return read_dump(dst, length, offset);
    case DeviceFile::Info: {
        if (offset >= kInfoFileSize)
            return 0;
        const std::size_t n = std::min<std::size_t>(length, kInfoFileSize - offset);
        const std::string& identity = mode_ == DeviceMode::Normal ? identity_ : config_.boot_loader;
        // Each byte is worked out from its absolute file position, so reads of any offset and
        // length agree. The reply buffer comes first, the identity text starts at kIdentityOffset,
        // and the remaining bytes are zero.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t at = offset + i;
            std::uint8_t value = 0;
            if (at < reply_.size())
                value = reply_[at];
            else if (at >= kIdentityOffset && at - kIdentityOffset < identity.size() &&
                     !config_.faults.identity_hidden)
                value = static_cast<std::uint8_t>(identity[at - kIdentityOffset]);
            dst[i] = value;
        }
        return static_cast<long>(n);
    }
    }
    return -EIO;
}

// Applies the configured faults in a fixed order: delay, failed read, short read, card lines, then
// bit flip. The mutex stays held during the delay, so other callers wait as well.
long Device::read_dump(std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
    ++stats_.dump_reads;
    const Faults& f = config_.faults;
    if (f.read_delay_ms > 0)
        clock_.wait_ms(f.read_delay_ms);
    if (chance(f.failing_read_rate))
        return -EIO;
    if (offset >= kDumpFileSize)
        return 0;
    std::size_t n = std::min<std::size_t>(length, kDumpFileSize - offset);
    // Cuts the read to a random number of whole 512-byte sectors, always fewer than asked for:
    // 32768 bytes are 64 sectors, so 0 to 63 remain. Under one sector, nothing is returned.
    if (chance(f.short_read_rate)) {
        const std::size_t sectors = n / 512;
        n = sectors == 0 ? 0 : (random_() % sectors) * 512;
    }
    read_card(static_cast<std::uint32_t>(offset), dst, n);
    // Set by the first read after a successful programming command and kept until the card
    // changes. It is what lets a later CARD_START schedule the card's removal.
    card_read_back_ = card_read_back_ || card_changed_;
    // The first read of the empty slot starts the wait for the next card. Testing in_at_ms_ < 0
    // stops further reads from pushing that time back.
    if (slot_empty_ && auto_in_ms_ >= 0 && in_at_ms_ < 0 && !queued_.empty())
        in_at_ms_ = clock_.now_ms() + auto_in_ms_;
    // The bytes a bit flip may hit: the whole read, or its overlap with the
    // flaky range.
    std::uint64_t from = 0, to = n;
    // Turns the flaky card range into positions within this read. For offset 0x8000, length 0x8000
    // and range 0x9000 to 0x9003, from is 0x1000 and to is 0x1004. A range outside the read leaves
    // from >= to, so no bit flips.
    if (f.bit_flip_first <= f.bit_flip_last) {
        from = std::max<std::uint64_t>(offset, f.bit_flip_first) - offset;
        to = std::min<std::uint64_t>(offset + n, std::uint64_t(f.bit_flip_last) + 1);
        to = to > offset ? to - offset : 0;
    }
    // chance() comes last, so a random number is drawn only for a read that can still be hit.
    if (from < to && (f.bit_flip_reads < 0 || flips_ < f.bit_flip_reads) &&
        chance(f.bit_flip_rate)) {
        std::uint64_t bit = 0;
        // Without a bit list the position is random. With one, it follows the flip count: for
        // flips_ = 5, a 4-byte range and bits {0, 7}, the byte is from + 1 and the bit is 7.
        if (f.bit_flip_bits.empty())
            bit = from * 8 + random_() % ((to - from) * 8);
        else
            bit =
                (from + static_cast<std::uint64_t>(flips_) % (to - from)) * 8 +
                static_cast<std::uint64_t>(
                    f.bit_flip_bits[static_cast<std::size_t>(flips_) % f.bit_flip_bits.size()] & 7);
        dst[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ++flips_;
    }
    return static_cast<long>(n);
}

// Reads the card through its faulty lines. A negative line number turns that fault off, and an
// empty slot has no line faults.
void Device::read_card(std::uint32_t address, std::uint8_t* dst, std::size_t length) {
    const Faults& f = config_.faults;
    if (slot_empty_ || f.stuck_address_line < 0) {
        card_->read(address, dst, length);
    } else {
        // The card sees the line at its stuck level: each run of addresses
        // in which the line keeps one level is read from the run the forced
        // line points to.
        const std::uint32_t line = 1u << f.stuck_address_line;
        for (std::size_t done = 0; done < length;) {
            const std::uint32_t at = address + static_cast<std::uint32_t>(done);
            const std::size_t run = std::min<std::size_t>(length - done, line - (at & (line - 1)));
            card_->read(f.stuck_address_level ? at | line : at & ~line, dst + done, run);
            done += run;
        }
    }
    // Applied to the bytes already read, forcing one bit of each to the dead level.
    if (!slot_empty_ && f.dead_data_line >= 0) {
        const auto line = static_cast<std::uint8_t>(1u << f.dead_data_line);
        for (std::size_t i = 0; i < length; ++i)
            dst[i] = static_cast<std::uint8_t>(f.dead_data_level ? dst[i] | line : dst[i] & ~line);
    }
}

// Returns 0 or a negative errno. Opening without truncation keeps both the contents and the count
// of blocks already run.
int Device::open_command(bool truncate) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (check_unplugged())
        return config_.faults.unplug_kind == UnplugKind::Vanish ? -ENOENT : -EIO;
    if (check_restarting())
        return -ENOENT;
    if (config_.faults.cmd_create_fails)
        return -EACCES;
    if (truncate) {
        command_.clear();
        // Without this reset, blocks written to the emptied file would be taken as already run.
        command_executed_ = 0;
    }
    return 0;
}

// Growing pads with zeros, but no block runs here; that happens only in write_command().
int Device::truncate_command(std::uint64_t size) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (away())
        return -EIO;
    if (config_.faults.cmd_create_fails)
        return -EACCES;
    if (size > kCommandFileMax)
        return -EFBIG;
    command_.resize(static_cast<std::size_t>(size), 0);
    // The count must stay a whole number of blocks within the file: a cut to 1300 bytes leaves 2
    // full blocks, so at most 1024.
    command_executed_ = std::min(command_executed_, command_.size() / kBlockSize * kBlockSize);
    return 0;
}

// Stores the bytes, then runs each complete block that is due before returning. The write's result
// can therefore report a failure that happened while the blocks were running.
long Device::write_command(const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
    std::lock_guard<std::mutex> guard(mutex_);
    ++stats_.command_writes;
    if (config_.faults.write_delay_ms > 0)
        clock_.wait_ms(config_.faults.write_delay_ms);
    if (away() || config_.faults.cmd_write_fails)
        return -EIO;
    // Subtracting from the limit instead of adding offset and length avoids an overflow for huge
    // offsets.
    if (offset > kCommandFileMax || length > kCommandFileMax - offset)
        return -EFBIG;
    // An empty write changes nothing, not even the size (and may come without
    // a buffer).
    if (length == 0)
        return 0;
    const std::size_t end = static_cast<std::size_t>(offset) + length;
    if (command_.size() < end)
        command_.resize(end, 0);
    std::memcpy(command_.data() + offset, data, length);
    // Blocks run in file order; a block rewritten in place runs again.
    command_executed_ = std::min<std::size_t>(command_executed_, offset / kBlockSize * kBlockSize);
    // An incomplete block waits for more data: after 700 bytes one block has run and 188 bytes
    // remain. After a rewrite at offset 700 the loop starts again at 512 and goes through to the
    // end of the file.
    while (command_executed_ + kBlockSize <= command_.size()) {
        // Asked again before each block, because an earlier one may have reached the unplug limit.
        // With a limit of 3, a write of 17 valid blocks runs 3 and returns -EIO.
        if (away())
            return -EIO;
        const std::uint8_t* block = command_.data() + command_executed_;
        // Fails before the block is run or counted, so update_open_ stays as it was and the block
        // remains pending.
        if (config_.faults.update_begin_fails && mode_ == DeviceMode::BootLoader &&
            block_is_valid(block) && block_opcode(block) == OP_UPDATE_BEGIN) {
            record("UPDATE_BEGIN write-failed");
            return -EIO;
        }
        execute_block(block);
        command_executed_ += kBlockSize;
    }
    return static_cast<long>(length);
}

// Opens with truncation first, so the blocks run from offset 0 whatever the previous send left
// behind.
long Device::write_command_file(const std::uint8_t* data, std::size_t length) {
    const int opened = open_command(true);
    if (opened < 0)
        return opened;
    return write_command(data, length, 0);
}

// Lets a block through only if its marker and checksum match; a bad one is counted and recorded,
// and the next block still runs.
void Device::execute_block(const std::uint8_t* block) {
    if (block[0] != kBlockMarker) {
        ++stats_.blocks_bad_marker;
        record("IGNORED bad-marker");
        return;
    }
    const std::uint16_t crc = block_crc16(block);
    // The checksum is stored high byte first, unlike the little-endian opcode.
    if (block[kCrcOffset] != (crc >> 8) || block[kCrcOffset + 1] != (crc & 0xFF)) {
        ++stats_.blocks_bad_crc;
        record("IGNORED bad-crc");
        return;
    }
    // Counts blocks that passed both checks, even if their command is rejected later. The
    // unplug_after_commands limit is compared with this number.
    ++stats_.blocks_executed;
    const std::uint16_t opcode = get_le16(block + kOpcodeOffset);
    switch (mode_) {
    case DeviceMode::Normal:
        execute_normal(opcode, block);
        break;
    case DeviceMode::BootLoader:
        execute_firmware(opcode, block);
        break;
    }
}

// Handles the card commands, which exist only in normal mode, and hands the other opcodes to
// execute_firmware().
void Device::execute_normal(std::uint16_t opcode, const std::uint8_t* block) {
    switch (opcode) {
    case OP_CARD_START:
        // A due card goes in before the start, so the start acts on the new card.
        put_next_card_in_when_due();
        card_->start();
        record("CARD_START");
        // Removal is scheduled only for a card that has been programmed and read back, and only
        // once, so repeated starts don't postpone it.
        if (auto_out_ms_ >= 0 && card_read_back_ && out_at_ms_ < 0)
            out_at_ms_ = clock_.now_ms() + auto_out_ms_;
        return;
    case OP_BUS_WRITE: {
        const std::uint32_t address = get_le24(block + kBusWriteAddressOffset);
        const std::uint8_t value = block[kBusWriteValueOffset];
        card_->bus_write(address, value);
        record("BUS_WRITE " + hex(address, 6) + " " + hex(value, 2));
        return;
    }
    case OP_WRITE_V1:
        write_v1(block);
        return;
    case OP_WRITE_V3:
        write_v3(block);
        return;
    case OP_REQUEST_INFO:
        // Clearing first keeps the check value of an earlier PAGE_CHECK from showing behind the
        // key.
        std::fill(reply_.begin(), reply_.end(), 0);
        std::copy(config_.key.begin(), config_.key.end(), reply_.begin());
        record("REQUEST_INFO");
        return;
    default:
        execute_firmware(opcode, block);
        return;
    }
}

// Serves both modes: info, boot target, restart and page check work in either, while beginning an
// update, erasing and writing need the boot loader. Outside it those three break out of the switch
// and are recorded as unsupported.
void Device::execute_firmware(std::uint16_t opcode, const std::uint8_t* block) {
    const bool loader = mode_ == DeviceMode::BootLoader;
    switch (opcode) {
    case OP_REQUEST_INFO:
        std::fill(reply_.begin(), reply_.end(), 0);
        std::copy(config_.key.begin(), config_.key.end(), reply_.begin());
        record("REQUEST_INFO");
        return;
    case OP_SET_BOOT_TARGET: {
        const std::uint8_t* target = block + kBootTargetOffset;
        // Accepts the four letters BOOT or four 0xFF bytes; anything else keeps the old target.
        // The choice takes effect when a restart completes.
        if (std::memcmp(target, "BOOT", 4) == 0) {
            boot_target_loader_ = true;
            record("SET_BOOT_TARGET BOOT");
        } else if (get_le32(target) == 0xFFFFFFFFu) {
            boot_target_loader_ = false;
            record("SET_BOOT_TARGET FIRMWARE");
        } else {
            ++stats_.blocks_rejected;
            record("SET_BOOT_TARGET bad-target");
        }
        return;
    }
    case OP_RESTART:
        restart();
        return;
    case OP_PAGE_CHECK: {
        // Check value: CRC-16/XMODEM of the 1024 bytes of the page.
        const std::uint32_t address = get_le32(block + kPageAddressOffset);
        // Cleared before the address is checked, so a rejected request reads back as zeros and not
        // as the previous page's value.
        std::fill(reply_.begin(), reply_.end(), 0);
        std::uint16_t check = 0;
        // Accepts any aligned page in the page store, a wider range than the firmware area to
        // which erasing and writing are limited. The lower bound is tested before the subtraction,
        // which would wrap for smaller addresses.
        if (address % kFirmwarePageSize == 0 && address >= kPageStoreBase &&
            address - kPageStoreBase + kFirmwarePageSize <= kPageStoreSize) {
            check = firmware_recipe::page_check(page_store_.data() + (address - kPageStoreBase));
            put_le16(reply_.data(), check);
            record("PAGE_CHECK " + hex(address, 8) + " " + hex(check, 4));
        } else {
            ++stats_.blocks_rejected;
            record("PAGE_CHECK " + hex(address, 8) + " bad-address");
        }
        return;
    }
    case OP_UPDATE_BEGIN:
        if (!loader)
            break;
        update_open_ = true;
        record("UPDATE_BEGIN");
        return;
    case OP_PAGE_ERASE: {
        if (!loader)
            break;
        const std::uint32_t address = get_le32(block + kPageAddressOffset);
        std::string line = "PAGE_ERASE " + hex(address, 8);
        // Needs an open update, a page-aligned address and a page wholly inside the firmware area.
        // A misaligned address is also recorded as protected.
        if (!update_open_ || address % kFirmwarePageSize != 0 ||
            !firmware_range(address, kFirmwarePageSize)) {
            ++stats_.blocks_rejected;
            record(line + (update_open_ ? " protected" : " no-update"));
            return;
        }
        std::fill_n(page_store_.begin() + (address - kPageStoreBase), kFirmwarePageSize, 0xFF);
        record(line);
        return;
    }
    case OP_PAGE_WRITE:
        if (!loader)
            break;
        page_write(block);
        return;
    default:
        break;
    }
    ++stats_.blocks_unknown;
    const char* name = opcode_name(opcode);
    // The temporary from hex() lives to the end of the full expression, by which time the string
    // has copied its text.
    record(std::string("UNSUPPORTED ") + (name ? name : hex(opcode, 4).c_str()));
}

// Only starts the restart: mode_ stays as it is until check_restarting() finds the time reached.
void Device::restart() {
    record(std::string("RESTART ") + (boot_target_loader_ ? "BOOT" : "FIRMWARE"));
    restarting_ = true;
    back_at_ms_ = clock_.now_ms() + config_.restart_ms;
    update_open_ = false;
    // Emptying the file also ends the loop in write_command(), so blocks that follow a RESTART in
    // the same file don't run.
    command_.clear();
    command_executed_ = 0;
    std::fill(reply_.begin(), reply_.end(), 0);
}

bool Device::firmware_range(std::uint32_t address, std::size_t length) const {
    // Computed in 64 bits, so an address near the top of the 32-bit range can't wrap round and
    // pass as in range.
    const std::uint64_t end = static_cast<std::uint64_t>(address) + length;
    return address >= kFirmwareBase && end <= kFirmwareBase + firmware_recipe::kFirmwareSize;
}

// Writes up to kPageWriteMaxData bytes at any firmware address, with no alignment needed. The
// bad-page fault looks only at the page of the first byte.
void Device::page_write(const std::uint8_t* block) {
    const std::uint32_t address = get_le32(block + kPageAddressOffset);
    const std::size_t length = get_le16(block + kPageWriteLengthOffset);
    std::string line = "PAGE_WRITE " + hex(address, 8) + " " + std::to_string(length);
    if (!update_open_ || length == 0 || length > kPageWriteMaxData ||
        !firmware_range(address, length)) {
        ++stats_.blocks_rejected;
        record(line + (update_open_ ? " bad-range" : " no-update"));
        return;
    }
    const int page = static_cast<int>((address - kFirmwareBase) / kFirmwarePageSize);
    if (page == config_.faults.bad_firmware_page) {
        ++stats_.blocks_rejected;
        record(line + " bad-page");
        return;
    }
    // The payload comes masked with the device key: byte i of the firmware
    // image XOR key byte (i mod 8). Flash only clears bits.
    std::uint8_t* page_bytes = page_store_.data() + (address - kPageStoreBase);
    for (std::size_t n = 0; n < length; ++n) {
        // The key position follows the offset in the firmware image, not in the block, so pieces
        // may start anywhere: at kFirmwareBase + 10 the first byte uses key byte 2.
        const std::size_t index = address - kFirmwareBase + n;
        const std::uint8_t data = block[kPageWriteDataOffset + n] ^ config_.key[index % 8];
        // Writing over bytes that weren't erased mixes old and new: 0xF0 stored and 0x3C written
        // leave 0x30. PAGE_ERASE must therefore come first.
        page_bytes[n] &= data;
    }
    record(line);
}

void Device::write_v1(const std::uint8_t* block) {
    const std::uint32_t address = get_le24(block + kWriteV1AddressOffset);
    const std::size_t length = get_le16(block + kWriteV1LengthOffset);
    std::string line = "WRITE_V1 " + hex(address, 6) + " " + std::to_string(length);
    // Checked before the copy, because `data` holds only kWriteV1MaxData bytes.
    if (length == 0 || length > kWriteV1MaxData) {
        ++stats_.blocks_rejected;
        record(line + " bad-length");
        return;
    }
    // Deciphering works in place on this copy, so the command file keeps the bytes as they were
    // sent. Only whole groups of 8 are deciphered: for a length of 20 at address 0, the last 4
    // bytes stay as they came.
    std::uint8_t data[kWriteV1MaxData];
    std::memcpy(data, block + kWriteV1DataOffset, length);
    // A piece that starts a window carries its first 256 bytes enciphered.
    if (address == 0)
        for (std::size_t at = 0; at + 8 <= std::min<std::size_t>(length, 256); at += 8)
            cipher_.decipher_block(data + at);
    program(ChipFamily::V1, address, data, length, line);
}

void Device::write_v3(const std::uint8_t* block) {
    const std::uint32_t address = get_le32(block + kWriteV3AddressOffset);
    const std::uint32_t length = get_le32(block + kWriteV3LengthOffset);
    std::string line = "WRITE_V3 " + hex(address, 6) + " " + std::to_string(length);
    // The address field is 32 bits wide, but only values below 0x1000000 are accepted.
    if (block[3] != 0xFF || address >= (1u << 24)) {
        ++stats_.blocks_rejected;
        record(line + " bad-format");
        return;
    }
    if (length == 0 || length > kWriteV3MaxData) {
        ++stats_.blocks_rejected;
        record(line + " bad-length");
        return;
    }
    // A copy again, so that the block in the command file stays enciphered; data shorter than 8
    // bytes is programmed as sent.
    std::uint8_t data[kWriteV3MaxData];
    std::memcpy(data, block + kWriteV3DataOffset, length);
    // The first 8 data bytes of every block are enciphered.
    if (length >= 8)
        cipher_.decipher_block(data);
    program(ChipFamily::V3, address, data, length, line);
}

// Passes the deciphered data to the card, which decides the outcome. Only success marks the card
// as changed; otherwise the reason is added to the trace line and the block counts as rejected.
void Device::program(ChipFamily family, std::uint32_t address, const std::uint8_t* data,
                     std::size_t length, std::string line) {
    const ProgramResult result = card_->program(family, address, data, length);
    if (result == ProgramResult::Programmed)
        card_changed_ = true;
    if (result != ProgramResult::Programmed) {
        ++stats_.blocks_rejected;
        line += std::string(" ") + to_string(result);
    }
    record(line);
}

void Device::record(const std::string& line) {
    if (config_.keep_trace)
        trace_.push_back(line);
    // Flushed line by line, so the trace on disk is complete even if the process is killed.
    if (trace_file_.is_open())
        trace_file_ << line << '\n' << std::flush;
}

DeviceStats Device::stats() {
    std::lock_guard<std::mutex> guard(mutex_);
    return stats_;
}

std::vector<std::string> Device::trace() {
    std::lock_guard<std::mutex> guard(mutex_);
    return trace_;
}

void Device::clear_trace() {
    std::lock_guard<std::mutex> guard(mutex_);
    trace_.clear();
}

// Not a plain getter: it may take a due card out or mark the device unplugged at this moment.
bool Device::unplugged() {
    std::lock_guard<std::mutex> guard(mutex_);
    return check_unplugged();
}

// A restart that is due is completed first, so the answer is the mode the device has come back in.
DeviceMode Device::mode() {
    std::lock_guard<std::mutex> guard(mutex_);
    check_restarting();
    return mode_;
}

bool Device::restarting() {
    std::lock_guard<std::mutex> guard(mutex_);
    return check_restarting();
}

std::string Device::identity() {
    std::lock_guard<std::mutex> guard(mutex_);
    check_restarting();
    return mode_ == DeviceMode::Normal ? identity_ : config_.boot_loader;
}

// `k` counts pages from kFirmwareBase and must name one inside the page store. The result is a
// copy.
std::vector<std::uint8_t> Device::firmware_page(int k) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto begin = page_store_.begin() + (kFirmwareBase - kPageStoreBase) +
                       static_cast<std::ptrdiff_t>(k) * kFirmwarePageSize;
    return std::vector<std::uint8_t>(begin, begin + kFirmwarePageSize);
}

// A longer image is cut at kFirmwareSize, and a shorter one leaves the old bytes behind it. The
// reported identity changes only when a restart next brings the firmware up.
void Device::set_firmware(const std::vector<std::uint8_t>& image) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::copy(image.begin(), image.begin() + std::min(image.size(), firmware_recipe::kFirmwareSize),
              page_store_.begin() + (kFirmwareBase - kPageStoreBase));
}

// Swaps the card directly, without the queue, the trace or the removal hook, and gives the old one
// to the caller. Null empties the slot, and an empty slot hands back its NoCard.
std::unique_ptr<Card> Device::insert_card(std::unique_ptr<Card> card) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::unique_ptr<Card> old = std::move(card_);
    // Must be read before the next line moves the card away.
    slot_empty_ = !card;
    card_ = card ? std::move(card) : std::make_unique<NoCard>();
    card_changed_ = card_read_back_ = false;
    return old;
}

void Device::queue_card(std::unique_ptr<Card> card) {
    std::lock_guard<std::mutex> guard(mutex_);
    queued_.push_back(std::move(card));
}

std::size_t Device::queued_cards() {
    std::lock_guard<std::mutex> guard(mutex_);
    return queued_.size();
}

void Device::remove_card() {
    std::lock_guard<std::mutex> guard(mutex_);
    take_card_out();
}

bool Device::insert_next_card() {
    std::lock_guard<std::mutex> guard(mutex_);
    return put_next_card_in();
}

// Carries out due changes before answering, removal first, so asking can itself change what is in
// the slot.
bool Device::card_in_slot() {
    std::lock_guard<std::mutex> guard(mutex_);
    take_card_out_when_due();
    put_next_card_in_when_due();
    return !slot_empty_;
}

// The hook runs while mutex_ is held, so it must not call the device's locking methods; that would
// deadlock.
void Device::set_removal_hook(std::function<void(const Card&)> hook) {
    std::lock_guard<std::mutex> guard(mutex_);
    removal_hook_ = std::move(hook);
}

// A negative time turns that half off. With 200 and 300: a start at 1000 after a read-back makes
// removal due at 1200, the next file call takes the card out, an empty-slot read at 1500 makes
// insertion due at 1800, and the first CARD_START from then on puts the next card in.
void Device::set_auto_change(int out_ms, int in_ms) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto_out_ms_ = out_ms;
    auto_in_ms_ = in_ms;
}

void Device::take_card_out() {
    // Cancels a pending removal, which would otherwise hit the card inserted next.
    out_at_ms_ = -1;
    card_changed_ = card_read_back_ = false;
    if (slot_empty_)
        return;
    record("CARD_OUT " + card_->describe());
    if (removal_hook_)
        removal_hook_(*card_);
    // The card stays owned here after leaving the slot, so it outlives the hook call.
    removed_.push_back(std::move(card_));
    card_ = std::make_unique<NoCard>();
    slot_empty_ = true;
}

bool Device::put_next_card_in() {
    in_at_ms_ = -1;
    // Runs before the queue is looked at, so with no card queued the call still empties the slot
    // and returns false.
    take_card_out();
    if (queued_.empty())
        return false;
    card_ = std::move(queued_.front());
    queued_.pop_front();
    slot_empty_ = false;
    record("CARD_IN " + card_->describe());
    return true;
}

void Device::take_card_out_when_due() {
    if (out_at_ms_ >= 0 && clock_.now_ms() >= out_at_ms_)
        take_card_out();
}

void Device::put_next_card_in_when_due() {
    // The next card goes in only after the program has read the empty
    // slot, so however slowly it looks, it sees the card out; and the
    // reader notices it at a card start, so however quickly the hand
    // moves, the look that read the empty slot (its chip probe included)
    // ends before the card is there.
    if (in_at_ms_ >= 0 && clock_.now_ms() >= in_at_ms_)
        put_next_card_in();
}

} // namespace quelpa::emu
