#pragma once
// Flashing one image onto card after card: flash and verify the card in the
// slot, wait until it has been taken out and another put in, and go on,
// keeping one row per card. The slot is watched with the commands Info uses
// to tell an empty slot (a card start, one block, the chip's identify probe),
// at a modest interval; a card is flashed only after the slot was seen empty
// since the last one, so no card is flashed twice. Shared by the front ends;
// they print the rows.

#include <cstdint>
#include <vector>

#include "operations/clock.h"
#include "operations/flash.h"
#include "operations/reporter.h"

namespace quelpa {

// How often the slot is looked at while waiting for a card to go out or in.
constexpr int kCardRunPollMs = 250;

struct CardRunRequest {
    // The image and how each card is flashed.
    FlashRequest flash;
    // How many cards; 0: until stopped.
    int cards = 1;
    // End the run at the first card that fails instead of going on.
    bool stop_on_failure = false;
    int poll_ms = kCardRunPollMs;
};

struct CardRow {
    int number = 0; // 1, 2, ...
    FlashOutcome outcome;
    std::int64_t ms = 0; // the card's flash and verify
};

struct CardRunOutcome {
    std::vector<CardRow> rows;
    // A stop ended the run (after a card's verify, or while waiting).
    bool stopped = false;
    // The run ended at a card that failed (CardRunRequest::stop_on_failure).
    bool stopped_on_failure = false;
    // The reader/writer stopped answering: a card's flash sent nothing.
    bool reader_lost = false;
    // Every card flashed verified, and the run did all it was asked: the
    // cards it was given, or, until stopped, at least one before the stop.
    bool all_verified(int cards) const;
};

// The run. A stop request (reporter.cancelled()) lets the card being
// flashed finish its verify, then ends the run; while waiting it ends it at
// once.
CardRunOutcome run_cards(const CardRunRequest& request, Reporter& reporter, Clock& clock);

// What the slot holds, as the run sees it between cards.
enum class SlotState {
    Card,   // a flash chip answers, or the card reads other than erased bytes
    Empty,  // only erased bytes and no chip: no card answers
    Unknown // no reader, or it did not answer
};

// Looks at the slot once (finds the reader and claims it for the look);
// says nothing. `reporter` only gives the stop request.
SlotState look_at_slot(Reporter& reporter, Clock& clock);

} // namespace quelpa
