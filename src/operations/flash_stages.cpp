#include "operations/flash_stages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/cipher.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/flash_write.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/card_check.h"
#include "operations/erase_times.h"
#include "operations/flash_chip.h"
#include "operations/image_record.h"
#include "operations/patch_file.h"
#include "operations/reader_choice.h"
#include "operations/unmounted_hint.h"
#include "romtools/host_files.h"
#include "romtools/html_text.h"
#include "romtools/region.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

bool sent(const WriteResult& result) {
    return result.complete(kBlockSize);
}

// The bytes a family's writer sends for one piece: its blocks, whole.
std::size_t piece_bytes(const FlashFamily& family) {
    return ((kFlashPieceSize - 1) / family.block_data + 1) * kBlockSize;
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

// Opens the window of 1 MiB at `offset` (a multiple of 128 KiB) for writing.
bool open_write_window(int offset) {
    return unlock_registers() && sent(bus_write(kRegisterMode, kModeFlashWork)) &&
           sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(offset / kWindowUnit))) &&
           sent(bus_write(kRegisterPrepare, 0xFF)) && sent(bus_write(kRegisterSpare, 0x00)) &&
           sent(bus_write(kRegisterMode, kModeRun));
}

// Stop ended the run after the erase began: the card holds the image up to
// `written_to` and what it held before is gone from every sector erased, so
// the user learns it cannot run either and what makes it whole.
StageEnd report_stopped(Reporter& reporter, int written_to, int size) {
    reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                    "Stopped: the card is only partly written now. Bytes of the "
                                    "image on the card (from its start), bytes in the image: "),
                  std::to_string(written_to) + ", " + std::to_string(size));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                    "What the card held before is gone from the sectors that "
                                    "were erased. Flash the image again to make the card whole."));
    reporter.progress(size, size);
    return StageEnd{false, true, written_to};
}

// A stage that failed and said why, with the progress at its end.
StageEnd failed(Reporter& reporter, const char* text, const std::string& detail = {},
                int total = 100) {
    reporter.show(text, detail);
    reporter.progress(total, total);
    return StageEnd{false};
}

// Whole seconds, rounded, of an estimate.
std::string seconds(std::int64_t ms) {
    return std::to_string((ms + 500) / 1000);
}

// Where the figures of an erase choice came from.
Text figures_source(bool chip_measured, bool sector_measured) {
    if (chip_measured && sector_measured)
        return Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "by this chip's times"));
    if (chip_measured || sector_measured)
        return Text("FlashThread",
                    QT_TRANSLATE_NOOP("FlashThread", "by this chip's times and datasheet figures"));
    return Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "by datasheet figures"));
}

// Says which erase the plan chose and why, before it begins. A V1 chip has
// no choice; its chip erase is said once it is done.
void report_erase_choice(const FlashPlan& plan, Reporter& reporter) {
    const FlashFamily* family = flash_family(plan.type);
    if (plan.erase == EraseChoice::None || (family && !family->sector_erase))
        return;
    const std::string sectors = std::to_string(plan.sector_erases);
    const std::string by_sectors = seconds(plan.estimate.sectors_ms);
    const std::string by_chip = seconds(plan.estimate.chip_ms);
    const Text source = figures_source(plan.times.chip_measured, plan.times.sector_measured);
    if (plan.erase == EraseChoice::Chip && !plan.empty_past) {
        reporter.show_text(
            Text("FlashThread",
                 QT_TRANSLATE_NOOP("FlashThread", "One chip erase, about %1 s, instead of %2 "
                                                  "sector erases, about %3 s, %4. What an "
                                                  "earlier image left past this one is cleared "
                                                  "either way."),
                 {by_chip, sectors, by_sectors, source}));
    } else if (plan.erase == EraseChoice::Chip) {
        reporter.show_text(
            Text("FlashThread",
                 QT_TRANSLATE_NOOP("FlashThread", "One chip erase, about %1 s, instead of %2 "
                                                  "sector erases, about %3 s, %4. The card "
                                                  "reads empty past the image: nothing there "
                                                  "is lost."),
                 {by_chip, sectors, by_sectors, source}));
    } else if (!plan.empty_past && (plan.keep_past || plan.capacity == 0) &&
               erase_choice_looks_past(plan.type, plan.sector_erases, plan.estimate,
                                       bytes_past(plan.size, plan.capacity > 0
                                                                 ? static_cast<long>(plan.capacity)
                                                                 : kChipCheckEnd))) {
        reporter.show_text(
            Text("FlashThread",
                 QT_TRANSLATE_NOOP("FlashThread", "%1 sector erases, about %2 s, and not one "
                                                  "chip erase, about %3 s, %4: a chip erase "
                                                  "would also clear the data past the image."),
                 {sectors, by_sectors, by_chip, source}));
    } else {
        reporter.show_text(
            Text("FlashThread",
                 QT_TRANSLATE_NOOP("FlashThread", "%1 sector erases, about %2 s, instead of one "
                                                  "chip erase, about %3 s, %4."),
                 {sectors, by_sectors, by_chip, source}));
    }
}

// The image file with the request's patch applied, into the ROM buffer. The
// patch's lines come first; a refused patch sends the reader nothing.
std::optional<FlashImage> open_patched_image(const FlashRequest& request, Reporter& reporter) {
    PatchFiles files;
    files.image = request.path;
    files.patch = request.patch_path;
    files.image_shown = request.display_name;
    files.patch_shown = request.patch_display_name;
    const PatchReport report = patch_files(files);
    for (const Text& line : report.lines)
        reporter.show_text(html_values(line));
    if (!report.ok()) {
        reporter.show_text(html_values(report.refusal));
        reporter.show_text(Text("Patch", QT_TRANSLATE_NOOP("Patch", "The patch was refused; "
                                                                    "nothing was sent to the "
                                                                    "reader/writer.")));
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes = report.image();
    // The checks hold the result to the largest card, the ROM buffer's size.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kRomBufferSize)) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "open rom file error."),
                      std::string(" (no image in the file)"));
        return std::nullopt;
    }
    std::memcpy(rom_buffer(), bytes.data(), bytes.size());
    FlashImage image;
    image.bytes = rom_buffer();
    image.file_bytes = static_cast<int>(bytes.size());
    return image;
}

} // namespace

std::optional<FlashImage> open_flash_image(const FlashRequest& request, Reporter& reporter) {
    if (!request.patch_path.empty())
        return open_patched_image(request, reporter);
    // The header rule comes before the size limit, so an 8 MiB image with a
    // header fits; anything larger is refused.
    std::uint8_t* rom = rom_buffer();
    const HostFileResult file =
        readImageFile(request.path, rom, kFlashImageMax, "a flash card holds");
    if (file.too_big) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The image does not fit on the card; nothing was erased "
                                        "or written. The file "),
                      html_escape(file.error) + ".");
        return std::nullopt;
    }
    if (!file.ok || file.count == 0) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "open rom file error."),
                      file.ok ? std::string(" (no image in the file)")
                              : " (" + html_escape(file.error) + ")");
        return std::nullopt;
    }
    FlashImage image;
    image.bytes = rom;
    image.file_bytes = static_cast<int>(file.count);
    return image;
}

bool find_flash_reader(Reporter& reporter) {
    const ReaderSearch found = find_reader(reporter);
    if (found == ReaderSearch::Missing) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Can not open device."));
        report_unmounted(
            reporter,
            QT_TRANSLATE_NOOP("FlashThread", "A reader/writer is attached but not mounted: "),
            QT_TRANSLATE_NOOP("FlashThread", "Mount it, then try again: "));
    }
    return found == ReaderSearch::Found;
}

std::optional<FlashChip> probe_flash_chip(Reporter& reporter, Clock& clock) {
    if (!sent(card_start()) || !unlock_registers() ||
        !sent(bus_write(kRegisterMode, kModeFlashWork)) ||
        !sent(bus_write(kRegisterWindow, 0x00)) || !sent(bus_write(kRegisterSpare, 0x00))) {
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "Can not send commands to the device; the card was not changed."));
        return std::nullopt;
    }
    // A chip still erasing (a stopped run leaves its erase going) answers
    // status bytes that could pass for an id: the probe waits for it.
    if (wait_chip_ready(reporter, clock) != EraseOutcome::Erased)
        return std::nullopt;
    const FlashProbe probe = probe_flash();
    if (probe.type == FLASH_TYPE_NONE) {
        // As Info tells an empty slot: no chip, and only erased bytes.
        card_start();
        if (slot_reads_empty())
            reporter.show(QT_TRANSLATE_NOOP("FlashThread", "No card answers: the reader reads "
                                                           "only erased bytes. Is a card "
                                                           "inserted?"));
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "can not find flash cart."));
        return std::nullopt;
    }
    return FlashChip{probe.type, probe.capacity, probe.cfi_bytes};
}

bool fit_flash_image(FlashImage& image, const FlashChip& chip, const FlashRequest& request,
                     Reporter& reporter) {
    image.size = normalize_flash_image(image.bytes, image.file_bytes, chip.type);
    if (chip.capacity > 0 && static_cast<std::uint32_t>(image.size) > chip.capacity) {
        // Past the chip's end the writes would wrap over its start.
        reporter.show_text(
            Text("FlashThread",
                 QT_TRANSLATE_NOOP("FlashThread", "The image does not fit on the card: its chip "
                                                  "holds %1 bytes, the image has %2 bytes. "
                                                  "Nothing was erased or written."),
                 {std::to_string(chip.capacity), std::to_string(image.size)}));
        return false;
    }
    if (image.cut())
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The card's chip holds less than the image: only the "
                                        "first part will be written, and the card cannot run the "
                                        "game. Bytes written, bytes in the image: "),
                      std::to_string(image.size) + ", " + std::to_string(image.file_bytes));
    // The card is compared with the image as it will be written.
    image.region_patches = request.region_free ? patchRegionChecks(image.bytes, image.size) : 0;
    // What a dump gives back: the 384 KiB image, not its 1 MiB layout.
    image.record_size =
        image.file_bytes == static_cast<int>(kSplitImageSize) && image.size == kFlashWindowSize
            ? image.file_bytes
            : image.size;
    image.crc32 = image_crc_on_card(image.bytes, static_cast<std::uint32_t>(image.record_size));
    image.record_piece.clear();
    if (chip.capacity > 0 && record_fits(static_cast<std::uint32_t>(image.size), chip.capacity)) {
        ImageRecord record;
        record.size = static_cast<std::uint32_t>(image.record_size);
        record.crc32 = image.crc32;
        record.cleared_past = !request.keep_past;
        image.record_piece.assign(kImageRecordPiece, 0xFF);
        encode_image_record(record, image.record_piece.data());
    }
    return true;
}

FlashPlan plan_flash_run(const FlashImage& image, const FlashChip& chip,
                         const FlashRequest& request) {
    const EraseLog kept = load_erase_log(erase_times_path());
    const EraseTimes times = kept.times(chip.type);
    PastPlan past;
    past.capacity = chip.capacity;
    past.keep_past = request.keep_past;
    past.record_piece = image.record_piece.empty() ? nullptr : image.record_piece.data();
    const CardContents card =
        read_card_contents(image.bytes, chip.type, image.size, request.full_erase, &times, past);
    FlashPlan plan =
        plan_flash(image.bytes, image.size, chip.type, card, request.full_erase, times, past);
    plan.kept_times_damaged = kept.damaged;
    return plan;
}

FlashPlan plan_flash_run(const FlashImage& image, const FlashChip& chip, bool full_erase) {
    FlashRequest request;
    request.full_erase = full_erase;
    return plan_flash_run(image, chip, request);
}

void count_sectors(const FlashPlan& plan, FlashOutcome& outcome) {
    outcome.sectors = static_cast<int>(plan.sectors.size());
    outcome.sectors_written = plan.written();
    outcome.sectors_kept = plan.kept();
    // What was erased: a full erase of a range that reads empty erases
    // nothing, and a chip erase marks every sector of the image erased.
    outcome.sectors_erased = plan.erased();
    outcome.sectors_cleared = plan.cleared();
}

StageEnd erase_stage(const FlashPlan& plan, Reporter& reporter, Clock& clock, bool& chip_erased) {
    if (plan.kept_times_damaged)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The kept erase times could not be read; the "
                                        "datasheet's figures are used, and the file is "
                                        "replaced after this erase: "),
                      html_escape(erase_times_path()));
    report_erase_choice(plan, reporter);
    EraseTook took;
    switch (erase_planned(plan, reporter, clock, chip_erased, &took)) {
    case EraseOutcome::Erased:
        keep_erase_time(erase_times_path(), plan.type, took);
        break;
    case EraseOutcome::Cancelled:
        return report_stopped(reporter, 0, plan.size);
    case EraseOutcome::TimedOut:
    case EraseOutcome::Gone:
        return StageEnd{false};
    case EraseOutcome::SendFailed:
        return failed(reporter,
                      QT_TRANSLATE_NOOP("FlashThread", "Can not send the erase commands to the "
                                                       "device; the card may be partly erased."));
    }
    if (!plan.full_erase)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Sectors changed, sectors of the image, "
                                                       "erased, written, kept: "),
                      std::to_string(plan.written()) + ", " + std::to_string(plan.sectors.size()) +
                          ", " + std::to_string(plan.erased()) + ", " +
                          std::to_string(plan.written()) + ", " + std::to_string(plan.kept()));
    if (plan.cleared() > 0)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "Sectors past the image that held what an earlier image "
                                        "left, erased: "),
                      std::to_string(plan.cleared()));
    if (plan.record_skip == RecordSkip::KeptData)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "No image record is written: the card's last sector "
                                        "holds data that is kept. A dump then sizes the image "
                                        "by what the card holds."));
    // Also after a full erase, which shows no counts.
    if (chip_erased)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The whole chip was erased: every sector of the card, "
                                        "not only those of the image."));
    return StageEnd{};
}

void announce_write(const FlashImage& image, const FlashRequest& request, Reporter& reporter) {
    report_form(image.bytes, reporter);
    if (request.region_free)
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Region checks patched: "),
                      std::to_string(image.region_patches));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Flashing cartridge,please wait ..."));
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "FILE: "),
                  html_escape(request.display_name.empty() ? request.path : request.display_name));
    if (!request.patch_path.empty())
        reporter.show_text(
            Text("Patch", QT_TRANSLATE_NOOP("Patch", "PATCH: %1"),
                 {html_escape(request.patch_display_name.empty() ? request.patch_path
                                                                 : request.patch_display_name)}));
    reporter.show_text(joined(Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "SIZE: ")),
                              Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "%1KB"),
                                   {std::to_string(image.size / 1024)})));
}

StageEnd write_stage(const FlashImage& image, const FlashPlan& plan, Reporter& reporter,
                     Clock& clock) {
    // Without the device's key every enciphered byte would reach the card
    // wrong, so the write does not start without it.
    std::uint8_t* work = work_buffer();
    if (!sent(card_start()) || request_info(work) < kDeviceKeySize) {
        reporter.show(QT_TRANSLATE_NOOP(
            "FlashThread", "Can not read the device key; nothing was written to the card."));
        return StageEnd{false};
    }
    cipher_set_key(work);

    const int n = image.size;
    reporter.phase(QT_TRANSLATE_NOOP("Progress", "Write %p%"));
    reporter.progress(0, n);
    const std::int64_t started = clock.now_ms();
    const FlashFamily* family = flash_family(plan.type);
    if (!family)
        family = flash_family(FLASH_TYPE_V3);
    const FlashWriter writer = family->writer;
    const std::size_t expected = piece_bytes(*family);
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
            std::memcpy(work, image.bytes + off, kFlashPieceSize);
            ok = writer(static_cast<std::uint32_t>(off % kFlashWindowSize), work, kFlashPieceSize)
                     .complete(expected);
        }
        if (!ok)
            return failed(reporter,
                          QT_TRANSLATE_NOOP("FlashThread",
                                            "Can not send data to the device; the card is only "
                                            "partly written. Stopped at: "),
                          std::to_string(off), n);
        reporter.progress(std::min(off + kFlashPieceSize, n), n);
        if (clock.now_ms() - piece_started > kFlashPieceTimeoutMs)
            return failed(reporter, QT_TRANSLATE_NOOP("FlashThread", "Flash time out at: "),
                          std::to_string(off), n);
        if (reporter.cancelled())
            return report_stopped(reporter, std::min(off + kFlashPieceSize, n), n);
    }
    if (plan.record_written()) {
        // Last, so that a run stopped before it leaves no record of an image
        // the card does not hold whole.
        const int record_window = image_record_window(plan.capacity);
        const std::int64_t piece_started = clock.now_ms();
        std::memcpy(work, image.record_piece.data(), kImageRecordPiece);
        const bool ok =
            open_write_window(record_window * static_cast<int>(kWindowUnit)) &&
            writer(image_record_address(plan.capacity), work, static_cast<long>(kImageRecordPiece))
                .complete(expected);
        const std::string at = std::to_string(image_record_offset(plan.capacity));
        if (!ok)
            return failed(reporter,
                          QT_TRANSLATE_NOOP("FlashThread",
                                            "Can not send data to the device; the card is only "
                                            "partly written. Stopped at: "),
                          at, n);
        if (clock.now_ms() - piece_started > kFlashPieceTimeoutMs)
            return failed(reporter, QT_TRANSLATE_NOOP("FlashThread", "Flash time out at: "), at, n);
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "The image's size and CRC32 are recorded in the card's "
                                        "last 8 KiB, so a dump gives the image back whole."));
    }
    reporter.progress(n, n);
    StageEnd end;
    end.took_ms = clock.now_ms() - started;
    return end;
}

bool verify_stage(const FlashImage& image, const FlashPlan& plan, const FlashRequest& request,
                  FlashOutcome& outcome, Reporter& reporter) {
    if (!request.verify) {
        reporter.show(
            QT_TRANSLATE_NOOP("FlashThread", "Not verified: the card was not read back."));
        reporter.progress(100, 100);
        return true;
    }
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verifying the card..."));
    reporter.phase(QT_TRANSLATE_NOOP("Progress", "Verify %p%"));
    const bool record = plan.record && !image.record_piece.empty();
    const VerifyOutcome check = verify_flash(image.bytes, image.size, reporter, plan.capacity,
                                             record ? image.record_piece.data() : nullptr);
    if (!check.read) {
        failed(reporter, QT_TRANSLATE_NOOP("FlashThread", "Verify failed: the card could not be "
                                                          "read back; it may not hold the image."));
        return false;
    }
    outcome.read_back = true;
    outcome.readback_crc32 = check.crc32;
    if (check.first_difference >= 0) {
        char where[96];
        std::snprintf(where, sizeof where, "%ld (0x%lX), %ld", check.first_difference,
                      static_cast<unsigned long>(check.first_difference), check.differing);
        failed(reporter,
               QT_TRANSLATE_NOOP("FlashThread", "Verify failed: the card differs from the image. "
                                                "First differing offset, bytes that differ: "),
               where);
        return false;
    }
    if (record && !check.record_matches) {
        failed(reporter, QT_TRANSLATE_NOOP("FlashThread",
                                           "Verify failed: the image record at the card's end does "
                                           "not read back as it was written."));
        return false;
    }
    outcome.verified = true;
    if (image.cut())
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verified: the card matches the part "
                                                       "of the image that was written."));
    else
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Verified: the card matches the image."));
    reporter.progress(100, 100);
    return true;
}

bool report_flash(const FlashImage& image, std::int64_t written_ms, Reporter& reporter) {
    if (image.cut()) {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                        "Not finished: only part of the image was written, as "
                                        "much as the card's chip holds. Bytes written, bytes in "
                                        "the image: "),
                      std::to_string(image.size) + ", " + std::to_string(image.file_bytes));
        return false;
    }
    reporter.show_text(
        joined(Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "Flash finished. Time: ")),
               Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "%1s"),
                    {std::to_string(written_ms / 1000)})));
    return true;
}

} // namespace quelpa
