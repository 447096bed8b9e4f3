#pragma once
// The Info report: the device's identity, the flash chip of a rewritable
// card, and what the inserted card is (title, year, company, size, form) or,
// on a V3 flash card with a multi-game image, the games of its menu. Every
// line goes to the reporter in order; labels are marked for translation under
// "Gui", device and card-table texts go out untranslated (HTML-escaped).

#include <cstdint>
#include <string>
#include <vector>

#include "device/identify.h"
#include "operations/reporter.h"

namespace quelpa {

// The multi-game table a V3 flash card may hold at card offset 0x1800.
constexpr std::uint32_t kMultiGameTableOffset = 0x1800;
constexpr int kMultiGameEntrySize = 32;
constexpr int kMultiGameNameOffset = 5;
constexpr int kMultiGameNameMax = 26;

// What the report found, for front ends that want fields (quelpa-cli info --json).
struct InfoReport {
    bool device_found = false;
    // Another program had the reader/writer: nothing was read.
    bool reader_busy = false;
    // The flash chip was still erasing or programming: nothing was probed or read.
    bool chip_busy = false;
    // No reader/writer in normal mode, but one in its boot loader (an update
    // that did not finish): its identity in `identity`.
    bool boot_loader = false;
    std::string identity; // the device's identity text
    int flash_type = 0;   // FLASH_TYPE_V1, FLASH_TYPE_V3 or FLASH_TYPE_NONE
    bool identified = false;
    CardInfo card;                  // the card-table row when identified; `form` always
    bool multigame = false;         // the "MultiGames" heading was printed
    std::vector<std::string> games; // names from the multi-game table, in order
};

// Runs the report against the device and prints its lines.
InfoReport info_report(Reporter& reporter);

// The game names of a multi-game table window of `length` bytes (at most
// 8192), read as the report reads them: entries of 32 bytes from the start,
// 0xFF in byte 0 ends the table, the name is bytes 5..30 up to a zero, and
// the listing also stops when the next entry's name is empty or the window
// ends. Byte 31 of every listed entry is set to 0 in `window`. Safe on any
// bytes.
std::vector<std::string> multigame_names(std::uint8_t* window, std::size_t length);

} // namespace quelpa
