#include "flash.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <zlib.h>

#include "device/commands.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "operations/flash_stages.h"
#include "operations/image_record.h"
#include "operations/reader_claim.h"

namespace quelpa {

namespace {

constexpr int kBankedSize = 2621440; // 2.5 MiB
constexpr int kSplitSize = 393216;   // 384 KiB
constexpr int kBlock128K = 131072;

bool sent(const WriteResult& result) {
    return result.complete(kBlockSize);
}

} // namespace

int normalize_flash_image(std::uint8_t* rom, int n, int type) {
    if (n == kBankedSize) {
        const FlashFamily* family = flash_family(type);
        if (family && !family->bank_mapper)
            n = kFlashWindowSize;
    } else if (n == kSplitSize) {
        // Blocks 0..7 from input blocks 0, 1, 0, 1, 2, 2, 2, 2; block 2 moves
        // out first, so no source is overwritten before it is copied.
        for (int b = 4; b < 8; ++b)
            std::memcpy(rom + b * kBlock128K, rom + 2 * kBlock128K, kBlock128K);
        std::memcpy(rom + 2 * kBlock128K, rom, kBlock128K);
        std::memcpy(rom + 3 * kBlock128K, rom + kBlock128K, kBlock128K);
        n = kFlashWindowSize;
    }
    const int padded = (n + kFlashPieceSize - 1) / kFlashPieceSize * kFlashPieceSize;
    std::memset(rom + n, 0xFF, static_cast<std::size_t>(std::max(padded, kFlashPieceSize) - n));
    return n;
}

namespace {

// Takes over how a stage that changes the card ended; true when the run goes on.
bool go_on(const StageEnd& end, FlashOutcome& outcome) {
    outcome.stopped = end.stopped;
    outcome.written_to = end.written_to;
    return end.ok;
}

} // namespace

FlashOutcome flash_cartridge(const FlashRequest& request, Reporter& reporter, Clock& clock) {
    FlashOutcome outcome;
    std::optional<FlashImage> image = open_flash_image(request, reporter);
    if (!image || !find_flash_reader(reporter))
        return outcome;
    ReaderLock lock;
    if (!claim_reader(lock, device_root(), reporter, clock))
        return outcome;
    outcome.commands_sent = true;
    // Whatever happens below, a console or the next operation finds the card
    // as a fresh start leaves it, not on the last window written.
    struct CardRestart {
        ~CardRestart() { card_start(); }
    } restart_at_end;

    const std::optional<FlashChip> chip = probe_flash_chip(reporter, clock);
    if (!chip)
        return outcome;
    outcome.type = chip->type;
    outcome.capacity = chip->capacity;
    outcome.image_bytes = image->file_bytes;
    if (!fit_flash_image(*image, *chip, request, reporter)) {
        outcome.too_big = true;
        return outcome;
    }
    outcome.size = image->size;

    reporter.phase(QT_TRANSLATE_NOOP("Progress", "Erase %p%"));
    const FlashPlan plan = plan_flash_run(*image, *chip, request);
    if (!go_on(erase_stage(plan, reporter, clock, outcome.chip_erased), outcome))
        return outcome;
    count_sectors(plan, outcome);

    announce_write(*image, request, reporter);
    const StageEnd written = write_stage(*image, plan, reporter, clock);
    if (!go_on(written, outcome))
        return outcome;
    outcome.written_bytes = image->cut() ? image->size : image->file_bytes;
    outcome.record_written = plan.record_written();
    if (!verify_stage(*image, plan, request, outcome, reporter))
        return outcome;
    outcome.ok = report_flash(*image, written.took_ms, reporter);
    return outcome;
}

VerifyOutcome verify_flash(const std::uint8_t* image, int size, Reporter& reporter,
                           std::uint32_t capacity, const std::uint8_t* record_piece) {
    VerifyOutcome outcome;
    // Run mode: the reads show the array through the window, and no bus
    // write of this check can reach the chip.
    if (!sent(card_start()) || !unlock_registers() || !sent(bus_write(kRegisterMode, kModeRun)))
        return outcome;
    const bool read =
        read_card_windows(0, size, [&](const std::uint8_t* window, int base, int length) {
            outcome.crc32 = static_cast<std::uint32_t>(
                ::crc32(outcome.crc32, window, static_cast<uInt>(length)));
            for (int i = 0; i < length; ++i) {
                if (window[i] == image[base + i])
                    continue;
                if (outcome.first_difference < 0)
                    outcome.first_difference = base + i;
                ++outcome.differing;
            }
            reporter.progress(base + length, size);
            return true;
        });
    if (!read)
        return outcome;
    if (record_piece) {
        // The record's piece, through the last window, before the card start
        // that ends the read-back.
        std::vector<std::uint8_t> piece(kImageRecordPiece);
        outcome.record_read = read_image_record(capacity, piece.data(), piece.size());
        outcome.record_matches =
            outcome.record_read && std::equal(piece.begin(), piece.end(), record_piece);
    }
    card_start();
    outcome.read = true;
    return outcome;
}

} // namespace quelpa
