#include "dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/card_database.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/identify.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/clock.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "operations/host_files.h"
#include "operations/html_text.h"
#include "operations/learned_cards.h"
#include "operations/reader_claim.h"
#include "operations/unmounted_hint.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string hex_digest(const std::array<std::uint8_t, 20>& d) {
    std::string out;
    for (std::uint8_t b : d)
        out += hex32(b).substr(6);
    return out;
}

// CRC-32 of the bit-reversed bytes, without changing them.
std::uint32_t reversed_crc32(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 0x4000> piece;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < size; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), size - at);
        for (std::size_t i = 0; i < n; ++i)
            piece[i] = reverseBits(data[at + i]);
        crc = crc32_update(crc, piece.data(), n);
    }
    return crc;
}

void show_check(Reporter& r, const DumpCheck& check) {
    if (check.row < 0) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Not a known good dump (no known card has this size and CRC32): "),
               "CRC32 " + hex32(check.crc32));
        return;
    }
    const std::string sums = "CRC32 " + hex32(check.crc32) + ", SHA-1 " + hex_digest(check.sha1);
    const std::string title = html_escape(card_record(check.row).title);
    if (!check.sha1_matches)
        r.show(
            QT_TRANSLATE_NOOP("DumpThread",
                              "Not a known good dump: the size and CRC32 are those of this card, "
                              "but the SHA-1 differs: "),
            title + " (" + sums + ")");
    else if (check.reversed)
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Verified: a known good dump, in the TurboGrafx-16 form, of "),
               title + " (" + sums + ")");
    else
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Verified: a known good dump of "),
               title + " (" + sums + ")");
}

DumpResult fail(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom fail!"));
    result.ok = false;
    return result;
}

DumpResult read_failed(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread",
                             "Reading the card failed (was the device unplugged?); no file was "
                             "written."));
    return fail(r, result);
}

} // namespace

DumpCheck check_known_dump(const std::uint8_t* image, std::int32_t size) {
    DumpCheck check;
    const auto n = static_cast<std::size_t>(size);
    // The list holds images in the PC Engine form: a TurboGrafx-16 image is
    // looked up bit-reversed, one whose form is unclear both ways.
    const RomForm form = detectRomForm(image, size);
    check.crc32 = crc32(n, image);
    if (form != RomForm::Tgx)
        check.row = find_card_by_image(size, check.crc32);
    if (check.row < 0 && form != RomForm::Pce) {
        check.row = find_card_by_image(size, reversed_crc32(image, n));
        check.reversed = check.row >= 0;
    }
    // The SHA-1 confirms a match; without one there is nothing to confirm.
    if (check.row < 0)
        return check;
    if (check.reversed) {
        std::vector<std::uint8_t> copy(image, image + n);
        reverseBits(copy.data(), size);
        check.sha1 = sha1(copy.data(), n);
    } else {
        check.sha1 = sha1(image, n);
    }
    check.sha1_known = true;
    check.sha1_matches = check.sha1 == card_sha1(check.row);
    return check;
}

DumpResult dump_card(const std::string& path, Reporter& r) {
    DumpResult result;
    // A path the dump may not write is refused before the card is read.
    const std::string problem = outputCannotBeMade(path);
    if (!problem.empty()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(path + " (" + problem + ")"));
        return fail(r, result);
    }
    if (!find_device("PCE")) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not open device."));
        report_unmounted(
            r, QT_TRANSLATE_NOOP("DumpThread", "A reader/writer is attached but not mounted: "),
            QT_TRANSLATE_NOOP("DumpThread", "Mount it, then try again: "));
        return result;
    }
    ReaderLock lock;
    SystemClock clock;
    if (!claim_reader(lock, device_root(), r, clock))
        return fail(r, result);

    // A card start puts the card in run mode; the window of a flash card is
    // set here too, since readers differ in what their card start does with
    // it: the dump reads the card as a console would, from its first window.
    if (!card_start().complete(kBlockSize) || !select_first_window()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Can not send commands to the device; the card was not read."));
        return fail(r, result);
    }
    // A flash card still erasing (a stopped flash leaves its erase going)
    // reads as status bytes, not as the card: wait for it.
    if (wait_chip_ready(r, clock,
                        QT_TRANSLATE_NOOP("DumpThread",
                                          "The flash chip stayed busy for 100 seconds; the card "
                                          "was not read. Take it out, put it back and try "
                                          "again.")) != EraseOutcome::Erased)
        return fail(r, result);

    CardRead card = read_card(rom_buffer(), r, false);
    if (!card.ok)
        return read_failed(r, result);
    // An empty slot reads as erased bytes, as does an erased flash card:
    // there is no card data to save, and the output stays as it was.
    const std::uint8_t* read = rom_buffer();
    if (std::all_of(read, read + card.size, [](std::uint8_t b) { return b == 0xFF; })) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "No card answers: the reader reads only erased bytes (an empty "
                                 "slot or an erased flash card). No file was written."));
        return fail(r, result);
    }
    result.identified = card.identified;
    const std::int32_t size = card.size;
    if (card.first_block_disproved)
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The first block names a card of the list, but the whole card "
                                 "does not match its known dump (a translation or a hack keeps "
                                 "the first block), so its size is not taken from the list: "),
               html_escape(card.info.title) + " (" + std::to_string(card.info.size) + " bytes)");
    if (!result.identified) {
        result.size_worked_out = card.match.row >= 0;
        if (card.banked_kept)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; it carries the 2.5 MiB "
                                     "banked mark, so it is saved whole with its banks (bytes): "),
                   std::to_string(size));
        else if (result.size_worked_out)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a known "
                                     "dump of this size, which is saved (bytes): "),
                   std::to_string(size));
        else
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table and its size could not be "
                                     "verified; saved as 1 MiB (1048576 bytes)."));
    }
    result.size = size;
    r.progress(100, 100);

    const std::uint8_t* rom = rom_buffer();
    const HostFileResult written = writeHostFileAtomic(path, rom, size);
    if (!written.ok) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(path + " (" + written.error + ")"));
        return fail(r, result);
    }
    result.ok = true;
    result.check = check_known_dump(rom, size);
    show_check(r, result.check);
    if (!result.identified && card.match.row >= 0 && result.check.row == card.match.row &&
        learn_card(card.first_crc32, card.match.row, result.check.sha1) == LearnOutcome::Added)
        r.show(QT_TRANSLATE_NOOP(
            "DumpThread", "Learned: the next Info names this card without reading it whole."));
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom success!"));
    return result;
}

} // namespace quelpa
