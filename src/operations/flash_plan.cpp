#include "operations/flash_plan.h"

#include <algorithm>

#include "operations/flash_chip.h"

namespace quelpa {

namespace {

int sectors_of(int size) {
    return (size + kEraseSectorSize - 1) / kEraseSectorSize;
}

// The sectors with `action` as "0-2, 4, 9-12", or "none".
std::string sector_list(const std::vector<SectorAction>& sectors, bool (*pick)(SectorAction)) {
    std::string out;
    const int n = static_cast<int>(sectors.size());
    for (int i = 0; i < n;) {
        if (!pick(sectors[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < n && pick(sectors[static_cast<std::size_t>(last + 1)]))
            ++last;
        out += (out.empty() ? "" : ", ") + std::to_string(i);
        if (last > i)
            out += "-" + std::to_string(last);
        i = last + 1;
    }
    return out.empty() ? "none" : out;
}

} // namespace

SectorAction sector_action(const std::uint8_t* card, const std::uint8_t* image, int n) {
    bool same = true;
    for (int i = 0; i < n; ++i) {
        if (card[i] == image[i])
            continue;
        // Programming only clears bits.
        if ((card[i] & image[i]) != image[i])
            return SectorAction::Erase;
        same = false;
    }
    return same ? SectorAction::Keep : SectorAction::Write;
}

EraseEstimate estimate_erase(const EraseTimes& times, int to_erase, long sector_bytes,
                             long all_bytes) {
    EraseEstimate e;
    e.sectors_ms = static_cast<std::int64_t>(to_erase) * (times.sector_ms + kSectorEraseCommandMs) +
                   static_cast<std::int64_t>(sector_bytes) * kWriteNsPerByte / 1000000;
    e.chip_ms =
        times.chip_ms + static_cast<std::int64_t>(all_bytes) * kWriteNsPerByte / 1000000;
    return e;
}

bool erase_choice_looks_past(int type, int to_erase, const EraseEstimate& estimate,
                             long past_bytes) {
    const std::int64_t look_ms = static_cast<std::int64_t>(past_bytes) * kReadNsPerByte / 1000000;
    return type != FLASH_TYPE_V1 && to_erase > 0 &&
           estimate.chip_ms + look_ms < estimate.sectors_ms;
}

EraseChoice choose_erase(int type, int to_erase, const EraseEstimate& estimate, bool empty_past) {
    if (to_erase == 0)
        return EraseChoice::None;
    // A chip erase takes everything past the image with it: only a chip
    // that holds nothing there gets one (a V1 chip knows no other erase).
    if (type == FLASH_TYPE_V1 || (empty_past && estimate.chip_ms < estimate.sectors_ms))
        return EraseChoice::Chip;
    return EraseChoice::Sectors;
}

long bytes_past(int size) {
    return std::max(0L, static_cast<long>(kChipCheckEnd) -
                            static_cast<long>(sectors_of(size)) * kEraseSectorSize);
}

int FlashPlan::count(SectorAction action) const {
    return static_cast<int>(std::count(sectors.begin(), sectors.end(), action));
}

long FlashPlan::bytes_to_write() const {
    long bytes = 0;
    for (int i = 0; i < static_cast<int>(sectors.size()); ++i)
        if (must_write(i))
            bytes += std::min(size - i * kEraseSectorSize, kEraseSectorSize);
    return bytes;
}

std::string FlashPlan::to_string() const {
    const char* chip =
        type == FLASH_TYPE_V1 || type == FLASH_TYPE_V3 ? flash_chip_name(type) : "no chip";
    std::string out = std::string(chip) + ", " + std::to_string(size) + " bytes, " +
                      std::to_string(sectors.size()) + " sectors";
    if (full_erase)
        out += ", full erase";
    if (!read)
        out += ", card not read";
    out += ": erase ";
    switch (erase) {
    case EraseChoice::None:
        out += "none";
        break;
    case EraseChoice::Sectors:
        out += sector_list(sectors, [](SectorAction a) { return a == SectorAction::Erase; }) +
               " (sector by sector)";
        break;
    case EraseChoice::Chip:
        out += "the whole chip";
        break;
    }
    out += "; write " +
           sector_list(sectors, [](SectorAction a) { return a != SectorAction::Keep; }) + " (" +
           std::to_string(bytes_to_write()) + " bytes); keep " +
           sector_list(sectors, [](SectorAction a) { return a == SectorAction::Keep; });
    return out;
}

bool FlashPlan::operator==(const FlashPlan& other) const {
    return type == other.type && size == other.size && full_erase == other.full_erase &&
           read == other.read && sectors == other.sectors && erase == other.erase;
}

FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase) {
    return plan_flash(image, size, type, card, full_erase, datasheet_erase_times(type));
}

FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase, const EraseTimes& times) {
    FlashPlan plan;
    plan.times = times;
    plan.empty_past = card.empty_past;
    plan.type = type;
    plan.size = size;
    plan.full_erase = full_erase;
    plan.read = card.read;
    plan.sectors.assign(static_cast<std::size_t>(sectors_of(size)), SectorAction::Erase);
    const auto read_bytes = static_cast<int>(card.bytes.size());
    if (full_erase) {
        // Bytes left from an earlier image would corrupt the new one where
        // they are programmed over, so anything but an empty range is erased.
        const bool empty = card.read && read_bytes >= size &&
                           std::all_of(card.bytes.begin(), card.bytes.end(),
                                       [](std::uint8_t b) { return b == 0xFF; });
        if (empty)
            std::fill(plan.sectors.begin(), plan.sectors.end(), SectorAction::Write);
    } else if (card.read && read_bytes >= size) {
        for (int off = 0; off < size; off += kEraseSectorSize)
            plan.sectors[static_cast<std::size_t>(off / kEraseSectorSize)] = sector_action(
                card.bytes.data() + off, image + off, std::min(kEraseSectorSize, size - off));
    } else {
        plan.read = false;
    }
    plan.estimate = estimate_erase(times, plan.erased(), plan.bytes_to_write(), size);
    plan.erase = choose_erase(type, plan.erased(), plan.estimate, card.empty_past);
    // The chip erase clears every sector: each is written again.
    if (plan.erase == EraseChoice::Chip)
        std::fill(plan.sectors.begin(), plan.sectors.end(), SectorAction::Erase);
    return plan;
}

} // namespace quelpa
