#pragma once
// Erasing a flash card before it is written, and the wait the erase polls
// with. Both read time through a Clock, so tests run the 100-second erase
// budget in no time.

#include <cstdint>
#include <vector>

#include "operations/clock.h"
#include "operations/reporter.h"

namespace quelpa {

// The erase gives up when the card has not read empty this long after it began.
constexpr int kEraseTimeoutMs = 100000;
// An erase is polled in steps of a twelfth of the time it has taken so far,
// so the wait ends at most about a tenth after the chip is done, never in
// steps shorter than kErasePollMinMs (each poll is a read over USB) nor
// longer than these.
constexpr int kChipErasePollMs = 1000;
constexpr int kSectorErasePollMs = 333;
constexpr int kErasePollMinMs = 5;
constexpr int kErasePollFraction = 12;
// Images above this size are erased with one chip erase, smaller ones on a
// V3 chip sector by sector; a V3 chip that holds data past the image (up to
// kChipCheckEnd) is always erased sector by sector, so the data stays.
constexpr int kChipEraseThreshold = 4194304;
constexpr int kChipCheckEnd = 8388608;
constexpr int kEraseSectorSize = 65536;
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
// read 0xFF (a programmed first 1 KiB ends that check at once): V1 chips, and images above 4 MiB
// on a chip that holds nothing past them, with a chip erase (then *chip_erased is set, when
// given); otherwise the 64 KiB sectors the image covers. Polls card offset 0 until it
// reads empty, within one budget of 100 s for the whole erase; Stop works at every poll, and a card
// that can no longer be read ends it (Gone). Waits first for a chip that is still busy. Reports
// progress; on a time-out or a stop the progress ends at 100 of 100. `type` is FLASH_TYPE_V1 or FLASH_TYPE_V3.
EraseOutcome erase_flash(int type, int size, Reporter& reporter, Clock& clock,
                         bool* chip_erased = nullptr);

// What a reflash does with one 64 KiB sector of the range an image covers.
enum class SectorAction : std::uint8_t {
    Keep,  // the card holds the image there already
    Write, // programming alone gets there: the image only clears bits
    Erase  // the sector must be erased, then written
};

// The action for one sector: `card` as read and `image`, `n` bytes each.
SectorAction sector_action(const std::uint8_t* card, const std::uint8_t* image, int n);

struct ReflashPlan {
    // One action per 64 KiB sector of the image's range, from offset 0.
    std::vector<SectorAction> sectors;
    // False when the card could not be read: then every sector is Erase.
    bool read = false;
    // Set by erase_sectors when it erased the whole chip: every sector of the
    // range must then be written, the kept ones too.
    bool chip_erased = false;
    int count(SectorAction action) const;
    bool must_write(int sector) const {
        return chip_erased || sectors[static_cast<std::size_t>(sector)] != SectorAction::Keep;
    }
};

// Reads the `size` bytes the image covers window by window and compares
// them with `image` sector by sector. Leaves the window at 0.
ReflashPlan plan_reflash(const std::uint8_t* image, int size);

// Erases the sectors `plan` marks Erase, and only those: on a V3 chip sector
// by sector (a chip erase when more than 4 MiB of sectors need it and the
// chip holds nothing past the image's range), on a V1
// chip, which knows only a chip erase, the whole chip when any sector needs
// it (then plan.chip_erased is set). Nothing to erase: Erased at once and
// nothing reported. Time limit, Stop and a device that goes away as in
// erase_flash.
EraseOutcome erase_sectors(int type, ReflashPlan& plan, Reporter& reporter, Clock& clock);

// The next poll step of an erase that has run `elapsed_ms`, at most `cap_ms`.
int erase_poll_step_ms(std::int64_t elapsed_ms, int cap_ms);

} // namespace quelpa
