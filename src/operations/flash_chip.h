#pragma once
// The flash chip of a rewritable card: which family it is, and the JEDEC
// erase sequences. All commands are bus writes on the card; the chip's
// answers are read back at card offset 0 of DUMP.ROM.

#include <cstdint>

#include "device/commands.h"

namespace quelpa {

constexpr int FLASH_TYPE_V1 = 5;   // answers at address set A (0x555 / 0x2AA)
constexpr int FLASH_TYPE_V3 = 3;   // answers at address set B (0xAAA / 0x555)
constexpr int FLASH_TYPE_NONE = 0; // no flash chip answered

// The family's name in logs, tables and the kept erase times: "V1", "V3", or
// "none" for any other type.
const char* flash_chip_name(int type);

// Opens the card's register block: the five unlock bytes to 0xFFE4, in one
// command file (the device runs its blocks in order). Returns false when a
// command did not reach the device.
bool unlock_registers();

// Which flash chip the card carries. Needs a found device. A family counts
// only when its identify answer differs from what the same addresses read
// outside identify mode, so card data that happens to look like an id
// (repeating every 64 bytes) never passes for one. The chip must not be busy
// (see wait_chip_ready).
int probe_flash_type();

enum class ChipActivity {
    Idle,      // the card's first bytes read as data
    Busy,      // an erase or program is running: its toggle bit changes on every read
    Unreadable // a read failed
};

// Reads the card's first 512 bytes twice: the chip is busy only when the same
// bytes read differently (its toggle bit changes between reads). Card data
// reads the same twice, whatever pattern it holds.
ChipActivity chip_activity();

// Puts a flash card's window on the card's start, in run mode, whatever the
// reader's card start does with the register block (readers differ); on a
// card without the block the writes reach nothing. Dump and Info call it
// before they read a card. False when a command did not reach the device.
bool select_first_window();

// Puts a flash card's 1 MiB window on flash offset `unit` x 128 KiB, in run
// mode: a dump reads a card larger than one window so, as the flash writes
// it. The unlock, the window and the mode go in one command file. False when
// a command did not reach the device.
bool select_window(int unit);

// The chip erase sequence: address set A for FLASH_TYPE_V1, else set B.
WriteResult erase_chip(int type);

// The sector erase sequence, always with address set B; `sector_address` is
// the sector's offset within its 512 KiB window.
WriteResult erase_sector(int sector_address);

} // namespace quelpa
