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
// A chip erase takes everything on the card with it: where the flash keeps
// what lies past the image, a chip that has a sector erase gets one only
// when the card reads empty past the image up to the chip's end (without a
// capacity, up to kChipCheckEnd), and only when it is expected to be
// quicker than erasing the sectors one by one. A chip without a sector
// erase (V1) knows only the chip erase.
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
// way with the shorter estimate, a chip erase only where `chip_allowed` (the
// card reads 0xFF past the image's sectors, or what lies there is cleared
// anyway); a chip without a sector erase always with a chip erase.
EraseChoice choose_erase(int type, int to_erase, const EraseEstimate& estimate, bool chip_allowed);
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
    // kChipCheckEnd, or the chip's end (only read when the erase choice
    // depends on it; a flash that clears the past reads it always). An image
    // record alone in the chip's last sector counts as empty.
    bool empty_past = false;
    // With a capacity (PastPlan): one entry per 64 KiB sector from the end of
    // the image's sectors up to the chip's end, true where it holds data
    // (not all 0xFF). Empty when the past was not read (the flash keeps it).
    std::vector<bool> past_data;
    // The chip's last sector as read (64 KiB), when the plan writes the
    // image record there; empty when it was not read.
    std::vector<std::uint8_t> last_sector;
    // The past was not read whole: taken as the earlier flash's record
    // describes it (its image still on the card, the sectors past it
    // cleared), or, on a card that reads blank over the image's range and
    // the first sector past it and has a blank last sector, as blank (an
    // earlier image starts at the card's start).
    bool past_by_record = false;
    bool past_by_blank_start = false;
};

// What a flash does past the image's sectors, up to the chip's end.
struct PastPlan {
    // The chip's bytes; 0: nothing is planned past the image's sectors.
    std::uint32_t capacity = 0;
    // What lies past the image is kept (not cleared); the image record is
    // then written only where it erases nothing but an older record.
    bool keep_past = false;
    // The image record's piece (kImageRecordPiece bytes, image_record.h)
    // for the chip's last 8 KiB; null: no record is written.
    const std::uint8_t* record_piece = nullptr;
};

// Why a plan writes no image record.
enum class RecordSkip {
    None,    // it writes one (or none was asked for)
    NoRoom,  // the image reaches into the chip's last sector
    KeptData // the last sector holds data the flash keeps (keep_past)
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
    // The sector erases the sector-by-sector way takes (the image's and
    // those past it), the figures the choice was made by, and its estimates.
    int sector_erases = 0;
    EraseTimes times;
    EraseEstimate estimate;
    // The card reads empty past the image (when it was looked at).
    bool empty_past = false;
    // The kept erase times could not be read: the datasheet's were used.
    bool kept_times_damaged = false;
    // Past the image (PastPlan): the chip's bytes, whether the past is kept,
    // and one action per sector from the end of the image's sectors up to the
    // chip's end: Keep (blank, or kept as asked), Erase (data an earlier
    // image left, cleared); the last is the image record's sector when
    // `record` (Keep: it holds the record already; Write; Erase, then write).
    std::uint32_t capacity = 0;
    bool keep_past = false;
    std::vector<SectorAction> past;
    bool record = false;
    RecordSkip record_skip = RecordSkip::None;

    int count(SectorAction action) const;
    bool must_write(int sector) const {
        return sectors[static_cast<std::size_t>(sector)] != SectorAction::Keep;
    }
    int erased() const { return count(SectorAction::Erase); }
    int written() const { return static_cast<int>(sectors.size()) - kept(); }
    int kept() const { return count(SectorAction::Keep); }
    // Sectors past the image erased to clear what an earlier image left (the
    // record's sector aside).
    int cleared() const;
    // The record's sector must be erased before the record is written.
    bool record_erased() const { return record && past.back() == SectorAction::Erase; }
    // The record is written (its sector does not hold it already).
    bool record_written() const { return record && past.back() != SectorAction::Keep; }
    // Every sector's action from offset 0: the image's, then those past it.
    std::vector<SectorAction> all_sectors() const;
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
// and writes every sector unless the whole range reads empty. With `past`,
// the sectors past the image up to the chip's end too: those that hold data
// are erased unless kept, and the record's sector is planned for its piece.
FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase, const EraseTimes& times, const PastPlan& past = {});
// The same by the datasheet's figures for the chip.
FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase);
// Bytes past the image's sectors up to `end` (kChipCheckEnd, or the chip's end).
long bytes_past(int size, long end = kChipCheckEnd);

// Whether a chip sector (kEraseSectorSize bytes) holds nothing but an image
// record piece at `record_at`, or nothing at all: clearing it loses no data.
bool only_record_or_blank(const std::uint8_t* sector, int record_at);

} // namespace quelpa
