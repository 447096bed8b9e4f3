#include "operations/flash_plan.h"

#include <algorithm>

#include "operations/flash_chip.h"
#include "operations/image_record.h"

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
    e.chip_ms = times.chip_ms + static_cast<std::int64_t>(all_bytes) * kWriteNsPerByte / 1000000;
    return e;
}

namespace {

bool has_sector_erase(int type) {
    const FlashFamily* f = flash_family(type);
    return !f || f->sector_erase;
}

} // namespace

bool erase_choice_looks_past(int type, int to_erase, const EraseEstimate& estimate,
                             long past_bytes) {
    const std::int64_t look_ms = static_cast<std::int64_t>(past_bytes) * kReadNsPerByte / 1000000;
    return has_sector_erase(type) && to_erase > 0 &&
           estimate.chip_ms + look_ms < estimate.sectors_ms;
}

EraseChoice choose_erase(int type, int to_erase, const EraseEstimate& estimate, bool chip_allowed) {
    if (to_erase == 0)
        return EraseChoice::None;
    // A chip erase takes everything past the image with it: only a chip
    // that holds nothing there, or whose past is cleared anyway, gets one (a
    // chip without a sector erase knows no other erase).
    if (!has_sector_erase(type) || (chip_allowed && estimate.chip_ms < estimate.sectors_ms))
        return EraseChoice::Chip;
    return EraseChoice::Sectors;
}

long bytes_past(int size, long end) {
    return std::max(0L, end - static_cast<long>(sectors_of(size)) * kEraseSectorSize);
}

bool only_record_or_blank(const std::uint8_t* sector, int record_at) {
    for (int i = 0; i < kEraseSectorSize; ++i) {
        if (i == record_at) {
            ImageRecord record;
            if (decode_image_record(sector + i, record) != RecordState::None)
                i += static_cast<int>(kImageRecordBytes) - 1;
            else if (sector[i] != 0xFF)
                return false;
            continue;
        }
        if (sector[i] != 0xFF)
            return false;
    }
    return true;
}

int FlashPlan::count(SectorAction action) const {
    return static_cast<int>(std::count(sectors.begin(), sectors.end(), action));
}

int FlashPlan::cleared() const {
    int n = static_cast<int>(std::count(past.begin(), past.end(), SectorAction::Erase));
    return record_erased() ? n - 1 : n;
}

std::vector<SectorAction> FlashPlan::all_sectors() const {
    std::vector<SectorAction> all = sectors;
    all.insert(all.end(), past.begin(), past.end());
    return all;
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
    if (!past.empty()) {
        // Past the image, numbered as on the chip.
        const int first = static_cast<int>(sectors.size());
        std::vector<SectorAction> cleared(sectors.size(), SectorAction::Keep);
        cleared.insert(cleared.end(), past.begin(), past.end());
        if (record)
            cleared.back() = SectorAction::Keep;
        out += "; past " + std::to_string(first) + "-" +
               std::to_string(first + static_cast<int>(past.size()) - 1) +
               (keep_past ? " kept" : "") + ": clear " +
               sector_list(cleared, [](SectorAction a) { return a == SectorAction::Erase; });
        if (record)
            out += std::string("; record in sector ") + std::to_string(first + past.size() - 1) +
                   (past.back() == SectorAction::Keep    ? " (there already)"
                    : past.back() == SectorAction::Write ? " (written)"
                                                         : " (erased, written)");
    }
    if (record_skip == RecordSkip::NoRoom)
        out += "; no record (no free sector)";
    else if (record_skip == RecordSkip::KeptData)
        out += "; no record (kept data in the last sector)";
    return out;
}

bool FlashPlan::operator==(const FlashPlan& other) const {
    return type == other.type && size == other.size && full_erase == other.full_erase &&
           read == other.read && sectors == other.sectors && erase == other.erase &&
           past == other.past && record == other.record && keep_past == other.keep_past;
}

FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase) {
    return plan_flash(image, size, type, card, full_erase, datasheet_erase_times(type));
}

namespace {

// The sectors past the image (plan.past) and the record's sector.
void plan_past(FlashPlan& plan, const CardContents& card, const PastPlan& past) {
    const int first = static_cast<int>(plan.sectors.size());
    const int n = static_cast<int>(past.capacity / kEraseSectorSize) - first;
    if (n <= 0) {
        plan.record_skip = past.record_piece ? RecordSkip::NoRoom : RecordSkip::None;
        return;
    }
    plan.past.assign(static_cast<std::size_t>(n), SectorAction::Keep);
    if (!past.keep_past) {
        for (int i = 0; i < n; ++i) {
            // A sector that was not read is taken to hold data.
            const bool data = static_cast<std::size_t>(i) >= card.past_data.size() ||
                              card.past_data[static_cast<std::size_t>(i)];
            if (data)
                plan.past[static_cast<std::size_t>(i)] = SectorAction::Erase;
        }
    }
    if (!past.record_piece)
        return;
    if (!record_fits(static_cast<std::uint32_t>(plan.size), past.capacity)) {
        plan.record_skip = RecordSkip::NoRoom;
        return;
    }
    const int record_at = kEraseSectorSize - static_cast<int>(kImageRecordPiece);
    const bool read = card.last_sector.size() == static_cast<std::size_t>(kEraseSectorSize);
    if (past.keep_past && (!read || !only_record_or_blank(card.last_sector.data(), record_at))) {
        plan.record_skip = RecordSkip::KeptData;
        return;
    }
    plan.record = true;
    if (!read) {
        plan.past.back() = SectorAction::Erase;
        return;
    }
    std::vector<std::uint8_t> target(static_cast<std::size_t>(kEraseSectorSize), 0xFF);
    std::copy_n(past.record_piece, kImageRecordPiece, target.begin() + record_at);
    plan.past.back() = sector_action(card.last_sector.data(), target.data(), kEraseSectorSize);
}

} // namespace

FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase, const EraseTimes& times, const PastPlan& past) {
    FlashPlan plan;
    plan.capacity = past.capacity;
    plan.keep_past = past.keep_past;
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
    if (past.capacity > 0)
        plan_past(plan, card, past);
    // The record's piece is written too, by either erase.
    const long record_bytes = plan.record ? static_cast<long>(kImageRecordPiece) : 0;
    const int to_erase =
        plan.erased() +
        static_cast<int>(std::count(plan.past.begin(), plan.past.end(), SectorAction::Erase));
    plan.sector_erases = to_erase;
    plan.estimate =
        estimate_erase(times, to_erase, plan.bytes_to_write() + record_bytes, size + record_bytes);
    // What lies past the image goes either way unless it is kept.
    const bool chip_allowed = card.empty_past || (past.capacity > 0 && !past.keep_past);
    plan.erase = choose_erase(type, to_erase, plan.estimate, chip_allowed);
    // The chip erase clears every sector: each is written again, and the
    // record's sector after it.
    if (plan.erase == EraseChoice::Chip) {
        std::fill(plan.sectors.begin(), plan.sectors.end(), SectorAction::Erase);
        if (plan.record)
            plan.past.back() = SectorAction::Erase;
    }
    return plan;
}

} // namespace quelpa
