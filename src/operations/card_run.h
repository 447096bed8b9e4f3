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
#include "romtools/text.h"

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
    // A stop request during a card: false lets the card finish its verify
    // (the run ends after it); true stops the card where it is, as a single
    // flash's stop does (the window's Stop).
    bool stop_ends_card = false;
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

// The steps of a run, for a front end that flashes one card at a time.

// "Card 2 of 5" or, for a run without a count (`cards` 0), "Card 2".
Text card_run_name(int number, int cards);

// One card of a run: says "Card k of N: flashing.", flashes and verifies
// the card in the slot, and times it. A stop request lets the card's verify
// finish (the caller ends the run after it), unless the request's
// stop_ends_card.
CardRow flash_run_card(const CardRunRequest& request, int number, Reporter& reporter, Clock& clock);

// The card holds the image as the run asked: verified, or written when the
// run does not verify.
bool card_row_good(const CardRunRequest& request, const CardRow& row);

// "Card k of N: verified." or "Card k of N: failed."
Text card_result_line(int number, int cards, bool good);

// Waits until the card in the slot has been taken out and another put in,
// looking every `poll_ms`; says nothing. False when a stop came first.
bool wait_for_next_card(int poll_ms, Reporter& reporter, Clock& clock);

// What the slot holds, as the run sees it between cards.
enum class SlotState {
    Card,   // a flash chip answers, or the card reads other than erased bytes
    Empty,  // only erased bytes and no chip: no card answers
    Unknown // no reader, or it did not answer
};

// Looks at the slot once (finds the reader and claims it for the look);
// says nothing, not even discovery's firmware line: each card's flash
// prints that once. `reporter` only gives the stop request.
SlotState look_at_slot(Reporter& reporter, Clock& clock);

} // namespace quelpa
