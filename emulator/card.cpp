/*
 * Answers card reads by translating each card address into an offset in the stored image. The
 * layout picks the translation, and for a banked card the bank latched by the last matching bus
 * write takes part too. Reads go byte by byte, so one read may cross mirrors and regions.
 */
#include "card.h"

#include <cstring>

namespace quelpa::emu {

const char* to_string(ProgramResult result) {
    switch (result) {
    case ProgramResult::Programmed: return "programmed";
    case ProgramResult::NoFlash: return "no-flash";
    case ProgramResult::OtherChip: return "other-chip";
    case ProgramResult::Busy: return "busy";
    }
    return "?";
}

const char* to_string(HuCardLayout layout) {
    switch (layout) {
    case HuCardLayout::Linear: return "linear";
    case HuCardLayout::Split384: return "split";
    case HuCardLayout::Banked: return "banked";
    }
    return "?";
}

void NoCard::read(std::uint32_t, std::uint8_t* dst, std::size_t length) {
    std::memset(dst, 0xFF, length);
}

HuCardLayout HuCard::layout_for(std::size_t size) {
    if (size == kSplitSize)
        return HuCardLayout::Split384;
    if (size == kBankedSize)
        return HuCardLayout::Banked;
    return HuCardLayout::Linear;
}

// An empty image becomes one 0xFF byte, so the modulo in byte_at() never divides by zero.
HuCard::HuCard(std::vector<std::uint8_t> image, HuCardLayout layout)
    : image_(std::move(image)), layout_(layout) {
    if (image_.empty())
        image_.assign(1, 0xFF);
}

std::uint8_t HuCard::byte_at(std::uint32_t address) const {
    // Addresses past 1 MiB wrap to the start.
    address &= kCardSpace - 1;
    switch (layout_) {
    case HuCardLayout::Linear:
        return image_[address % image_.size()];
    case HuCardLayout::Split384:
        if (address < 0x80000)
            return image_[address & 0x3FFFF];
        // The last 128 KiB repeat through the upper half: 0xA0005 reads offset 0x40005.
        return image_[0x40000 + (address & 0x1FFFF)];
    case HuCardLayout::Banked:
        if (address < 0x80000)
            return image_[address];
        // With bank 2, address 0x80010 reads 0x80000 * 3 + 0x10 = 0x180010.
        return image_[0x80000 * (1 + static_cast<std::size_t>(bank_)) + (address - 0x80000)];
    }
    return 0xFF;
}

void HuCard::read(std::uint32_t address, std::uint8_t* dst, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        dst[i] = byte_at(static_cast<std::uint32_t>(address + i));
}

void HuCard::bus_write(std::uint32_t address, std::uint8_t) {
    // The 2.5 MiB mapper latches the bank from the address; the value is unused.
    if (layout_ == HuCardLayout::Banked && address >= 0x1FF0 && address <= 0x1FF3)
        bank_ = static_cast<int>(address - 0x1FF0);
}

std::string HuCard::describe() const {
    return "HuCard " + std::to_string(image_.size() / 1024) + " KiB " + to_string(layout_);
}

} // namespace quelpa::emu
