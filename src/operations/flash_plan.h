#pragma once
// What a flash will do to a card, decided before anything is sent: for each
// 64 KiB sector of the image's range whether it is kept, written or erased
// and written, and which erase does it. The plan is built from the image and
// what was read of the card; it reads nothing itself, so it can be printed
// to a log and built in a test without a device.

#include <cstdint>
#include <string>
#include <vector>

#include "operations/erase_times.h"

namespace quelpa {

constexpr int kEraseSectorSize = 65536;
// A chip erase takes everything on the card with it: a V3 chip gets one only
// when the card reads empty past the image up to kChipCheckEnd, and only
// when it is expected to be quicker than erasing the sectors one by one. A
// V1 chip knows only the chip erase.
constexpr int kChipCheckEnd = 8388608;
// What writing a byte costs, for the estimates: 7 us to program it (5 V
// JEDEC flash of the 29F040 class, Am29F040B: 7 us typical) and about
// 1.25 us to send it in 8 KiB pieces over a USB full-speed link (1 MB/s,
// two 1 ms commands a piece).
constexpr int kWriteNsPerByte = 8250;
// What sending one sector erase costs beside the erase itself: a command
// file and its close, two 1 ms commands. It makes a chip erase win where
// the sectors' erase times add up to the chip's.
constexpr int kSectorEraseCommandMs = 2;
// What reading a byte of the card costs (the look past the image): 1 us.
constexpr int kReadNsPerByte = 1000;

// What a flash does with one 64 KiB sector of the range an image covers.
enum class SectorAction : std::uint8_t {
    Keep,  // the card holds the image there already
    Write, // programming alone gets there: the image only clears bits
    Erase  // the sector must be erased, then written
};

// The action for one sector: `card` as read and `image`, `n` bytes each.
SectorAction sector_action(const std::uint8_t* card, const std::uint8_t* image, int n);

enum class EraseChoice {
    None,    // nothing to erase
    Sectors, // the sectors marked Erase, one by one
    Chip     // one chip erase: every sector of the card, also past the image
};

// The expected milliseconds of the two ways to erase and write a card.
struct EraseEstimate {
    // The sectors to erase one by one, then the bytes that change written.
    std::int64_t sectors_ms = 0;
    // One chip erase, then every byte of the image written.
    std::int64_t chip_ms = 0;
};

// The estimate for `to_erase` sectors by `times`, where a sector-by-sector
// erase writes `sector_bytes` and a chip erase `all_bytes`.
EraseEstimate estimate_erase(const EraseTimes& times, int to_erase, long sector_bytes,
                             long all_bytes);

// How `to_erase` sectors are erased on a chip of `type` (FLASH_TYPE_*): the
// way with the shorter estimate, a chip erase only where `empty_past` (the
// card reads 0xFF past the image's sectors up to kChipCheckEnd); a V1 chip
// always with a chip erase.
EraseChoice choose_erase(int type, int to_erase, const EraseEstimate& estimate, bool empty_past);
// Whether the choice needs to know what the card holds past the image:
// only where a chip erase, with reading the `past_bytes` past the image to
// see them empty, could still be the quicker way.
bool erase_choice_looks_past(int type, int to_erase, const EraseEstimate& estimate,
                             long past_bytes);

// What was read of the card before planning.
struct CardContents {
    // False when the card could not be read: then every sector is erased.
    bool read = false;
    // The card from offset 0. A reflash reads the image's whole range; a
    // full erase stops after the first 1 KiB when that is not empty.
    std::vector<std::uint8_t> bytes;
    // The card reads 0xFF from the end of the image's sectors up to
    // kChipCheckEnd (only read when the erase choice depends on it).
    bool empty_past = false;
};

struct FlashPlan {
    // The chip family (FLASH_TYPE_*) and the image's bytes after the size rules.
    int type = 0;
    int size = 0;
    // Every sector erased (unless the whole range reads empty) and written,
    // not only those that differ.
    bool full_erase = false;
    // The card could be read; when not, every sector is erased.
    bool read = false;
    // One action per 64 KiB sector of the image's range, from offset 0. A
    // chip erase marks every sector Erase.
    std::vector<SectorAction> sectors;
    EraseChoice erase = EraseChoice::None;
    // The figures the choice was made by, and its estimates.
    EraseTimes times;
    EraseEstimate estimate;
    // The card reads empty past the image (when it was looked at).
    bool empty_past = false;
    // The kept erase times could not be read: the datasheet's were used.
    bool kept_times_damaged = false;

    int count(SectorAction action) const;
    bool must_write(int sector) const {
        return sectors[static_cast<std::size_t>(sector)] != SectorAction::Keep;
    }
    int erased() const { return count(SectorAction::Erase); }
    int written() const { return static_cast<int>(sectors.size()) - kept(); }
    int kept() const { return count(SectorAction::Keep); }
    // Bytes of the image in the sectors that are written.
    long bytes_to_write() const;
    // One line for logs and tests, e.g. "V3, 1572864 bytes, 24 sectors:
    // erase 3, 17 (sector by sector); write 3, 9, 17, 23 (262144 bytes);
    // keep 0-2, 4-8, 10-16, 18-22".
    std::string to_string() const;
    // The same actions on the same card: the figures the choice was made by
    // are left out.
    bool operator==(const FlashPlan& other) const;
    bool operator!=(const FlashPlan& other) const { return !(*this == other); }
};

// Plans writing the `size` bytes of `image` onto a chip of `type` that holds
// `card`. A reflash keeps a sector that already holds the image and writes
// without an erase one the image only clears bits of; a full erase erases
// and writes every sector unless the whole range reads empty.
FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase, const EraseTimes& times);
// The same by the datasheet's figures for the chip.
FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase);
// Bytes past the image's sectors up to kChipCheckEnd.
long bytes_past(int size);

} // namespace quelpa
