#include "flash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/cipher.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/flash_write.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/card_check.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"
#include "operations/unmounted_hint.h"
#include "romtools/host_files.h"
#include "romtools/html_text.h"
#include "romtools/region.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

constexpr int kBankedSize = 2621440; // 2.5 MiB
constexpr int kSplitSize = 393216;   // 384 KiB
constexpr int kBlock128K = 131072;

using Writer = platform::WriteResult (*)(std::uint32_t, std::uint8_t*, long);

bool sent(const WriteResult& result, std::size_t blocks = 1) {
    return result.complete(blocks * kBlockSize);
}

// The bytes a writer sends for one piece: its blocks, whole.
std::size_t piece_bytes(int type) {
    const std::size_t per_block = type == FLASH_TYPE_V1 ? kWriteV1MaxData : kWriteV3MaxData;
    return ((kFlashPieceSize - 1) / per_block + 1) * kBlockSize;
}

// The image's form as the card will see it, judged by the reset vector at
// 0x1FFE and the first instruction it points to (SEI is 0x78, and 0x1E in
// bit-reversed form). The image itself is written as it is.
void report_form(const std::uint8_t* rom, Reporter& reporter) {
    const std::uint8_t lo = rom[0x1FFE];
    const std::uint8_t hi = rom[0x1FFF];
    const int plain = hi * 256 + lo;
    const int reversed = reverseBits(hi) * 256 + reverseBits(lo);
    if (reversed >= 0xE000 && rom[reversed - 0xE000] == 0x1E)
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "<span style=\"color:#FF0000;\">Flash TurboGrafx-16 ROM.</span>"));
    else if (plain >= 0xE000 && rom[plain - 0xE000] == 0x78)
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "<span style=\"color:#FF0000;\">Flash PC-Engine ROM.</span>"));
    else
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "<span style=\"color:#FF0000;\">Flash Unknow ROM.</span>"));
}

// Opens the window of 1 MiB at `offset` for writing.
bool open_write_window(int offset) {
    return unlock_registers() && sent(bus_write(kRegisterMode, kModeFlashWork)) &&
           sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(offset / kWindowUnit))) &&
           sent(bus_write(kRegisterPrepare, 0xFF)) && sent(bus_write(kRegisterSpare, 0x00)) &&
           sent(bus_write(kRegisterMode, kModeRun));
}

} // namespace

int normalize_flash_image(std::uint8_t* rom, int n, int type) {
    if (n == kBankedSize) {
        if (type == FLASH_TYPE_V1)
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

// Stop ended the run after the erase began: the card holds the image up to
// `written_to` and what it held before is gone from every sector erased, so
// the user learns it cannot run either and what makes it whole.
void report_stopped(Reporter& reporter, FlashOutcome& outcome, int written_to, int size) {
    outcome.stopped = true;
    outcome.written_to = written_to;
    reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                    "Stopped: the card is only partly written now. Bytes of the "
                                    "image on the card (from its start), bytes in the image: "),
                  std::to_string(written_to) + ", " + std::to_string(size));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                    "What the card held before is gone from the sectors that "
                                    "were erased. Flash the image again to make the card whole."));
    reporter.progress(size, size);
}

} // namespace

FlashOutcome flash_cartridge(const FlashRequest& request, Reporter& reporter, Clock& clock) {
    FlashOutcome outcome;
    // The image is read and checked before the reader is looked for: an
    // image that cannot be written sends the reader nothing. The header rule
    // comes before the size limit, so an 8 MiB image with a header fits;
    // anything larger is refused.
    std::uint8_t* rom = rom_buffer();
    const HostFileResult file = readImageFile(request.path, rom, kRomBufferSize, "a flash card holds");
    if (file.too_big) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The image does not fit on the card; nothing was erased "
                                        "or written. The file "),
                      html_escape(file.error) + ".");
        return outcome;
    }
    if (!file.ok || file.count == 0) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "open rom file error."),
                      file.ok ? std::string(" (no image in the file)")
                              : " (" + html_escape(file.error) + ")");
        return outcome;
    }
    if (const ReaderSearch found = find_reader(reporter); found != ReaderSearch::Found) {
        if (found == ReaderSearch::Missing) {
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Can not open device."));
            report_unmounted(
                reporter,
                QT_TRANSLATE_NOOP("FlashThread", "A reader/writer is attached but not mounted: "),
                QT_TRANSLATE_NOOP("FlashThread", "Mount it, then try again: "));
        }
        return outcome;
    }
    ReaderLock lock;
    if (!claim_reader(lock, device_root(), reporter, clock))
        return outcome;
    outcome.commands_sent = true;
    // Whatever happens below, a console or the next operation finds the card
    // as a fresh start leaves it, not on the last window written.
    struct CardRestart {
        ~CardRestart() { card_start(); }
    } restart_at_end;

    if (!sent(card_start()) || !unlock_registers() ||
        !sent(bus_write(kRegisterMode, kModeFlashWork)) ||
        !sent(bus_write(kRegisterWindow, 0x00)) || !sent(bus_write(kRegisterSpare, 0x00))) {
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "Can not send commands to the device; the card was not changed."));
        return outcome;
    }

    // A chip still erasing (a stopped run leaves its erase going) answers
    // status bytes that could pass for an id: the probe waits for it.
    switch (wait_chip_ready(reporter, clock)) {
    case EraseOutcome::Erased:
        break;
    default:
        return outcome;
    }
    const int type = probe_flash_type();
    outcome.type = type;
    if (type == FLASH_TYPE_NONE) {
        // As Info tells an empty slot: no chip, and only erased bytes.
        card_start();
        if (slot_reads_empty())
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "No card answers: the reader reads "
                                                           "only erased bytes. Is a card "
                                                           "inserted?"));
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "can not find flash cart."));
        return outcome;
    }
    const Writer writer = type == FLASH_TYPE_V1 ? flash_write_v1 : flash_write_v3;

    const int n = normalize_flash_image(rom, static_cast<int>(file.count), type);
    outcome.size = n;
    outcome.image_bytes = static_cast<int>(file.count);
    // A 384 KiB image laid out as 1 MiB is whole; a cut one is not.
    const bool cut = n < outcome.image_bytes;
    if (cut)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The card's chip holds less than the image: only the "
                                        "first part will be written, and the card cannot run the "
                                        "game. Bytes written, bytes in the image: "),
                      std::to_string(n) + ", " + std::to_string(outcome.image_bytes));

    // The card is compared with the image as it will be written.
    const int patched = request.region_free ? patchRegionChecks(rom, n) : 0;

    // What must change: a sector that already holds the image is left alone,
    // one the image only clears bits of is written without an erase.
    ReflashPlan plan;
    EraseOutcome erased = EraseOutcome::Erased;
    reporter.phase(QT_TRANSLATE_NOOP("Progress", "Erase %p%"));
    if (request.full_erase) {
        plan.sectors.assign(static_cast<std::size_t>((n + kEraseSectorSize - 1) / kEraseSectorSize),
                            SectorAction::Erase);
        plan.chip_erased = true; // every sector is written
        erased = erase_flash(type, n, reporter, clock, &outcome.chip_erased);
    } else {
        plan = plan_reflash(rom, n);
        erased = erase_sectors(type, plan, reporter, clock);
        outcome.chip_erased = plan.chip_erased;
    }
    switch (erased) {
    case EraseOutcome::Erased:
        break;
    case EraseOutcome::Cancelled:
        report_stopped(reporter, outcome, 0, n);
        return outcome;
    case EraseOutcome::TimedOut:
    case EraseOutcome::Gone:
        return outcome;
    case EraseOutcome::SendFailed:
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Can not send the erase commands to the "
                                                       "device; the card may be partly erased."));
        reporter.progress(100, 100);
        return outcome;
    }
    outcome.sectors = static_cast<int>(plan.sectors.size());
    for (int i = 0; i < outcome.sectors; ++i)
        outcome.sectors_written += plan.must_write(i) ? 1 : 0;
    outcome.sectors_kept = outcome.sectors - outcome.sectors_written;
    outcome.sectors_erased = plan.chip_erased ? outcome.sectors : plan.count(SectorAction::Erase);
    if (!request.full_erase)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Sectors changed, sectors of the image, "
                                                       "erased, written, kept: "),
                      std::to_string(outcome.sectors_written) + ", " +
                          std::to_string(outcome.sectors) + ", " +
                          std::to_string(outcome.sectors_erased) + ", " +
                          std::to_string(outcome.sectors_written) + ", " +
                          std::to_string(outcome.sectors_kept));
    // Also after a full erase, which shows no counts.
    if (outcome.chip_erased)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The whole chip was erased: every sector of the card, "
                                        "not only those of the image."));

    report_form(rom, reporter);
    if (request.region_free)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Region checks patched: "),
                      std::to_string(patched));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Flashing cartridge,please wait ..."));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "FILE: "),
                  html_escape(request.display_name.empty() ? request.path : request.display_name));
    reporter.show_text(joined(
        Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "SIZE: ")),
        Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "%1KB"), {std::to_string(n / 1024)})));

    // Without the device's key every enciphered byte would reach the card
    // wrong, so the write does not start without it.
    std::uint8_t* work = work_buffer();
    if (!sent(card_start()) || request_info(work) < kDeviceKeySize) {
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "Can not read the device key; nothing was written to the card."));
        return outcome;
    }
    cipher_set_key(work);

    reporter.phase(QT_TRANSLATE_NOOP("Progress", "Write %p%"));
    reporter.progress(0, n);
    const std::int64_t started = clock.now_ms();
    const std::size_t expected = piece_bytes(type);
    int window = -1;
    for (int off = 0; off < n; off += kFlashPieceSize) {
        if (!plan.must_write(off / kEraseSectorSize))
            continue;
        const int piece_window = off / kFlashWindowSize;
        bool ok = piece_window == window || open_write_window(piece_window * kFlashWindowSize);
        window = piece_window;
        const std::int64_t piece_started = clock.now_ms();
        if (ok) {
            // The writer enciphers parts of the piece in place: the image
            // in the ROM buffer stays plain.
            std::memcpy(work, rom + off, kFlashPieceSize);
            ok = writer(static_cast<std::uint32_t>(off % kFlashWindowSize), work, kFlashPieceSize)
                     .complete(expected);
        }
        if (!ok) {
            reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                            "Can not send data to the device; the card is only "
                                            "partly written. Stopped at: "),
                          std::to_string(off));
            reporter.progress(n, n);
            return outcome;
        }
        reporter.progress(std::min(off + kFlashPieceSize, n), n);
        if (clock.now_ms() - piece_started > kFlashPieceTimeoutMs) {
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Flash time out at: "),
                          std::to_string(off));
            reporter.progress(n, n);
            return outcome;
        }
        if (reporter.cancelled()) {
            report_stopped(reporter, outcome, std::min(off + kFlashPieceSize, n), n);
            return outcome;
        }
    }

    reporter.progress(n, n);
    outcome.written_bytes = cut ? n : outcome.image_bytes;
    const std::int64_t written_ms = clock.now_ms() - started;
    if (request.verify) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verifying the card..."));
        reporter.phase(QT_TRANSLATE_NOOP("Progress", "Verify %p%"));
        const VerifyOutcome check = verify_flash(rom, n, reporter);
        if (!check.read) {
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verify failed: the card could not be "
                                                           "read back; it may not hold the image."));
            reporter.progress(100, 100);
            return outcome;
        }
        if (check.first_difference >= 0) {
            char where[96];
            std::snprintf(where, sizeof where, "%ld (0x%lX), %ld", check.first_difference,
                          static_cast<unsigned long>(check.first_difference), check.differing);
            reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                            "Verify failed: the card differs from the image. "
                                            "First differing offset, bytes that differ: "),
                          where);
            reporter.progress(100, 100);
            return outcome;
        }
        outcome.verified = true;
        if (cut)
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verified: the card matches the part "
                                                           "of the image that was written."));
        else
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verified: the card matches the image."));
    } else {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "Not verified: the card was not read back."));
    }
    reporter.progress(100, 100);
    if (cut) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "Not finished: only part of the image was written, as "
                                        "much as the card's chip holds. Bytes written, bytes in "
                                        "the image: "),
                      std::to_string(n) + ", " + std::to_string(outcome.image_bytes));
        return outcome;
    }
    reporter.show_text(
        joined(Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "Flash finished. Time: ")),
               Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "%1s"),
                    {std::to_string(written_ms / 1000)})));
    outcome.ok = true;
    return outcome;
}

VerifyOutcome verify_flash(const std::uint8_t* image, int size, Reporter& reporter) {
    VerifyOutcome outcome;
    // Run mode: the reads show the array through the window, and no bus
    // write of this check can reach the chip.
    if (!sent(card_start()) || !unlock_registers() || !sent(bus_write(kRegisterMode, kModeRun)))
        return outcome;
    std::vector<std::uint8_t> window(kFlashWindowSize);
    for (int base = 0; base < size; base += kFlashWindowSize) {
        const int length = std::min(kFlashWindowSize, size - base);
        const std::size_t aligned =
            (static_cast<std::size_t>(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
        if (!sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(base / kWindowUnit))) ||
            read_dump(window.data(), aligned, 0) != aligned)
            return outcome;
        for (int i = 0; i < length; ++i) {
            if (window[static_cast<std::size_t>(i)] == image[base + i])
                continue;
            if (outcome.first_difference < 0)
                outcome.first_difference = base + i;
            ++outcome.differing;
        }
        reporter.progress(base + length, size);
    }
    card_start();
    outcome.read = true;
    return outcome;
}

} // namespace quelpa
