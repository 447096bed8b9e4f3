#pragma once
// The dump: reads the card in the device into the ROM buffer by the plan its
// size calls for and saves it to a host file, replacing an existing file only
// once everything was read and written. Reports through the reporter; texts
// are marked for translation under "DumpThread".
// How the card is read and its size worked out: operations/card_read.h.

#include <array>
#include <cstdint>
#include <string>

#include "operations/card_read.h"
#include "operations/reporter.h"

namespace quelpa {

// A saved image checked against the list of known good dumps.
struct DumpCheck {
    std::uint32_t crc32 = 0;
    std::array<std::uint8_t, 20> sha1{}; // computed only to confirm a CRC-32 match
    bool sha1_known = false;
    int row = -1;              // the card-table row with this size and CRC-32, or -1
    bool sha1_matches = false; // that row's SHA-1 is the image's too
    bool reversed = false;     // matched in the bit-reversed (TurboGrafx-16) form
    bool known_good() const { return row >= 0 && sha1_matches; }
};

// Checks `size` bytes of `image` against the known good dumps, in the byte
// form its reset vector shows (both when unclear). `image` is not changed.
DumpCheck check_known_dump(const std::uint8_t* image, std::int32_t size);

struct DumpResult {
    bool ok = false;              // the file was written
    bool identified = false;      // the card table named the card
    bool size_worked_out = false; // unknown card, size taken from its data
    std::int32_t size = 0;        // bytes saved
    DumpCheck check;              // of the bytes saved
};

// Dumps the card into `path`. result.ok is the outcome (the worker's error 1).
DumpResult dump_card(const std::string& path, Reporter& reporter);

} // namespace quelpa
