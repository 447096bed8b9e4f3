#pragma once
// Reading a whole card into the ROM buffer, shared by the dump and by the
// Info report's identification by contents: the first block names the card
// (and so its size and read plan) when the card table knows it; otherwise the
// card is read as 1 MiB and its real size is worked out from the data by
// matching the whole-image CRC-32 of every known card.
//
// A size the first block suggests is kept only when the whole image of that
// size then matches the list (its CRC-32; the dump reports the SHA-1's
// verdict): a translation or a hack
// keeps its original's first block but not its size, and cutting it there
// would lose the rest of the card. Otherwise the card is read again as one
// the list does not know.
//
// Plans by size: 384 KiB cards keep their last 128 KiB at card address
// 0x80000; 2.5 MiB cards show bank k (0..3) of their upper 2 MiB at 0x80000
// after a bus write to 0x1FF0 + k; every other card is read linearly in
// 128 KiB chunks.

#include <cstdint>

#include "device/identify.h"
#include "operations/reporter.h"

namespace quelpa {

constexpr std::int32_t kSplitCardSize = 0x60000;   // 384 KiB
constexpr std::int32_t kBankedCardSize = 0x280000; // 2.5 MiB
constexpr std::int32_t kUnknownCardSize = 0x100000;
constexpr std::int32_t kDumpChunk = 0x20000;
constexpr std::uint32_t kBankSelectAddress = 0x1FF0;

// A whole image matched against the card list by size and CRC-32.
struct ImageMatch {
    int row = -1;          // the card-table row, or -1
    bool reversed = false; // matched in the bit-reversed (TurboGrafx-16) form
};

// The card-table row whose whole image has `size` bytes and the CRC-32 of the
// first `size` bytes of `rom`, in either byte form. `rom` holds at least
// `available` bytes as read from card address 0 by the linear plan; sizes
// beyond that are not tried, and 384 KiB is tried as the split layout (card
// bytes 0..0x3FFFF then 0x80000..0x9FFFF), which is also how a flash card
// holds such an image in its expanded 1 MiB form. `size` (out) is the size
// matched. All sizes are checked in one pass over the data.
ImageMatch match_by_contents(const std::uint8_t* rom, std::int32_t available, std::int32_t& size);

struct CardRead {
    bool ok = false;               // every read reached the device
    bool stopped = false;          // a stop request ended the read
    bool identified = false;       // the first block named the card and the whole card proved it
    CardInfo info;                 // that row (and the form of the first block)
    // The first block named a card (`info`) whose known dump the whole card
    // does not match; it was read as an unknown card instead.
    bool first_block_disproved = false;
    std::uint32_t first_crc32 = 0; // of the first 8 KiB as the card gave them
    bool banked_announced = false; // an unknown card carried the 2.5 MiB mark
    // An unknown card that carries the mark and whose banks did not match
    // the list: saved whole at 2.5 MiB, never cut to its first 1 MiB.
    bool banked_kept = false;
    std::int32_t size = 0;         // bytes of the image at the start of the buffer
    ImageMatch match;              // an unknown card recognised by its contents
};

// Reads the card in the device (found already) into `rom` (the ROM buffer).
// With `stoppable`, reporter.cancelled() is asked before every read and ends
// the run early. Progress goes to the reporter, and one line when the banks
// of a card that announces the 2.5 MiB layout are read.
CardRead read_card(std::uint8_t* rom, Reporter& reporter, bool stoppable);

} // namespace quelpa
