#pragma once
// The stages of a flash run, in the order flash_cartridge calls them: open
// the image, find and claim the reader, probe the chip, fit the image to it,
// read the card and plan, erase, write, verify, report. Each stage reports
// its own steps and failures and returns what the next one needs, so a
// caller that flashes differently (card after card, a self-check, a
// benchmark) puts the same stages together its own way.

#include <cstdint>
#include <optional>
#include <vector>

#include "operations/clock.h"
#include "operations/erase.h"
#include "operations/flash.h"
#include "operations/flash_plan.h"
#include "operations/reporter.h"

namespace quelpa {

// The image as it is written: in the ROM buffer during a run.
struct FlashImage {
    std::uint8_t* bytes = nullptr;
    // Bytes in the file, its header dropped.
    int file_bytes = 0;
    // Bytes after the size rules for the chip (0 before fit_flash_image).
    int size = 0;
    // Region checks patched in memory (with region_free).
    int region_patches = 0;
    // The image as a dump gives it back (fit_flash_image): its bytes (384 KiB
    // for the image laid out as 1 MiB, else `size`) and their CRC-32.
    int record_size = 0;
    std::uint32_t crc32 = 0;
    // The image record's piece for the chip's last 8 KiB (image_record.h);
    // empty when the image leaves no sector free for it.
    std::vector<std::uint8_t> record_piece;
    // The chip holds less than the image: only the first `size` bytes go on
    // the card. A 384 KiB image laid out as 1 MiB is whole.
    bool cut() const { return size < file_bytes; }
};

struct FlashChip {
    int type = 0; // FLASH_TYPE_V1 or FLASH_TYPE_V3
    // The bytes the flash may write: the chip's CFI size up to its family's
    // windows, else the family's capacity (FlashProbe).
    std::uint32_t capacity = 0;
    std::uint32_t cfi_bytes = 0; // the CFI answer's size, 0 for none
};

// How a stage that changes the card ended.
struct StageEnd {
    bool ok = true;
    // Stop ended it: the card holds the image up to `written_to` (reported).
    bool stopped = false;
    int written_to = 0;
    // How long the stage took.
    std::int64_t took_ms = 0;
};

// Reads and checks the image file into the ROM buffer, before the reader is
// looked for: an image that cannot be written sends the reader nothing.
// Reports why when it cannot be used.
std::optional<FlashImage> open_flash_image(const FlashRequest& request, Reporter& reporter);

// Finds the reader/writer; says so when there is none (or it is not mounted).
bool find_flash_reader(Reporter& reporter);

// Opens the card's register block, waits for a chip still busy and probes
// it and its capacity. Reports what failed: no answer, a chip that stays
// busy, no card.
std::optional<FlashChip> probe_flash_chip(Reporter& reporter, Clock& clock);

// Applies the size rules for `chip` (saying so when the image is cut) and,
// with request.region_free, patches the region checks in memory; then makes
// the image record's piece where the image leaves room for it. False, said,
// when the image does not fit on the chip: then nothing is sent.
bool fit_flash_image(FlashImage& image, const FlashChip& chip, const FlashRequest& request,
                     Reporter& reporter);

// Reads the card as the plan needs it (see read_card_contents) and plans,
// past the image up to the chip's end as `request` asks (PastPlan).
FlashPlan plan_flash_run(const FlashImage& image, const FlashChip& chip,
                         const FlashRequest& request);
// The same with the request's defaults but `full_erase`.
FlashPlan plan_flash_run(const FlashImage& image, const FlashChip& chip, bool full_erase);

// Erases what `plan` says and reports it: the sector counts (not for a full
// erase), a chip erase, and why an erase failed or that Stop left the card
// half erased. `chip_erased` is set once a chip erase was sent.
StageEnd erase_stage(const FlashPlan& plan, Reporter& reporter, Clock& clock, bool& chip_erased);

// The lines before the write: the image's form, the region patches, the
// file and its size.
void announce_write(const FlashImage& image, const FlashRequest& request, Reporter& reporter);

// Fetches the device's key and writes, in 8 KiB pieces through 1 MiB
// windows, the sectors the plan writes, then the image record's piece when
// the plan writes it. Each piece must reach the device within
// kFlashPieceTimeoutMs; Stop works between pieces.
StageEnd write_stage(const FlashImage& image, const FlashPlan& plan, Reporter& reporter,
                     Clock& clock);

// With request.verify, reads the card back and compares it with the image
// (and the image record, when `plan` wrote it), saying whether it matched
// (outcome.verified, and the CRC-32 of what was read back); otherwise says
// it was not read back. True when the run may report success.
bool verify_stage(const FlashImage& image, const FlashPlan& plan, const FlashRequest& request,
                  FlashOutcome& outcome, Reporter& reporter);

// The last line: finished with the time the write took, or only partly
// written when the image was cut. True when the run succeeded.
bool report_flash(const FlashImage& image, std::int64_t written_ms, Reporter& reporter);

// The outcome's sector counts for `plan`: the sectors it erases (none for a
// full erase of a range that reads empty), writes and keeps, and those past
// the image it clears.
void count_sectors(const FlashPlan& plan, FlashOutcome& outcome);

} // namespace quelpa
