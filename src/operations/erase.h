#pragma once
// Erasing a flash card before it is written, and the wait the erase polls
// with. Both read time through a Clock, so tests run the 100-second erase
// budget in no time.

#include <cstdint>
#include <functional>
#include <vector>

#include "operations/clock.h"
#include "operations/flash_plan.h"
#include "operations/reporter.h"

namespace quelpa {

// The erase gives up when the card has not read empty this long after it began.
constexpr int kEraseTimeoutMs = 100000;
// A chip erase of a V3 card's 8 MiB chip erases its 128 sectors in turn: about
// a second each by the datasheets, so it may take longer than kEraseTimeoutMs;
// it is given twice that (a second a sector, doubled).
constexpr int kV3ChipEraseTimeoutMs = 2 * 128 * 1000;
// How long a chip erase of a chip of `type` (FLASH_TYPE_V1, FLASH_TYPE_V3) may take.
int chip_erase_timeout_ms(int type);
// An erase is polled in steps of a twelfth of the time it has taken so far,
// so the wait ends at most about a tenth after the chip is done, never in
// steps shorter than kErasePollMinMs (each poll is a read over USB) nor
// longer than these.
constexpr int kChipErasePollMs = 1000;
constexpr int kSectorErasePollMs = 333;
constexpr int kErasePollMinMs = 5;
constexpr int kErasePollFraction = 12;
constexpr int kEraseWindowSize = 524288;
// Bytes at card offset 0 that tell an empty (or freshly erased) card.
constexpr int kEmptyCheckSize = 1024;

// Returns after `ms` milliseconds of `clock`. The system clock sleeps in
// short steps and handles the calling thread's pending events between them
// (when the thread has an event loop); the wait never keeps a core busy.
void delay_ms(Clock& clock, int ms);

// Reads of the card that fail this many times in a row mean the reader/writer
// went away.
constexpr int kGoneAfterFailedReads = 3;

extern const char* const kEraseTimeoutText;

enum class EraseOutcome {
    Erased,     // the card was empty, or now reads empty
    TimedOut,   // "Erase chip time out..." was shown
    Cancelled,  // the user asked to stop
    SendFailed, // an erase command did not reach the device
    Gone        // the card could no longer be read; said so
};

// Waits while the chip erases or programs (an earlier run that was stopped
// leaves an erase going on the chip), polling every kSectorErasePollMs,
// within the erase limit of 100 s; Stop works between polls. Erased when the
// chip is idle; TimedOut and Gone are reported, a time-out with
// `timeout_text` (a run that erases next says its erase timed out; a dump
// says the chip stayed busy).
EraseOutcome wait_chip_ready(Reporter& reporter, Clock& clock,
                             const char* timeout_text = kEraseTimeoutText);

// Erases the card for an image of `size` bytes unless all of them already
// read 0xFF (a programmed first 1 KiB ends that check at once): V1 chips, and a chip that holds
// nothing past the image where the datasheet's figures make it quicker, with a chip erase (then
// *chip_erased is set, when given); otherwise the 64 KiB sectors the image covers. Polls card
// offset 0 until it reads empty, within one budget of 100 s for the whole erase; Stop works at
// every poll, and a card that can no longer be read ends it (Gone). Waits first for a chip that is
// still busy. Reports progress; on a time-out or a stop the progress ends at 100 of 100. `type` is
// FLASH_TYPE_V1 or FLASH_TYPE_V3.
EraseOutcome erase_flash(int type, int size, Reporter& reporter, Clock& clock,
                         bool* chip_erased = nullptr);

// The plan of a reflash, as plan_reflash makes it.
using ReflashPlan = FlashPlan;

// Reads what the card holds for a flash of `size` bytes of `image`: for a
// reflash the whole range, window by window; for a full erase the first
// 1 KiB, and the rest of the range only while it reads empty. With a
// capacity in `past`, what lies past the range up to the chip's end: unless
// it is kept, every sector of it (or, where the image record of an earlier
// flash names an image the card still holds and says it cleared what lay
// past that image, only the sectors up to that image's end and the
// record's; where the card reads blank over the range, the first sector
// past it and the last, only those), and the chip's last sector where the
// record goes. Then, where
// the erase choice for a chip of `type` by `times` (null: the datasheet's)
// depends on it, whether the card reads empty past the range's sectors. A
// read that fails leaves `read` false. Leaves the window at 0.
CardContents read_card_contents(const std::uint8_t* image, int type, int size, bool full_erase,
                                const EraseTimes* times = nullptr, const PastPlan& past = {});

// Reads the card from offset `from` (a multiple of 128 KiB) up to `to`
// through 1 MiB windows and hands each to `each` (its bytes, card offset and
// length), which returns false to stop early. False when a window could not
// be selected or read. Leaves the window on the last one read.
bool read_card_windows(int from, int to,
                       const std::function<bool(const std::uint8_t*, int, int)>& each);

// Reads the `size` bytes the image covers and plans a reflash of `image`
// onto them, as for a V3 chip.
ReflashPlan plan_reflash(const std::uint8_t* image, int size);

// Erases what `plan` says: nothing, the sectors it marks Erase one by one,
// or the whole chip (then *chip_erased is set once the chip erase was sent).
// Time limit, Stop and a device that goes away as in erase_flash. When the
// erase ends Erased, `took` (when given) gets what it took: the mean of the
// sector erases, or the chip erase.
EraseOutcome erase_planned(const FlashPlan& plan, Reporter& reporter, Clock& clock,
                           bool& chip_erased, EraseTook* took = nullptr);

// The next poll step of an erase that has run `elapsed_ms`, at most `cap_ms`.
int erase_poll_step_ms(std::int64_t elapsed_ms, int cap_ms);

} // namespace quelpa
