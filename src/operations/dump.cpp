#include "dump.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/identify.h"
#include "catalog/learned_cards.h"
#include "catalog/user_dats.h"
#include "catalog/user_files.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/clock.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "operations/read_votes.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"
#include "operations/unmounted_hint.h"
#include "romtools/host_files.h"
#include "romtools/html_text.h"
#include "romtools/json_writer.h"
#include "romtools/transforms.h"
#include "romtools/utf8_path.h"
#include "version/version.h"

namespace quelpa {

namespace {

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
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

void show_check(Reporter& r, const DumpCheck& check, const std::optional<DatMatch>& dat) {
    if (check.row < 0) {
        // A card of the user's DATs only: their line says what it is.
        if (dat)
            return;
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Not a known good dump (no known card has this size and CRC32): "),
               "CRC32 " + hex32(check.crc32));
        return;
    }
    const std::string sums = "CRC32 " + hex32(check.crc32) + ", SHA-1 " + hex_bytes(check.sha1.data(), check.sha1.size());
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

// What the user's DATs say of the saved image, and where they and the list
// disagree.
void show_dat_check(Reporter& r, const DumpCheck& check, const std::optional<DatMatch>& dat) {
    if (!dat)
        return;
    const Text text = html_values(dat_match_words(*dat));
    const char* said =
        dat->good() ? QT_TRANSLATE_NOOP("DumpThread", "Verified: a good dump in your DAT: ")
        : dat->hashes_agree
            ? QT_TRANSLATE_NOOP("DumpThread",
                                "Named by your DAT, which does not call it a good dump: ")
            : QT_TRANSLATE_NOOP("DumpThread",
                                "Not a good dump by your DAT: the size and CRC32 are those of "
                                "its entry, but its other checksums differ: ");
    r.show_text(joined(Text("DumpThread", said), text));
    const Text disagreement = dat_list_disagreement_text(dat, check.row, check.known_good());
    if (!empty(disagreement))
        r.show_text(joined(
            Text("DumpThread", QT_TRANSLATE_NOOP("DumpThread", "The built-in list and your DAT "
                                                               "disagree about this card: ")),
            html_values(disagreement)));
}

// Where the second pass reads to: clear of the largest image (2.5 MiB).
constexpr std::size_t kSecondPassOffset = 0x400000;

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

// Stop was pressed: nothing is written, and a file already there stays.
DumpResult stopped(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread",
                             "Stopped: the card was not saved; the file was left as it was."));
    result.ok = false;
    result.stopped = true;
    return result;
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

const char* verdict_name(DumpVerdict verdict) {
    switch (verdict) {
    case DumpVerdict::Confirmed:
        return "confirmed";
    case DumpVerdict::Stable:
        return "stable";
    case DumpVerdict::Unstable:
        return "unstable";
    case DumpVerdict::None:
        break;
    }
    return "none";
}

namespace {

std::string folder_file(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder + name;
    return folder + "/" + name;
}

// Reads the image a second time by its plan into `second` and compares it
// with `image` block by block. A block the passes disagree on is read again
// until the vote of its reads settles every byte or the reads run out (see
// read_votes.h); `image` takes the voted values and `states` the state of
// each image byte. False when a read failed or Stop was pressed.
bool second_pass(std::uint8_t* image, std::uint8_t* second, std::int32_t size, Reporter& r,
                 DumpResult& result, std::vector<ByteState>& states) {
    r.show(QT_TRANSLATE_NOOP("DumpThread",
                             "No known good dump confirms this read: reading the card a second "
                             "time to compare (pass 2 of 2)."));
    r.phase(QT_TRANSLATE_NOOP("Progress", "Pass 2 %p%"));
    if (!read_by_plan(result.plan, second, r, true,
                      [&](std::int32_t done, std::int32_t total) { r.progress(done, total); }))
        return false;
    result.passes = 2;
    states.assign(static_cast<std::size_t>(size), ByteState::Stable);
    const auto block = static_cast<std::size_t>(kCheckBlock);
    std::vector<std::uint8_t> again(block);
    for (std::int32_t at = 0; at < size; at += kCheckBlock) {
        const std::size_t n = std::min(block, static_cast<std::size_t>(size - at));
        std::uint8_t* first = image + at;
        if (std::memcmp(first, second + at, n) == 0)
            continue;
        ++result.blocks_reread;
        BlockReads reads(n);
        reads.add(first);
        reads.add(second + at);
        while (!reads.settled()) {
            if (!reread_range(result.plan, again.data(), at, static_cast<std::int32_t>(n), r,
                              true))
                return false;
            reads.add(again.data());
        }
        result.block_reads += reads.count() - 2;
        reads.decide(first, states.data() + at);
    }
    return true;
}

std::string ranges_text(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    std::string out;
    for (const auto& range : ranges)
        out += (out.empty() ? "" : ", ") + std::string("0x") + hex32(range.first).substr(2) +
               "-0x" + hex32(range.second).substr(2);
    return out;
}

// The report's path, checked with the image's before the card is read: one
// the dump can make, and not the image itself.
bool report_path_fits(const DumpOptions& options, const std::string& target, Reporter& r) {
    if (options.report.empty())
        return true;
    const std::string problem = outputCannotBeMade(options.report);
    if (!problem.empty()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the dump report: "),
               html_escape(options.report + " (" + problem + ")"));
        return false;
    }
    if (!options.into_folder && sameOutputFile(options.report, target)) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The dump report would replace the image; choose another "
                                 "report file than: "),
               html_escape(options.report));
        return false;
    }
    return true;
}

// Writes the report of a saved image, atomically as the image; says so when
// it cannot.
bool write_report(const std::string& path, const DumpResult& result, Reporter& r) {
    const std::string text = dump_report_json(result) + "\n";
    const HostFileResult written =
        writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::int64_t>(text.size()));
    if (written.ok)
        return true;
    r.show(QT_TRANSLATE_NOOP("DumpThread", "The image was saved as: "), html_escape(result.path));
    r.show(QT_TRANSLATE_NOOP("DumpThread", "The dump report could not be written: "),
           html_escape(path + " (" + written.error + ")"));
    return false;
}

} // namespace

DumpResult dump_card(const std::string& target, Reporter& r, const DumpOptions& options) {
    DumpResult result;
    // A path the dump may not write is refused before the card is read; in a
    // folder, a name there stands for the one the card will give.
    const std::string probe =
        options.into_folder ? folder_file(target, unknown_card_file_name(0, 0)) : target;
    const std::string problem = options.choose_file ? std::string() : outputCannotBeMade(probe);
    if (!problem.empty()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(target + " (" + problem + ")"));
        return fail(r, result);
    }
    if (!report_path_fits(options, target, r))
        return fail(r, result);
    if (const ReaderSearch found = find_reader(r); found != ReaderSearch::Found) {
        if (found == ReaderSearch::Missing) {
            r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not open device."));
            report_unmounted(
                r, QT_TRANSLATE_NOOP("DumpThread", "A reader/writer is attached but not mounted: "),
                QT_TRANSLATE_NOOP("DumpThread", "Mount it, then try again: "));
        }
        return result;
    }
    result.device = device_identity();
    result.reader_mount = device_root();
    result.reader_label = device_label();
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
    // A flash card is sized by what it holds before its erased space, not by
    // the mirrors of a mask ROM: the probe tells which the card is. It leaves
    // the chip in work mode, so the card is started again after it.
    const int flash_type = probe_flash_type();
    result.flash_type = flash_type;
    if (!card_start().complete(kBlockSize) || !select_first_window()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Can not send commands to the device; the card was not read."));
        return fail(r, result);
    }

    // The user's DATs, checked after the list.
    const DatStore dats = load_user_dats();
    if (dats.not_used())
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The DATs file is damaged or not ours and is not used: "),
               html_escape(dats_file_path()));
    ReadOptions read_options;
    read_options.full_window = options.full_window;
    read_options.keep_window = true;
    read_options.dats = &dats;
    read_options.stoppable = true;
    read_options.flash_type = flash_type;
    r.phase(QT_TRANSLATE_NOOP("Progress", "Read %p%"));
    CardRead card = read_card(rom_buffer(), r, read_options);
    if (card.stopped)
        return stopped(r, result);
    if (!card.ok)
        return read_failed(r, result);
    result.passes = 1;
    if (card.flash_blank) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The flash card is blank: every byte reads erased (0xFF), so "
                                 "there is no image on it to save. No file was written."));
        return fail(r, result);
    }
    // An empty slot reads as erased bytes, as does an erased flash card:
    // there is no card data to save, and the output stays as it was.
    std::uint8_t* rom = rom_buffer();
    if (std::all_of(rom, rom + card.size, [](std::uint8_t b) { return b == 0xFF; })) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "No card answers: the reader reads only erased bytes (an empty "
                                 "slot or an erased flash card). No file was written."));
        return fail(r, result);
    }
    result.identified = card.identified;
    std::int32_t size = card.size;
    result.size_rule = card.size_rule;
    result.plan = card.plan;

    // Proven by the list, or by the reads themselves. The DATs are asked
    // also for a card the list confirms: for the name they give it, and to
    // say where they disagree.
    auto check_image = [&] {
        result.check = check_known_dump(rom, size);
        result.dat = match_dats(dats, rom, size);
        if (!result.check.known_good() && !(result.dat && result.dat->good()))
            return false;
        result.verdict = DumpVerdict::Confirmed;
        result.confirmed_by = result.check.known_good() ? "list" : "dat";
        return true;
    };
    if (!check_image()) {
        if (card.window_uncut && window_copies_agree(rom)) {
            // The window holds every byte of the card at least twice and the
            // copies agree: they are reads that agree, and one pass is enough.
            result.verdict = DumpVerdict::Stable;
            result.stable_by_copies = true;
            size = cut_window(rom, result.size_rule);
        } else {
            using Clock = std::chrono::steady_clock;
            const Clock::time_point started = Clock::now();
            std::vector<ByteState> states;
            const bool read_ok =
                second_pass(rom, rom + kSecondPassOffset, size, r, result, states);
            result.second_pass_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Clock::now() - started)
                                        .count();
            if (!read_ok)
                return r.cancelled() ? stopped(r, result) : read_failed(r, result);
            if (card.window_uncut) {
                // An unknown card's copies in the window vote with the reads.
                WindowImage w = settle_window(rom, states.data(), false);
                std::memcpy(rom, w.image.data(), static_cast<std::size_t>(w.size));
                size = w.size;
                result.size_rule = w.rule;
                result.settled_by_copies = w.settled_by_copies;
                states = std::move(w.states);
            }
            result.unstable = state_ranges(states, kCheckBlock, ByteState::Unresolved);
            result.recovered = state_ranges(states, kCheckBlock, ByteState::Recovered);
            result.verdict =
                result.unstable.empty() ? DumpVerdict::Stable : DumpVerdict::Unstable;
        }
        // What the reads settled may be a known good dump after all: its
        // CRC-32 and SHA-1 then prove every byte, however the reads went.
        check_image();
    }
    // A first block that named the card, disproved only by a read the
    // re-reads then settled: the whole card is the list's known good dump.
    if (card.first_block_disproved && result.check.known_good() &&
        card_record(result.check.row).title == card.info.title &&
        card_record(result.check.row).size == card.info.size) {
        result.identified = true;
        result.size_rule = SizeRule::ListFirstBlock;
    }
    if (card.first_block_disproved && !result.identified)
        r.show_text(joined(
            Text("DumpThread",
                 QT_TRANSLATE_NOOP("DumpThread",
                                   "The first block names a card of the list, but the whole card "
                                   "does not match its known dump (a translation or a hack keeps "
                                   "the first block), so its size is not taken from the list: ")),
            Text("DumpThread", QT_TRANSLATE_NOOP("DumpThread", "%1 (%2 bytes)"),
                 {html_escape(card.info.title), std::to_string(card.info.size)})));
    result.size = size;
    if (!result.identified) {
        result.size_worked_out = card.match.row >= 0;
        if (card.banked_kept)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; it carries the 2.5 MiB "
                                     "banked mark, so it is saved whole with its banks (bytes): "),
                   std::to_string(size));
        else if (card.dat_match)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a good "
                                     "dump in your DAT of this size, which is saved (bytes): "),
                   std::to_string(size));
        else if (result.size_worked_out)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a known "
                                     "dump of this size, which is saved (bytes): "),
                   std::to_string(size));
        else
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its size (bytes): "),
                   std::to_string(size));
    }
    r.show(size_rule_text(result.size_rule));
    r.progress(100, 100);

    switch (result.verdict) {
    case DumpVerdict::Confirmed:
        break;
    case DumpVerdict::Stable:
        if (result.stable_by_copies)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "Stable: the 1 MiB window holds every byte of the card at "
                                     "least twice and all copies agree, so one read is enough "
                                     "(copies of the card): "),
                   std::to_string(kUnknownCardSize / std::max<std::int32_t>(size, 1)));
        else
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "Stable: two reads of the card agree (blocks read again): "),
                   std::to_string(result.blocks_reread));
        break;
    case DumpVerdict::Unstable:
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Unstable: no value of these image bytes has a clear majority "
                                 "of their reads; clean the card's contacts and try again: "),
               ranges_text(result.unstable));
        if (!options.keep_unstable) {
            r.show(QT_TRANSLATE_NOOP("DumpThread", "No file was written."));
            return fail(r, result);
        }
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Saved anyway, as asked: the image is not a trustworthy copy "
                                 "of the card."));
        break;
    case DumpVerdict::None:
        break;
    }
    if (!result.recovered.empty())
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Recovered by re-reads: reads of these image bytes differed, and "
                                 "a clear majority of their reads and copies gave them: "),
               ranges_text(result.recovered));

    result.path = target;
    if (options.into_folder)
        result.path = folder_file(target, dump_file_name(result));
    if (options.choose_file) {
        result.path = options.choose_file(dump_file_name(result));
        if (result.path.empty()) {
            if (r.cancelled())
                return stopped(r, result);
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "No file was chosen: the card was read but not saved."));
            return result;
        }
        if (const std::string chosen = outputCannotBeMade(result.path); !chosen.empty()) {
            r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
                   html_escape(result.path + " (" + chosen + ")"));
            return fail(r, result);
        }
    }
    std::error_code exists_error;
    if (options.into_folder && options.keep_existing &&
        std::filesystem::exists(std::filesystem::symlink_status(pathFromUtf8(result.path),
                                                                exists_error))) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "A file of the card's name exists and is kept (give --force to "
                                 "replace it): "),
               html_escape(result.path));
        return fail(r, result);
    }
    if (!options.report.empty() && sameOutputFile(options.report, result.path)) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The dump report would replace the image; no file was written. "
                                 "Choose another report file than: "),
               html_escape(result.path));
        return fail(r, result);
    }
    if (r.cancelled())
        return stopped(r, result);
    const HostFileResult written = writeHostFileAtomic(result.path, rom, size);
    if (!written.ok) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(result.path + " (" + written.error + ")"));
        return fail(r, result);
    }
    result.ok = true;
    result.digests = digests(rom, static_cast<std::size_t>(size));
    if (options.into_folder)
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Saved as: "), html_escape(result.path));
    show_dump_report(r, result);
    show_check(r, result.check, result.dat);
    show_dat_check(r, result.check, result.dat);
    if (!result.identified && card.match.row >= 0 && result.check.row == card.match.row &&
        learn_card(card.first_crc32, card.match.row, result.check.sha1) == LearnOutcome::Added)
        r.show(QT_TRANSLATE_NOOP(
            "DumpThread", "Learned: the next Info names this card without reading it whole."));
    if (!options.report.empty() && !write_report(options.report, result, r)) {
        result.ok = false;
        return fail(r, result);
    }
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom success!"));
    return result;
}

namespace {

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The firmware version of an identity "PCE_PCB02_FW301": its digits after
// the model text.
std::string firmware_of(const std::string& identity) {
    return identity.size() > 12 ? identity.substr(12) : std::string();
}

// The short names of the dump report (verdicts, size rules, plans) as the
// window shows them, translated under "Report".
const char* const kReportWords[] = {
    QT_TRANSLATE_NOOP("Report", "confirmed"),     QT_TRANSLATE_NOOP("Report", "stable"),
    QT_TRANSLATE_NOOP("Report", "unstable"),      QT_TRANSLATE_NOOP("Report", "none"),
    QT_TRANSLATE_NOOP("Report", "list"),          QT_TRANSLATE_NOOP("Report", "list-contents"),
    QT_TRANSLATE_NOOP("Report", "banked-mark"),   QT_TRANSLATE_NOOP("Report", "mirror"),
    QT_TRANSLATE_NOOP("Report", "split-384"),     QT_TRANSLATE_NOOP("Report", "repeat-768"),
    QT_TRANSLATE_NOOP("Report", "no-repeat"),     QT_TRANSLATE_NOOP("Report", "full-window"),
    QT_TRANSLATE_NOOP("Report", "dat-contents"),  QT_TRANSLATE_NOOP("Report", "flash-erased-tail"),
    QT_TRANSLATE_NOOP("Report", "flash-windows"), QT_TRANSLATE_NOOP("Report", "split"),
    QT_TRANSLATE_NOOP("Report", "banked"),        QT_TRANSLATE_NOOP("Report", "linear")};

Text report_word(const std::string& name) {
    for (const char* word : kReportWords)
        if (name == word)
            return Text("Report", word);
    return Text(name);
}

std::string plan_name(const ReadPlan& plan) {
    if (std::any_of(plan.begin(), plan.end(), [](const ReadSegment& s) { return s.window >= 0; }))
        return "flash-windows";
    if (plan.size() == 2)
        return "split";
    if (plan.size() > 2)
        return "banked";
    return "linear";
}

} // namespace

std::string dump_file_name(const DumpResult& d) {
    if (d.dat && d.dat->hashes_agree)
        return dat_file_name(*d.dat);
    if (d.check.row >= 0)
        return card_file_name(d.check.row);
    return unknown_card_file_name(d.size, d.check.crc32);
}

std::string dump_report_json(const DumpResult& d) {
    JsonObject j;
    j.add("tool", std::string("quelpa ") + version_text())
        .add("date", utc_now())
        .add("file", d.path)
        .add("device", d.device)
        .add("firmware", firmware_of(d.device))
        .add("reader", JsonObject().add("mount", d.reader_mount).add("label", d.reader_label))
        .add("read_plan", plan_name(d.plan))
        .add("flash_card", d.flash_type == FLASH_TYPE_V1   ? "v1"
                           : d.flash_type == FLASH_TYPE_V3 ? "v3"
                                                           : "none")
        .add("size", d.size)
        .add("size_rule", size_rule_name(d.size_rule))
        .add("passes", d.passes)
        .add("blocks_reread", d.blocks_reread)
        .add("second_pass_ms", d.second_pass_ms)
        .add("block_reads", d.block_reads)
        .add("stable_by_copies", d.stable_by_copies)
        .add("settled_by_copies", d.settled_by_copies);
    auto ranges = [](const std::vector<std::pair<std::int32_t, std::int32_t>>& list) {
        JsonArray out;
        for (const auto& range : list)
            out.add(JsonObject().add("first", range.first).add("last", range.second));
        return out;
    };
    j.add("unstable", ranges(d.unstable))
        .add("recovered", ranges(d.recovered))
        .add("verdict", verdict_name(d.verdict))
        .add("crc32", hex32(d.digests.crc32))
        .add("md5", hex_bytes(d.digests.md5.data(), d.digests.md5.size()))
        .add("sha1", hex_bytes(d.digests.sha1.data(), d.digests.sha1.size()))
        .add("sha256", hex_bytes(d.digests.sha256.data(), d.digests.sha256.size()))
        .add("known_good", d.check.known_good());
    if (d.check.row >= 0) {
        const CardRecord rec = card_record(d.check.row);
        j.add("list_row", d.check.row)
            .add("list_title", rec.title)
            .add("list_region", card_region_name(rec.region))
            .add("list_sha1_matches", d.check.sha1_matches)
            .add("list_form", d.check.reversed ? "tgx" : "pce");
    }
    j.add("confirmed_by", d.confirmed_by);
    if (d.dat)
        j.add("dat_name", d.dat->dat)
            .add("dat_version", d.dat->version)
            .add("dat_game", d.dat->entry.game)
            .add("dat_rom", d.dat->entry.rom)
            .add("dat_status", d.dat->entry.status)
            .add("dat_hashes_agree", d.dat->hashes_agree)
            .add("dat_good", d.dat->good())
            .add("dat_form", d.dat->reversed ? "tgx" : "pce");
    const std::string disagreement = dat_list_disagreement(d.dat, d.check.row, d.check.known_good());
    if (!disagreement.empty())
        j.add("disagreement", disagreement);
    return j.str();
}

void show_dump_report(Reporter& r, const DumpResult& d) {
    r.show_text(Text("DumpThread",
                     QT_TRANSLATE_NOOP("DumpThread", "Dump report: %1, %2 pass(es), %3 bytes (%4, "
                                                     "%5 plan), device %6"),
                     {report_word(verdict_name(d.verdict)), std::to_string(d.passes),
                      std::to_string(d.size), report_word(size_rule_name(d.size_rule)),
                      report_word(plan_name(d.plan)), html_escape(d.device)}));
    r.show_raw("CRC32 " + hex32(d.digests.crc32) + "  MD5 " +
               hex_bytes(d.digests.md5.data(), d.digests.md5.size()));
    r.show_raw("SHA-1 " + hex_bytes(d.digests.sha1.data(), d.digests.sha1.size()));
    r.show_raw("SHA-256 " + hex_bytes(d.digests.sha256.data(), d.digests.sha256.size()));
}

} // namespace quelpa
