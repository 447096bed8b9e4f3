#include "dump_stages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/learned_cards.h"
#include "catalog/user_files.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/clock.h"
#include "operations/erase.h"
#include "operations/flash_chip.h"
#include "operations/read_votes.h"
#include "operations/reader_claim.h"
#include "operations/unmounted_hint.h"
#include "romtools/host_files.h"
#include "romtools/html_text.h"
#include "romtools/transforms.h"
#include "romtools/utf8_path.h"

namespace quelpa {

// ---- Stages the dump and Info share ----

ReaderClaim claim_reader_stage(Reporter& r, bool name_it) {
    ReaderClaim claim;
    claim.found = find_reader(r, name_it);
    if (claim.found != ReaderSearch::Found)
        return claim;
    SystemClock clock;
    claim_reader(claim.lock, device_root(), r, clock);
    return claim;
}

bool start_card_stage() {
    return card_start().complete(kBlockSize) && select_first_window();
}

DatStore load_dats_stage(Reporter& r, const char* not_used) {
    DatStore dats = load_user_dats();
    if (dats.not_used())
        r.show(not_used, html_escape(dats_file_path()));
    return dats;
}

CardRead read_whole_card(Reporter& r, const DatStore& dats, ReadOptions options) {
    options.stoppable = true;
    options.dats = &dats;
    r.phase(QT_TRANSLATE_NOOP("Progress", "Read %p%"));
    return read_card(rom_buffer(), r, options);
}

namespace {

// The words of the lines that say what the user's DATs make of an image,
// marked under `context`.
struct DatLines {
    const char* context;
    const char* good;     // a good dump of the DAT
    const char* named;    // named, but not called a good dump
    const char* differs;  // the size and CRC-32 of an entry, other checksums not
    const char* disagree; // the list and the DAT disagree
};

// By DatWords.
const DatLines kDatLines[] = {
    {"DumpThread", QT_TRANSLATE_NOOP("DumpThread", "Verified: a good dump in your DAT: "),
     QT_TRANSLATE_NOOP("DumpThread", "Named by your DAT, which does not call it a good dump: "),
     QT_TRANSLATE_NOOP("DumpThread", "Not a good dump by your DAT: the size and CRC32 are those of "
                                     "its entry, but its other checksums differ: "),
     QT_TRANSLATE_NOOP("DumpThread", "The built-in list and your DAT "
                                     "disagree about this card: ")},
    {"Gui", QT_TRANSLATE_NOOP("Gui", "Named by your DAT, a good dump: "),
     QT_TRANSLATE_NOOP("Gui", "Named by your DAT, which does not call it a good dump: "),
     QT_TRANSLATE_NOOP("Gui", "The size and CRC32 of an entry of your DAT, but its "
                              "other checksums differ: "),
     QT_TRANSLATE_NOOP("Gui", "The built-in list and your DAT "
                              "disagree about this card: ")},
};

} // namespace

void show_dat_lines(Reporter& r, DatWords which, const std::optional<DatMatch>& dat, int row,
                    bool list_good) {
    if (!dat)
        return;
    const DatLines& words = kDatLines[which == DatWords::Dump ? 0 : 1];
    const char* said = dat->good() ? words.good : dat->hashes_agree ? words.named : words.differs;
    r.show_text(joined(Text(words.context, said), html_values(dat_match_words(*dat))));
    const Text disagreement = dat_list_disagreement_text(dat, row, list_good);
    if (!empty(disagreement))
        r.show_text(joined(Text(words.context, words.disagree), html_values(disagreement)));
}

void learn_stage(Reporter& r, const char* learned, std::uint32_t first_crc32, int row,
                 const std::array<std::uint8_t, 20>& sha1) {
    if (learn_card(first_crc32, row, sha1) == LearnOutcome::Added)
        r.show(learned);
}

std::string hex_crc32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// ---- The dump's stages ----

namespace {

DumpResult fail(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom fail!"));
    result.ok = false;
    return result;
}

std::string folder_file(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder + name;
    return folder + "/" + name;
}

void show_check(Reporter& r, const catalog::ListCheck& check, const std::optional<DatMatch>& dat) {
    if (check.row < 0) {
        // A card of the user's DATs only: their line says what it is.
        if (dat)
            return;
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Not a known good dump (no known card has this size and CRC32): "),
               "CRC32 " + hex_crc32(check.crc32));
        return;
    }
    const std::string sums = "CRC32 " + hex_crc32(check.crc32) + ", SHA-1 " +
                             hex_bytes(check.sha1.data(), check.sha1.size());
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

// How the second pass read the block at image offset `at`: in pieces of
// kReadPiece from its segment's start (a whole number of blocks).
ReadShape pass_shape(const ReadPlan& plan, std::int32_t at) {
    for (const ReadSegment& s : plan)
        if (at >= s.image_offset && at < s.image_offset + s.length)
            return ReadShape{(at - s.image_offset) % kReadPiece, 0, true};
    return ReadShape{0, 0, false};
}

// Re-read `j` (0, 1, ...) of the `n` bytes at image offset `at`: its read
// starts 512 × (j + 1) bytes of the card before the block, or, for the block
// at the card's first address, a second read starts that far into it. So
// every re-read has the block's bytes at other places of its reads than the
// passes and the other re-reads had them (but the card's first byte, which
// starts every read of it).
ReadShape reread_shape(const ReadPlan& plan, std::int32_t at, std::int32_t n, int j) {
    const std::int32_t step = 512 * (j + 1);
    if (card_address_of(plan, at) >= step)
        return ReadShape{step, 0, true};
    return ReadShape{0, step < n ? step : 0, true};
}

// Reads the image a second time by its plan into `second` and compares it
// with `image` block by block. A block the passes disagree on is read again,
// each time cut otherwise (reread_shape), until the vote of its reads
// settles every byte or the reads run out (see read_votes.h); `image` takes
// the voted values and `states` the state of each image byte. False when a
// read failed or Stop was pressed.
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
        const auto length = static_cast<std::int32_t>(n);
        BlockReads reads(n);
        // How the first pass cut its reads is not kept: its shape is unknown.
        reads.add(first, ReadShape{0, 0, false});
        reads.add(second + at, pass_shape(result.plan, at));
        while (!reads.settled()) {
            const ReadShape shape = reread_shape(result.plan, at, length, reads.count() - 2);
            if (!reread_range(result.plan, again.data(), at, length, r, true, shape.lead,
                              shape.split))
                return false;
            reads.add(again.data(), shape);
        }
        result.block_reads += reads.count() - 2;
        reads.decide(first, states.data() + at);
    }
    return true;
}

std::string ranges_text(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    std::string out;
    for (const auto& range : ranges)
        out += (out.empty() ? "" : ", ") + std::string("0x") + hex_crc32(range.first).substr(2) +
               "-0x" + hex_crc32(range.second).substr(2);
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

// The file the image goes to: the folder's name for the card, or the one
// chosen (nothing chosen ends the dump).
StageEnd name_file(Reporter& r, const std::string& target, const DumpOptions& options,
                   DumpResult& result) {
    result.path = target;
    if (options.into_folder)
        result.path = folder_file(target, dump_file_name(result));
    if (!options.choose_file)
        return StageEnd::Next;
    result.path = options.choose_file(dump_file_name(result));
    if (result.path.empty()) {
        if (r.cancelled())
            return StageEnd::Stopped;
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "No file was chosen: the card was read but not saved."));
        return StageEnd::Done;
    }
    if (const std::string chosen = outputCannotBeMade(result.path); !chosen.empty()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(result.path + " (" + chosen + ")"));
        return StageEnd::Failed;
    }
    return StageEnd::Next;
}

} // namespace

DumpResult end_dump(Reporter& r, DumpResult result, StageEnd end) {
    switch (end) {
    case StageEnd::Failed:
        return fail(r, result);
    case StageEnd::ReadFailed:
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Reading the card failed (was the device unplugged?); no file "
                                 "was written."));
        return fail(r, result);
    case StageEnd::Stopped:
        // Nothing is written, and a file already there stays.
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Stopped: the card was not saved; the file was left as it was."));
        result.ok = false;
        result.stopped = true;
        return result;
    case StageEnd::Next:
    case StageEnd::Quiet:
    case StageEnd::Done:
        break;
    }
    return result;
}

StageEnd check_output_stage(const std::string& target, const DumpOptions& options, Reporter& r) {
    const std::string probe =
        options.into_folder ? folder_file(target, unknown_card_file_name(0, 0)) : target;
    const std::string problem = options.choose_file ? std::string() : outputCannotBeMade(probe);
    if (!problem.empty()) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(target + " (" + problem + ")"));
        return StageEnd::Failed;
    }
    return report_path_fits(options, target, r) ? StageEnd::Next : StageEnd::Failed;
}

StageEnd claim_dump_reader(Reporter& r, ReaderClaim& claim, DumpResult& result) {
    claim = claim_reader_stage(r);
    if (claim.found == ReaderSearch::Missing) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not open device."));
        report_unmounted(
            r, QT_TRANSLATE_NOOP("DumpThread", "A reader/writer is attached but not mounted: "),
            QT_TRANSLATE_NOOP("DumpThread", "Mount it, then try again: "));
    }
    if (claim.found != ReaderSearch::Found)
        return StageEnd::Quiet;
    result.device = device_identity();
    result.reader_mount = device_root();
    result.reader_label = device_label();
    return claim.held() ? StageEnd::Next : StageEnd::Failed;
}

StageEnd check_card(Reporter& r, DumpResult& result) {
    const char* no_commands = QT_TRANSLATE_NOOP(
        "DumpThread", "Can not send commands to the device; the card was not read.");
    // A card start puts the card in run mode; the window of a flash card is
    // set here too, since readers differ in what their card start does with
    // it: the dump reads the card as a console would, from its first window.
    if (!start_card_stage()) {
        r.show(no_commands);
        return StageEnd::Failed;
    }
    // A flash card still erasing (a stopped flash leaves its erase going)
    // reads as status bytes, not as the card: wait for it.
    // Stop pressed meanwhile is the dump's stop, like one during the reads.
    SystemClock clock;
    switch (wait_chip_ready(r, clock,
                            QT_TRANSLATE_NOOP("DumpThread",
                                              "The flash chip stayed busy for 100 seconds; the "
                                              "card was not read. Take it out, put it back and "
                                              "try again."))) {
    case EraseOutcome::Erased:
        break;
    case EraseOutcome::Cancelled:
        return StageEnd::Stopped;
    case EraseOutcome::TimedOut:
    case EraseOutcome::SendFailed:
    case EraseOutcome::Gone:
        return StageEnd::Failed;
    }
    // A flash card is sized by what it holds before its erased space, not by
    // the mirrors of a mask ROM: the probe tells which the card is. It leaves
    // the chip in work mode, so the card is started again after it.
    const FlashProbe probe = probe_flash();
    result.flash_type = probe.type;
    result.flash_capacity = probe.capacity;
    if (!start_card_stage()) {
        r.show(no_commands);
        return StageEnd::Failed;
    }
    return StageEnd::Next;
}

ReadOptions choose_read_plan(const DumpOptions& options, int flash_type, const DatStore& dats,
                             std::uint32_t flash_capacity) {
    ReadOptions read_options;
    read_options.flash_capacity = flash_capacity;
    read_options.full_window = options.full_window;
    read_options.keep_window = true;
    read_options.dats = &dats;
    read_options.stoppable = true;
    read_options.flash_type = flash_type;
    return read_options;
}

StageEnd read_stage(Reporter& r, const DatStore& dats, const ReadOptions& read_options,
                    DumpRead& read, DumpResult& result) {
    read.card = read_whole_card(r, dats, read_options);
    if (read.card.stopped)
        return StageEnd::Stopped;
    if (!read.card.ok)
        return StageEnd::ReadFailed;
    result.passes = 1;
    if (read.card.flash_blank) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The flash card is blank: every byte reads erased (0xFF), so "
                                 "there is no image on it to save. No file was written."));
        return StageEnd::Failed;
    }
    // An empty slot reads as erased bytes, as does an erased flash card:
    // there is no card data to save, and the output stays as it was.
    read.rom = rom_buffer();
    read.size = read.card.size;
    if (std::all_of(read.rom, read.rom + read.size, [](std::uint8_t b) { return b == 0xFF; })) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "No card answers: the reader reads only erased bytes (an empty "
                                 "slot or an erased flash card). No file was written."));
        return StageEnd::Failed;
    }
    result.identified = read.card.identified;
    result.size_rule = read.card.size_rule;
    result.plan = read.card.plan;
    return StageEnd::Next;
}

bool confirm_stage(const DatStore& dats, const DumpRead& read, DumpResult& result) {
    // The catalog's one question, as the window and quelpa-cli identify ask
    // it of a file; the DATs are asked also for a card the list confirms:
    // for the name they give it, and to say where they disagree.
    catalog::IdentifyOptions ask;
    ask.dats = &dats;
    result.facts = catalog::identify(read.rom, read.size, ask);
    const catalog::Verdict verdict = result.facts.verdict;
    if (verdict != catalog::Verdict::ListGood && verdict != catalog::Verdict::DatGood)
        return false;
    result.verdict = DumpVerdict::Confirmed;
    result.confirmed_by = catalog::voucher_name(result.facts.vouched_by);
    return true;
}

StageEnd second_pass_stage(Reporter& r, const DatStore& dats, DumpRead& read, DumpResult& result) {
    if (confirm_stage(dats, read, result))
        return StageEnd::Next;
    if (read.card.window_uncut && window_copies_agree(read.rom)) {
        // The window holds every byte of the card at least twice and the
        // copies agree: they are reads that agree, and one pass is enough.
        result.verdict = DumpVerdict::Stable;
        result.stable_by_copies = true;
        read.size = cut_window(read.rom, result.size_rule);
    } else {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point started = Clock::now();
        std::vector<ByteState> states;
        const bool read_ok =
            second_pass(read.rom, read.rom + kSecondPassOffset, read.size, r, result, states);
        result.second_pass_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        if (!read_ok)
            return r.cancelled() ? StageEnd::Stopped : StageEnd::ReadFailed;
        if (read.card.window_uncut) {
            // An unknown card's copies in the window vote with the reads.
            WindowImage w = settle_window(read.rom, states.data(), false);
            std::memcpy(read.rom, w.image.data(), static_cast<std::size_t>(w.size));
            read.size = w.size;
            result.size_rule = w.rule;
            result.settled_by_copies = w.settled_by_copies;
            states = std::move(w.states);
        }
        result.unstable = state_ranges(states, kCheckBlock, ByteState::Unresolved);
        result.recovered = state_ranges(states, kCheckBlock, ByteState::Recovered);
        result.verdict = result.unstable.empty() ? DumpVerdict::Stable : DumpVerdict::Unstable;
    }
    // What the reads settled may be a known good dump after all: its CRC-32
    // and SHA-1 then prove every byte, however the reads went.
    confirm_stage(dats, read, result);
    return StageEnd::Next;
}

namespace {

// What became of a flash card's image record when it did not give the size,
// and the other image the card cannot tell from the one saved.
void show_record_and_other_size(Reporter& r, const CardRead& card, DumpResult& result) {
    result.record = card.record;
    if (card.record == RecordUse::Damaged)
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The card's image record is damaged (its own CRC32 does not "
                                 "agree, or it names no size the chip holds); it is not used."));
    else if (card.record == RecordUse::Mismatch)
        r.show_text(Text("DumpThread",
                         QT_TRANSLATE_NOOP("DumpThread",
                                           "The card's image record names an image of %1 bytes, "
                                           "but the card's bytes do not have its CRC32 (the card "
                                           "changed after that flash); it is not used."),
                         {std::to_string(card.record_size)}));
    result.other_size = card.other_size;
    if (card.other_size > 0 && card.other_size != result.size)
        r.show_text(Text("DumpThread",
                         QT_TRANSLATE_NOOP("DumpThread",
                                           "The card cannot tell an image of %1 bytes from one "
                                           "of %2 bytes, nor from a larger one that ends in "
                                           "erased bytes (0xFF): they leave the same bytes on "
                                           "it. The rule %3 took %1 bytes."),
                         {std::to_string(result.size), std::to_string(card.other_size),
                          Text("Report", size_rule_name(result.size_rule))}));
}

} // namespace

void size_stage(Reporter& r, const DumpRead& read, DumpResult& result) {
    const CardRead& card = read.card;
    // A first block that named the card, disproved only by a read the
    // re-reads then settled: the whole card is the list's known good dump.
    const catalog::ListCheck& list = result.facts.list;
    if (card.first_block_disproved && list.known_good() &&
        card_record(list.row).title == card.info.title &&
        card_record(list.row).size == card.info.size) {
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
    result.size = read.size;
    if (!result.identified) {
        const std::string size = std::to_string(read.size);
        result.size_worked_out = card.match.row >= 0;
        if (card.banked_kept)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; it carries the 2.5 MiB "
                                     "banked mark, so it is saved whole with its banks (bytes): "),
                   size);
        else if (card.dat_match)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a good "
                                     "dump in your DAT of this size, which is saved (bytes): "),
                   size);
        else if (result.size_worked_out)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a known "
                                     "dump of this size, which is saved (bytes): "),
                   size);
        else
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its size (bytes): "),
                   size);
    }
    r.show(size_rule_text(result.size_rule));
    show_record_and_other_size(r, card, result);
    r.progress(100, 100);
}

namespace {

// The image's parts on the card, by the plan an image of its size is read
// by: a bank or a flash window selected is an address space of its own.
std::vector<ImagePart> image_parts(std::int32_t size, bool flash) {
    std::vector<ImagePart> parts;
    for (const ReadSegment& s : plan_for_size(size, flash))
        parts.push_back({s.image_offset, static_cast<std::int32_t>(s.card_offset), s.length,
                         s.window >= 0 ? 1000 + s.window : std::max(s.bank, 0)});
    return parts;
}

int log2_of(std::int32_t size) {
    int n = 0;
    while ((std::int32_t(1) << (n + 1)) <= size)
        ++n;
    return n;
}

// One line for each faulty line the image shows, with its pin and what to do.
void show_line_faults(Reporter& r, const DumpResult& result) {
    for (const LineFault& f : result.line_faults) {
        switch (f.kind) {
        case LineFaultKind::DeadDataLine: {
            const EdgeLine& line = data_line(f.line);
            r.show_text(Text(
                "DumpThread",
                QT_TRANSLATE_NOOP("DumpThread",
                                  "Data line %1 (card edge pin %2) reads %3 in every byte of the "
                                  "image: a dead contact. Clean the contacts at pin %2, reseat "
                                  "the card and dump it again."),
                {std::string(line.name), std::to_string(line.pin), std::to_string(f.level)}));
            break;
        }
        case LineFaultKind::StuckAddressLine: {
            const EdgeLine& line = address_line(f.line);
            if (f.compared == 0)
                r.show_text(Text(
                    "DumpThread",
                    QT_TRANSLATE_NOOP("DumpThread",
                                      "Address line %1 (card edge pin %2) looks stuck: the first "
                                      "block names a card of %3 bytes, but the card repeats every "
                                      "%4 bytes. Clean the contacts at pin %2, reseat the card and "
                                      "dump it again."),
                    {std::string(line.name), std::to_string(line.pin),
                     std::to_string(result.mirror_named_size), std::to_string(result.size)}));
            else
                r.show_text(Text(
                    "DumpThread",
                    QT_TRANSLATE_NOOP("DumpThread",
                                      "Address line %1 (card edge pin %2) looks stuck: wherever it "
                                      "is set, the image repeats exactly what it holds where it is "
                                      "clear (%3 byte pairs). Clean the contacts at pin %2, reseat "
                                      "the card and dump it again."),
                    {std::string(line.name), std::to_string(line.pin),
                     std::to_string(f.compared)}));
            break;
        }
        case LineFaultKind::FloatingBus:
            if (f.value >= 0)
                r.show_text(Text("DumpThread",
                                 QT_TRANSLATE_NOOP("DumpThread",
                                                   "Floating bus: whole 8 KiB banks read only the "
                                                   "value %1, as a bus that no chip drives: %2. "
                                                   "Reseat the card, clean all its contacts and "
                                                   "dump it again."),
                                 {"0x" + hex_crc32(static_cast<std::uint32_t>(f.value)).substr(6),
                                  ranges_text(f.ranges)}));
            else
                r.show_text(Text("DumpThread",
                                 QT_TRANSLATE_NOOP("DumpThread",
                                                   "Floating bus: whole 8 KiB banks read back "
                                                   "their own address bytes, as a bus that no chip "
                                                   "drives: %1. Reseat the card, clean all its "
                                                   "contacts and dump it again."),
                                 {ranges_text(f.ranges)}));
            break;
        }
    }
}

} // namespace

void line_check_stage(Reporter& r, const DumpRead& read, DumpResult& result) {
    // A card the list or the DATs confirm is proven by its checksums.
    if (result.verdict == DumpVerdict::Confirmed || result.verdict == DumpVerdict::None)
        return;
    const bool flash = result.flash_type != 0;
    result.line_faults = find_line_faults(read.rom, read.size, image_parts(read.size, flash));
    // The mirror rule takes a card whose top address line is stuck for one
    // of half its size: where the first block named a larger card, the
    // signature is plain; where the size is one no card has, it is said.
    if (result.size_rule == SizeRule::Mirror && !flash) {
        const int line = log2_of(read.size);
        const CardRead& card = read.card;
        if (card.first_block_disproved && card.info.size > read.size && line < kAddressLines) {
            LineFault f;
            f.kind = LineFaultKind::StuckAddressLine;
            // The 384 KiB card's last part lies at 0x80000: A19 folds it.
            f.line = card.info.size == kSplitCardSize ? 19 : line;
            result.line_faults.push_back(f);
            result.mirror_named_size = card.info.size;
        } else if (!card_size_listed(read.size) && line < kAddressLines) {
            result.mirror_line = line;
            const EdgeLine& edge = address_line(line);
            r.show_text(Text(
                "DumpThread",
                QT_TRANSLATE_NOOP("DumpThread",
                                  "The card repeats every %1 bytes, a size no card of the list "
                                  "has; address line %2 (card edge pin %3) stuck at the card's "
                                  "edge reads the same way. If the card should be larger, clean "
                                  "the contacts at pin %3 and dump it again."),
                {std::to_string(read.size), std::string(edge.name), std::to_string(edge.pin)}));
        }
    }
    if (!result.line_faults.empty() && result.verdict == DumpVerdict::Stable)
        result.verdict = DumpVerdict::Suspect;
}

StageEnd verdict_stage(Reporter& r, const DumpOptions& options, DumpResult& result) {
    switch (result.verdict) {
    case DumpVerdict::Confirmed:
        break;
    case DumpVerdict::Stable:
        if (result.stable_by_copies)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "Stable: the 1 MiB window holds every byte of the card at "
                                     "least twice and all copies agree, so one read is enough "
                                     "(copies of the card): "),
                   std::to_string(kUnknownCardSize / std::max<std::int32_t>(result.size, 1)));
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
        show_line_faults(r, result);
        if (!options.keep_unstable) {
            r.show(QT_TRANSLATE_NOOP("DumpThread", "No file was written."));
            return StageEnd::Failed;
        }
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Saved anyway, as asked: the image is not a trustworthy copy "
                                 "of the card."));
        break;
    case DumpVerdict::Suspect:
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Suspect: the reads agree, but the image shows the mark of a "
                                 "faulty line at the card's edge, which reads alike every time; "
                                 "it is not a trustworthy copy of the card."));
        show_line_faults(r, result);
        if (!options.keep_unstable) {
            r.show(QT_TRANSLATE_NOOP("DumpThread", "No file was written."));
            return StageEnd::Failed;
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
    return StageEnd::Next;
}

StageEnd save_stage(Reporter& r, const std::string& target, const DumpOptions& options,
                    const DumpRead& read, DumpResult& result) {
    if (const StageEnd named = name_file(r, target, options, result); named != StageEnd::Next)
        return named;
    std::error_code exists_error;
    if (options.into_folder && options.keep_existing &&
        std::filesystem::exists(
            std::filesystem::symlink_status(pathFromUtf8(result.path), exists_error))) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "A file of the card's name exists and is kept (give --force to "
                                 "replace it): "),
               html_escape(result.path));
        return StageEnd::Failed;
    }
    if (!options.report.empty() && sameOutputFile(options.report, result.path)) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "The dump report would replace the image; no file was written. "
                                 "Choose another report file than: "),
               html_escape(result.path));
        return StageEnd::Failed;
    }
    if (r.cancelled())
        return StageEnd::Stopped;
    const HostFileResult written = writeHostFileAtomic(result.path, read.rom, read.size);
    if (!written.ok) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(result.path + " (" + written.error + ")"));
        return StageEnd::Failed;
    }
    result.ok = true;
    result.digests = digests(read.rom, static_cast<std::size_t>(read.size));
    return StageEnd::Next;
}

StageEnd report_stage(Reporter& r, const DumpOptions& options, const DumpRead& read,
                      DumpResult& result) {
    if (options.into_folder)
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Saved as: "), html_escape(result.path));
    show_dump_report(r, result);
    const catalog::ListCheck& list = result.facts.list;
    show_check(r, list, result.facts.dat);
    show_dat_lines(r, DatWords::Dump, result.facts.dat, list.row, list.known_good());
    if (!result.identified && read.card.match.row >= 0 && list.row == read.card.match.row)
        learn_stage(r,
                    QT_TRANSLATE_NOOP("DumpThread", "Learned: the next Info names this card "
                                                    "without reading it whole."),
                    read.card.first_crc32, read.card.match.row, list.sha1);
    if (!options.report.empty() && !write_report(options.report, result, r)) {
        result.ok = false;
        return StageEnd::Failed;
    }
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom success!"));
    return StageEnd::Next;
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

} // namespace quelpa
