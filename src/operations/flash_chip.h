#pragma once
// The flash chip of a rewritable card: which family it is, and the JEDEC
// erase sequences. All commands are bus writes on the card; the chip's
// answers are read back at card offset 0 of DUMP.ROM.

#include <cstdint>

#include "device/commands.h"
#include "device/flash_family.h"

namespace quelpa {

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

// What the probe found of the card's chip.
struct FlashProbe {
    int type = FLASH_TYPE_NONE; // FLASH_TYPE_* (flash_family.h)
    // The chip's own answer to the CFI query: its size in bytes (2^n), 0 when
    // no 'QRY' answered.
    std::uint32_t cfi_bytes = 0;
    // The bytes of the chip the flash writes and the dump reads: the CFI
    // size up to the family's windows, else the family's capacity.
    std::uint32_t capacity = 0;
};

// probe_flash_type, then the CFI query of the family found (usable_capacity).
// Needs a found device; leaves the chip in read mode and the card in flash
// work mode on its first window, as probe_flash_type does.
FlashProbe probe_flash();

// The CFI query of a chip of `type`: the size its answer names, 0 when no
// 'QRY' answers (or the answer is what the card holds in read mode). Sends
// the query, reads the answer and resets the chip to read mode.
std::uint32_t query_cfi_size(int type);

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

// The chip erase sequence at the address set of the family of `type`.
WriteResult erase_chip(int type);

// The sector erase sequence, always with address set B; `sector_address` is
// the sector's offset within its 512 KiB window.
WriteResult erase_sector(int sector_address);

} // namespace quelpa
