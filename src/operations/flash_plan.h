#pragma once
// What a flash will do to a card, decided before anything is sent: for each
// 64 KiB sector of the image's range whether it is kept, written or erased
// and written, and which erase does it. The plan is built from the image and
// what was read of the card; it reads nothing itself, so it can be printed
// to a log and built in a test without a device.

#include <cstdint>
#include <string>
#include <vector>

namespace quelpa {

constexpr int kEraseSectorSize = 65536;
// More sectors to erase than this many bytes hold get one chip erase on a V3
// chip, when the card reads empty past the image up to kChipCheckEnd (a chip
// erase takes everything there with it); fewer are erased sector by sector.
// A V1 chip knows only the chip erase.
constexpr int kChipEraseThreshold = 4194304;
constexpr int kChipCheckEnd = 8388608;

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

// How `to_erase` sectors are erased on a chip of `type` (FLASH_TYPE_*);
// `empty_past` says the card reads 0xFF from the image's range up to
// kChipCheckEnd, and counts only where erase_choice_looks_past says so.
EraseChoice choose_erase(int type, int to_erase, bool empty_past);
// Whether choose_erase needs to know what the card holds past the image.
bool erase_choice_looks_past(int type, int to_erase);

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
    bool operator==(const FlashPlan& other) const;
    bool operator!=(const FlashPlan& other) const { return !(*this == other); }
};

// Plans writing the `size` bytes of `image` onto a chip of `type` that holds
// `card`. A reflash keeps a sector that already holds the image and writes
// without an erase one the image only clears bits of; a full erase erases
// and writes every sector unless the whole range reads empty.
FlashPlan plan_flash(const std::uint8_t* image, int size, int type, const CardContents& card,
                     bool full_erase);

} // namespace quelpa
