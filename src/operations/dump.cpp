/*
 * Runs a dump from the check of its output path to its report, and renders the outcome as JSON and
 * as console lines. dump_card hands one DumpResult through the stages of dump_stages.h; the first
 * that returns anything but Next ends the dump through end_dump. The card's bytes stay in the ROM
 * buffer, reached through DumpRead, while the result gathers what is learned about them. The two
 * report writers only read that result and rely on the save having filled in its path and digests.
 */
#include "dump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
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
#include "operations/dump_stages.h"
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

// These words go into the JSON as they are and are also looked up in kReportWords by report_word,
// so a word changed here must change there too or it loses its translation.
const char* verdict_name(DumpVerdict verdict) {
    switch (verdict) {
    case DumpVerdict::Confirmed:
        return "confirmed";
    case DumpVerdict::Stable:
        return "stable";
    case DumpVerdict::Unstable:
        return "unstable";
    case DumpVerdict::Suspect:
        return "suspect";
    case DumpVerdict::None:
        break;
    }
    return "none";
}

DumpResult dump_card(const std::string& target, Reporter& r, const DumpOptions& options) {
    DumpResult result;
    // An output that cannot be made ends the dump before the reader is touched. When choose_file
    // is set there is no image path yet, so only the report's path is checked here.
    if (StageEnd end = check_output_stage(target, options, r); end != StageEnd::Next)
        return end_dump(r, result, end);
    // Declared here, not inside the stage, so that the claim lasts until dump_card returns and
    // covers the second pass and its re-reads as well.
    ReaderClaim claim;
    if (StageEnd end = claim_dump_reader(r, claim, result); end != StageEnd::Next)
        return end_dump(r, result, end);
    // Must come before the plan is chosen: it waits out an erase still going on and finds the chip
    // type and capacity the plan takes.
    if (StageEnd end = check_card(r, result); end != StageEnd::Next)
        return end_dump(r, result, end);

    // The user's DATs, checked after the list.
    const DatStore dats = load_dats_stage(
        r,
        QT_TRANSLATE_NOOP("DumpThread", "The DATs file is damaged or not ours and is not used: "));
    // The plan keeps the address of dats, so dats must live as long as the plan is used.
    const ReadOptions plan =
        choose_read_plan(options, result.flash_type, dats, result.flash_capacity);
    DumpRead read;
    if (StageEnd end = read_stage(r, dats, plan, read, result); end != StageEnd::Next)
        return end_dump(r, result, end);
    // Proven by the list or the DATs, or by the reads themselves.
    if (StageEnd end = second_pass_stage(r, dats, read, result); end != StageEnd::Next)
        return end_dump(r, result, end);
    // The second pass may have cut read.size down to one copy of the card, so the size is taken
    // only now.
    size_stage(r, read, result);
    // Runs before the verdict is acted on, because a line fault found here turns Stable into
    // Suspect, which is not saved unless keep_unstable is set.
    line_check_stage(r, read, result);
    if (StageEnd end = verdict_stage(r, options, result); end != StageEnd::Next)
        return end_dump(r, result, end);

    if (StageEnd end = save_stage(r, target, options, read, result); end != StageEnd::Next)
        return end_dump(r, result, end);
    // The arguments are evaluated in no fixed order, so end_dump may copy the result before
    // report_stage clears ok. The outcome is still right, since a Failed end clears ok again on
    // the copy that is returned.
    return end_dump(r, result, report_stage(r, options, read, result));
}

namespace {

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // The Windows function takes the destination first, the POSIX one the time first.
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
    // The text up to and including "FW" is 12 characters, so "PCE_PCB02_FW301" gives "301". The
    // length test gives an empty version for a shorter identity, where substr would throw.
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
    QT_TRANSLATE_NOOP("Report", "banked"),        QT_TRANSLATE_NOOP("Report", "linear"),
    QT_TRANSLATE_NOOP("Report", "flash-record"),  QT_TRANSLATE_NOOP("Report", "flash-game-table"),
    QT_TRANSLATE_NOOP("Report", "suspect")};

// Finds the marked literal equal to the name, which is what the translation is looked up by; a
// name missing from the table is passed on as plain text.
Text report_word(const std::string& name) {
    for (const char* word : kReportWords)
        if (name == word)
            return Text("Report", word);
    return Text(name);
}

} // namespace

std::string dump_file_name(const DumpResult& d) {
    return d.facts.file_name;
}

// Built by the report stage after the image is saved, so the date is that of the report, not of
// the read. Several values that do not apply are written as null, while the mirror, list and
// disagreement keys are left out altogether.
std::string dump_report_json(const DumpResult& d) {
    const catalog::ListCheck& list = d.facts.list;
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
                                                           : "none");
    if (d.flash_type != FLASH_TYPE_NONE)
        j.add("flash_capacity", static_cast<std::int64_t>(d.flash_capacity));
    else
        j.add("flash_capacity", nullptr);
    j.add("flash_record", record_use_name(d.record)).add("size", d.size);
    if (d.other_size > 0)
        j.add("other_size", d.other_size);
    else
        j.add("other_size", nullptr);
    j.add("size_rule", size_rule_name(d.size_rule))
        .add("passes", d.passes)
        .add("blocks_reread", d.blocks_reread)
        .add("second_pass_ms", d.second_pass_ms)
        .add("block_reads", d.block_reads)
        .add("stable_by_copies", d.stable_by_copies)
        .add("settled_by_copies", d.settled_by_copies);
    // Both ends are part of the range: a pair of 0x2000 and 0x3fff is written as first 8192, last
    // 16383.
    auto ranges = [](const std::vector<std::pair<std::int32_t, std::int32_t>>& list) {
        JsonArray out;
        for (const auto& range : list)
            out.add(JsonObject().add("first", range.first).add("last", range.second));
        return out;
    };
    JsonArray faults;
    for (const LineFault& f : d.line_faults) {
        JsonObject o;
        o.add("kind", line_fault_kind_name(f.kind));
        // A floating bus concerns whole banks, not one contact, so it has no line to look up; for
        // the other kinds f.line counts data lines or address lines depending on the kind.
        if (f.kind == LineFaultKind::FloatingBus) {
            o.add("line", nullptr).add("pin", nullptr);
        } else {
            const EdgeLine& line =
                f.kind == LineFaultKind::DeadDataLine ? data_line(f.line) : address_line(f.line);
            o.add("line", line.name).add("pin", line.pin);
        }
        if (f.level >= 0)
            o.add("level", f.level);
        else
            o.add("level", nullptr);
        // A stuck address line with nothing compared comes from the mirror rule in
        // line_check_stage, not from byte pairs. A first block naming 524288 bytes on a card that
        // repeats every 262144 gives those two numbers as named_size and repeats_every.
        const bool mirror = f.kind == LineFaultKind::StuckAddressLine && f.compared == 0;
        o.add("evidence", f.kind == LineFaultKind::DeadDataLine  ? "every-byte"
                          : f.kind == LineFaultKind::FloatingBus ? "banks"
                          : mirror                               ? "mirror"
                                                                 : "pairs");
        if (mirror)
            o.add("named_size", d.mirror_named_size).add("repeats_every", d.size);
        else
            o.add("compared", f.compared).add("distinct", f.distinct);
        if (f.kind == LineFaultKind::FloatingBus) {
            // A negative value means the banks read back their own address bytes, so there is no
            // single value to give.
            if (f.value >= 0)
                o.add("value", f.value);
            else
                o.add("value", nullptr);
            o.add("banks", ranges(f.ranges));
        }
        faults.add(o);
    }
    j.add("unstable", ranges(d.unstable))
        .add("recovered", ranges(d.recovered))
        .add("line_faults", faults);
    // Only a possible cause, set when the card repeats at a size the list does not have; unlike an
    // entry in line_faults it leaves the verdict alone.
    if (d.mirror_line >= 0)
        j.add("mirror_line", address_line(d.mirror_line).name)
            .add("mirror_pin", address_line(d.mirror_line).pin);
    j.add("verdict", verdict_name(d.verdict))
        .add("crc32", hex_crc32(d.digests.crc32))
        .add("md5", hex_bytes(d.digests.md5.data(), d.digests.md5.size()))
        .add("sha1", hex_bytes(d.digests.sha1.data(), d.digests.sha1.size()))
        .add("sha256", hex_bytes(d.digests.sha256.data(), d.digests.sha256.size()))
        .add("known_good", list.known_good());
    // A row is found by size and CRC-32 alone, so it can be present on an image that is not known
    // good; list_sha1_matches tells the two apart.
    if (list.row >= 0) {
        const CardRecord rec = card_record(list.row);
        j.add("list_row", list.row)
            .add("list_title", rec.title)
            .add("list_region", card_region_name(rec.region))
            .add("list_sha1_matches", list.sha1_matches)
            .add("list_form", list.reversed ? "tgx" : "pce");
    }
    j.add("confirmed_by", d.confirmed_by);
    if (const std::optional<DatMatch>& dat = d.facts.dat)
        add_dat_match_keys(j, *dat);
    // Empty when the list and the DATs have nothing to disagree about, and then the key is left
    // out.
    const std::string disagreement =
        dat_list_disagreement(d.facts.dat, list.row, list.known_good());
    if (!disagreement.empty())
        j.add("disagreement", disagreement);
    return j.str();
}

// Called before the JSON report is written, so these lines appear even if that file then fails.
// The verdict, size rule and plan pass through report_word to be translated, where the JSON keeps
// the bare names.
void show_dump_report(Reporter& r, const DumpResult& d) {
    r.show_text(Text("DumpThread",
                     QT_TRANSLATE_NOOP("DumpThread", "Dump report: %1, %2 pass(es), %3 bytes (%4, "
                                                     "%5 plan), device %6"),
                     {report_word(verdict_name(d.verdict)), std::to_string(d.passes),
                      std::to_string(d.size), report_word(size_rule_name(d.size_rule)),
                      report_word(plan_name(d.plan)), html_escape(d.device)}));
    r.show_raw("CRC32 " + hex_crc32(d.digests.crc32) + "  MD5 " +
               hex_bytes(d.digests.md5.data(), d.digests.md5.size()));
    r.show_raw("SHA-1 " + hex_bytes(d.digests.sha1.data(), d.digests.sha1.size()));
    r.show_raw("SHA-256 " + hex_bytes(d.digests.sha256.data(), d.digests.sha256.size()));
}

} // namespace quelpa
