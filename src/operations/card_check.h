#pragma once
// The look at the reader and the card the window takes before Dump or Flash
// asks for a file: a user should not pick a file for a run that cannot start.
// It finds the reader, takes it for a moment, starts the card and reads its
// first block; only erased bytes there bring the chip's identify probe and
// Info's read of 8 KiB (no erase, no write), so an empty slot is said at once.

#include <cstddef>

#include "operations/reporter.h"

namespace quelpa {

// What Info reads to tell an empty slot: its first 8 KiB.
constexpr std::size_t kEmptySlotWindow = 8192;

enum class CardCheck {
    Ready,    // a reader and a card the run can use (or may wait for)
    NoReader, // none answers, several unchosen, denied or held by another program; said
    NoCard,   // the slot reads as empty; said
};

// Looks at the reader and the card before a run that needs one. Says why
// not, in the words Info uses, unless the answer is Ready, which prints
// nothing. Safe on the GUI thread.
CardCheck check_reader_and_card(Reporter& reporter);

// Whether the card's first 8 KiB read whole and as erased bytes, as an empty
// slot gives them on a reader whose card answers no flash probe. Needs a
// found device.
bool slot_reads_empty();

} // namespace quelpa
