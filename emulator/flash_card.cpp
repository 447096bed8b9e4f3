#include "flash_card.h"

#include <algorithm>
#include <cstring>

#include "device/protocol.h"

namespace quelpa::emu {

namespace {

struct AddressSet {
    std::uint32_t first;
    std::uint32_t second;
};

AddressSet address_set(ChipFamily family) {
    const FlashFamily& f = family_row(family);
    return AddressSet{f.first, f.second};
}

// The chip decodes only its low address lines for command cycles.
constexpr std::uint32_t kCommandAddressMask = 0xFFF;

} // namespace

const FlashFamily& family_row(ChipFamily family) {
    return *flash_family(family == ChipFamily::V1 ? FLASH_TYPE_V1 : FLASH_TYPE_V3);
}

ChipIds chip_ids(ChipFamily family) {
    const FlashFamily& f = family_row(family);
    return ChipIds{f.manufacturer, f.device};
}

FlashCard::FlashCard(const FlashCardConfig& config, Clock& clock,
                     const std::vector<std::uint8_t>& initial)
    : config_(config), clock_(clock) {
    if (config_.capacity == 0)
        config_.capacity = family_row(config_.family).capacity;
    if (config_.capacity < kSectorSize)
        config_.capacity = kSectorSize;
    array_.assign(config_.capacity, 0xFF);
    std::copy_n(initial.begin(), std::min<std::size_t>(initial.size(), array_.size()),
                array_.begin());
    if (config_.erase_running_ms > 0) {
        // The erase began before: the array is erased already, reads show
        // the busy status until it ends.
        std::fill(array_.begin(), array_.end(), 0xFF);
        busy_until_ms_ = clock_.now_ms() + config_.erase_running_ms;
    }
}

std::uint32_t FlashCard::window_offset() const {
    return static_cast<std::uint32_t>(registers_[0]) * kWindowUnit;
}

std::uint32_t FlashCard::flash_offset(std::uint32_t address) const {
    // Address lines above the chip's size are not connected: offsets wrap.
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(window_offset()) + (address & (kCardSpace - 1))) %
        array_.size());
}

bool FlashCard::erase_busy() {
    return busy_forever_ || clock_.now_ms() < busy_until_ms_;
}

void FlashCard::read(std::uint32_t address, std::uint8_t* dst, std::size_t length) {
    if (erase_busy()) {
        // DQ7 low (erase not done), DQ3 high (erase running), DQ6 and DQ2
        // toggling on every read: never 0xFF. The device spends one status
        // read of its own on every request, so the same address never reads
        // the same twice running.
        toggle_ ^= 0x44;
        for (std::size_t i = 0; i < length; ++i) {
            toggle_ ^= 0x44;
            dst[i] = static_cast<std::uint8_t>(0x08 | toggle_);
        }
        return;
    }
    if (query_) {
        // An x8 chip answers query offset k at address k; an x16 chip in byte
        // mode at 2k and 2k + 1.
        const bool byte_mode = family_row(config_.family).cfi == CfiAddressing::ByteMode;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(address + i) & (kCardSpace - 1);
            dst[i] = query_byte(byte_mode ? a / 2 : a);
        }
        return;
    }
    if (identify_) {
        const ChipIds ids = chip_ids(config_.family);
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(address + i) % 64;
            dst[i] = a == 0 ? ids.manufacturer : a == 1 ? ids.device : 0x00;
        }
        return;
    }
    // Runs of the array at once: up to the card space's end or the array's.
    for (std::size_t done = 0; done < length;) {
        const std::uint32_t a = static_cast<std::uint32_t>(address + done) & (kCardSpace - 1);
        const std::uint32_t offset = flash_offset(a);
        const std::size_t n =
            std::min<std::size_t>({length - done, kCardSpace - a, array_.size() - offset});
        std::memcpy(dst + done, array_.data() + offset, n);
        done += n;
    }
}

void FlashCard::bus_write(std::uint32_t address, std::uint8_t value) {
    address &= kCardSpace - 1;
    if (address == kRegisterUnlockAddress) {
        if (value == kRegisterUnlock[static_cast<std::size_t>(unlock_progress_)]) {
            if (++unlock_progress_ == static_cast<int>(kRegisterUnlock.size())) {
                unlocked_ = true;
                unlock_progress_ = 0;
            }
        } else {
            // A wrong byte restarts the sequence (it may itself begin a new one).
            unlock_progress_ = value == kRegisterUnlock[0] ? 1 : 0;
        }
        return;
    }
    if (address >= kRegisterWindow && address <= kRegisterSpare) {
        if (unlocked_)
            registers_[address - kRegisterWindow] = value;
        return;
    }
    if (work_mode())
        chip_command(address, value);
}

void FlashCard::chip_command(std::uint32_t address, std::uint8_t value) {
    if (erase_busy())
        return; // the chip ignores commands while it erases
    if (program_next_) {
        program_next_ = false;
        program_byte(flash_offset(address), value);
        ++programmed_bytes_;
        return;
    }
    if (value == 0xF0) {
        identify_ = false;
        query_ = false;
        cycle_ = 0;
        return;
    }
    const AddressSet set = address_set(config_.family);
    const std::uint32_t a = address & kCommandAddressMask;
    if (config_.cfi && cycle_ == 0 && value == 0x98 &&
        a == family_row(config_.family).cfi_query_address) {
        query_ = true;
        return;
    }
    const int cycle = cycle_;
    cycle_ = 0;
    switch (cycle) {
    case 0:
    case 3:
        if (a == set.first && value == 0xAA)
            cycle_ = cycle + 1;
        return;
    case 1:
    case 4:
        if (a == set.second && value == 0x55)
            cycle_ = cycle + 1;
        return;
    case 2:
        if (a != set.first)
            return;
        if (value == 0x90)
            identify_ = true;
        else if (value == 0x80)
            cycle_ = 3;
        else if (value == 0xA0)
            program_next_ = true;
        return;
    case 5:
        if (value == 0x10 && a == set.first)
            start_erase(0, static_cast<std::uint32_t>(array_.size()), config_.chip_erase_ms);
        else if (value == 0x30)
            start_erase(flash_offset(address) & ~(kSectorSize - 1), kSectorSize,
                        config_.sector_erase_ms);
        return;
    default:
        return;
    }
}

std::uint8_t FlashCard::query_byte(std::uint32_t offset) const {
    // The query structure of a single-region chip of 64 KiB sectors, AMD's
    // command set (0x0002); its size is the largest 2^n the array holds.
    unsigned n = 16;
    while (n < 31 && (std::uint64_t{1} << (n + 1)) <= array_.size())
        ++n;
    const unsigned sectors = static_cast<unsigned>(array_.size() / kSectorSize) - 1;
    const bool byte_mode = family_row(config_.family).cfi == CfiAddressing::ByteMode;
    switch (offset) {
    case 0x10:
        return 'Q';
    case 0x11:
        return 'R';
    case 0x12:
        return 'Y';
    case 0x13:
        return 0x02; // AMD/Fujitsu standard command set
    case 0x15:
        return 0x40; // its extended table
    case 0x1B:
        return 0x45; // Vcc 4.5 V .. 5.5 V
    case 0x1C:
        return 0x55;
    case 0x1F:
        return 0x03; // a byte programs in 2^3 us
    case 0x21:
        return 0x0A; // a sector erases in 2^10 ms
    case 0x27:
        return static_cast<std::uint8_t>(n);
    case 0x28:
        return byte_mode ? 0x02 : 0x00; // x8/x16, or x8 only
    case 0x2C:
        return 0x01; // one erase region
    case 0x2D:
        return static_cast<std::uint8_t>(sectors & 0xFF);
    case 0x2E:
        return static_cast<std::uint8_t>(sectors >> 8);
    case 0x30:
        return 0x01; // sectors of 256 x 256 bytes
    default:
        return 0x00;
    }
}

void FlashCard::start_erase(std::uint32_t offset, std::uint32_t length, int latency_ms) {
    // The array is cleared at once; reads show the busy status until the
    // latency has passed, so nobody sees the difference.
    std::fill_n(array_.begin() + offset, std::min<std::size_t>(length, array_.size() - offset),
                0xFF);
    identify_ = false;
    query_ = false;
    ++erases_started_;
    if (config_.erase_never_finishes)
        busy_forever_ = true;
    else
        busy_until_ms_ = clock_.now_ms() + std::max(0, latency_ms);
}

void FlashCard::start() {
    unlocked_ = false;
    unlock_progress_ = 0;
    const std::uint8_t window = registers_[0];
    registers_.fill(0);
    if (config_.start_keeps_window)
        registers_[0] = window;
    identify_ = false;
    query_ = false;
    program_next_ = false;
    cycle_ = 0;
}

ProgramResult FlashCard::program(ChipFamily family, std::uint32_t address, const std::uint8_t* data,
                                 std::size_t length) {
    // The device drives the program sequence of the family the command
    // names; a chip of the other family never hears it.
    if (family != config_.family)
        return ProgramResult::OtherChip;
    if (erase_busy())
        return ProgramResult::Busy;
    identify_ = false;
    query_ = false;
    cycle_ = 0;
    for (std::size_t i = 0; i < length; ++i)
        program_byte(flash_offset(static_cast<std::uint32_t>(address + i)), data[i]);
    programmed_bytes_ += length;
    return ProgramResult::Programmed;
}

void FlashCard::program_byte(std::uint32_t offset, std::uint8_t value) {
    if (config_.bad_sector >= 0 &&
        offset / kSectorSize == static_cast<std::uint32_t>(config_.bad_sector))
        return;
    array_[offset] &= value;
}

std::string FlashCard::describe() const {
    return std::string("flash card ") + family_row(config_.family).name + " " +
           std::to_string(array_.size() / 1024) + " KiB";
}

} // namespace quelpa::emu
