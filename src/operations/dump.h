#pragma once
// The dump: reads the card in the device into the ROM buffer by the plan its
// size calls for and saves it to a host file, replacing an existing file only
// once everything was read and written. Reports through the reporter; texts
// are marked for translation under "DumpThread".
// How the card is read and its size worked out: operations/card_read.h.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/card_facts.h"
#include "catalog/identify.h"
#include "operations/card_read.h"
#include "operations/reporter.h"
#include "romtools/line_faults.h"

namespace quelpa {

// How far a dump is proven.
enum class DumpVerdict {
    None,      // nothing was read
    Confirmed, // a known good dump of the list (CRC-32 and SHA-1), or of the user's DATs
    Stable,    // every byte settled by the reads and the window's copies (read_votes.h)
    Unstable,  // some bytes have no value with a clear majority of their reads
    // The reads settled every byte, but the image shows the mark of a
    // faulty line at the card's edge (romtools/line_faults.h): a fault that
    // reads alike every time, which no number of reads can outvote.
    Suspect,
};

// "confirmed", "stable", "unstable", "suspect" (or "none").
const char* verdict_name(DumpVerdict verdict);

struct DumpOptions {
    bool full_window = false;   // an unknown card keeps its whole 1 MiB window
    bool keep_unstable = false; // an unstable or suspect dump is saved anyway
    // `path` is a folder: the file is named after the card inside it.
    bool into_folder = false;
    // A file of the name made in the folder is not replaced.
    bool keep_existing = false;
    // The window's way: the file is asked for once the card is read and
    // checked, with the name the card gives (dump_file_name); `path` is not
    // used. Returns the path to save to, empty when none was chosen (then
    // nothing is written).
    std::function<std::string(const std::string& name)> choose_file;
    // Where the dump report (dump_report_json) goes; none when empty. It is
    // checked with the image's path before the card is read, may never be
    // the image (also not the name a folder dump makes) and is written
    // before the dump says it succeeded.
    std::string report;
};

// Bytes of the compared blocks of the second pass.
constexpr std::int32_t kCheckBlock = 0x2000;

struct DumpResult {
    bool ok = false;              // the file was written
    bool stopped = false;         // Stop ended the dump before anything was written
    bool identified = false;      // the card table named the card
    bool size_worked_out = false; // unknown card, size taken from its data
    std::int32_t size = 0;        // bytes saved
    // What the catalog says of the bytes saved (catalog::identify with the
    // dump's DATs): its verdict, the list's check (facts.list) and the entry
    // of the user's DATs that names them (facts.dat), and their file name.
    catalog::CardFacts facts;
    // What confirmed the dump: "list" or "dat"; empty when nothing did.
    std::string confirmed_by;
    std::string path; // the file written (the name made in a folder)
    SizeRule size_rule = SizeRule::NoRepeat;
    ReadPlan plan;
    int passes = 0;        // whole reads of the image (1 or 2)
    int blocks_reread = 0; // blocks read again after the passes disagreed
    int block_reads = 0;   // reads of those blocks after the two passes
    // An unknown card whose window holds it at least twice, every copy
    // agreeing: one pass, the copies being the reads that agree.
    bool stable_by_copies = false;
    // Image bytes whose copies in the window disagreed or were unsettled.
    int settled_by_copies = 0;
    DumpVerdict verdict = DumpVerdict::None;
    // Image byte ranges [first, last], by blocks of kCheckBlock: bytes with
    // no value of a clear majority of their reads and copies ...
    std::vector<std::pair<std::int32_t, std::int32_t>> unstable;
    // ... and bytes whose reads or copies differed, settled by a majority.
    std::vector<std::pair<std::int32_t, std::int32_t>> recovered;
    // The marks of faulty lines at the card's edge in the image (none on a
    // card the list or the DATs confirm). A stuck address line the mirror
    // rule shows has `compared` 0: the first block named a card of
    // `mirror_named_size` bytes, and the card repeats at the saved size.
    std::vector<LineFault> line_faults;
    std::int32_t mirror_named_size = 0;
    // The card repeats at a size no card of the list has: the address line
    // that, stuck, reads so too (-1: none said).
    int mirror_line = -1;
    std::int64_t second_pass_ms = 0;  // time the second pass and its re-reads took
    std::string device;               // the reader's identity, e.g. "PCE_PCB02_FW301"
    int flash_type = 0;               // the chip the probe found (FLASH_TYPE_*), 0 for none
    std::uint32_t flash_capacity = 0; // its bytes the dump reads up to (FlashProbe)
    // A flash card's image record: what became of it (card_read.h).
    RecordUse record = RecordUse::None;
    // Another image the card cannot tell from the one saved (CardRead::other_size).
    std::int32_t other_size = 0;
    std::string reader_mount, reader_label; // the reader used: its volume
    Digests digests;                        // of the image saved
};

// The dump report as JSON: tool version, date (UTC), device and firmware, the
// read plan, the flash chip ("flash_card": "v1", "v3" or "none"), its
// capacity ("flash_capacity", null without a chip) and image record
// ("flash_record": "none", "used", "damaged", "mismatch"), size and its rule,
// the other image's size the card cannot tell from it ("other_size", null
// for none), passes and unstable ranges, CRC-32, MD5, SHA-1 and SHA-256 of
// the saved image, and the list's verdict with the row's name and region.
std::string dump_report_json(const DumpResult& result);

// The name the dump gives the card it read, the catalog's for the bytes
// saved (facts.file_name): the ROM name of the DAT entry whose checksums the
// image has, else the list row's the image is (card_file_name), else the
// unknown card's by its size and CRC-32.
std::string dump_file_name(const DumpResult& result);

// The same facts as a few console lines.
void show_dump_report(Reporter& reporter, const DumpResult& result);

// Dumps the card into `path`. result.ok is the outcome (the worker's error 1).
DumpResult dump_card(const std::string& path, Reporter& reporter, const DumpOptions& options = {});

} // namespace quelpa
