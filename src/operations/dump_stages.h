#pragma once
// The dump as a sequence of stages, each doing one thing and handing on what
// the next needs: claim the reader, check the card, choose how to read it,
// read it, confirm it by the list or the user's DATs or read it a second time,
// settle its size, give the verdict, save it and report. dump_card runs them
// in order; a caller that wants another sequence (a self-check, a benchmark)
// runs the ones it needs. The stages Info shares with the dump (claiming the
// reader, reading the whole card and what the user's DATs say of it) are
// here too. Texts are marked under "DumpThread" unless a stage takes them
// from its caller.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/user_dats.h"
#include "device/reader_lock.h"
#include "operations/card_read.h"
#include "operations/dump.h"
#include "operations/reader_choice.h"
#include "operations/reporter.h"

namespace quelpa {

// ---- Stages the dump and Info share ----

// The reader a run found and its claim on it.
struct ReaderClaim {
    ReaderSearch found = ReaderSearch::Missing;
    ReaderLock lock;
    // The run may send commands: found, and the lock is ours.
    bool held() const { return found == ReaderSearch::Found && lock.held(); }
};

// Finds the reader (naming it unless `name_it` is false, see find_reader)
// and, when found, claims it for the run (claim_reader). A missing reader is
// left for the caller to say in its own words.
ReaderClaim claim_reader_stage(Reporter& r, bool name_it = true);

// Starts the card and selects a flash card's first window, so the card reads
// as a console sees it. False, at the first command that did not reach the
// device.
bool start_card_stage();

// The user's DATs; says `not_used` (marked under the caller's context) with
// the file's path when the file is damaged or not ours.
DatStore load_dats_stage(Reporter& r, const char* not_used);

// Reads the whole card into the ROM buffer by `options`, stoppable and with
// `dats` asked, under the progress phase "Read %p%".
CardRead read_whole_card(Reporter& r, const DatStore& dats, ReadOptions options);

// Whose words say what the user's DATs make of an image: the dump's
// ("DumpThread") or Info's ("Gui").
enum class DatWords { Dump, Info };

// What `dat` says of the image, and where it disagrees with the list's row
// `row` (-1: the list does not know it; `list_good`: the row's SHA-1 agrees).
// Nothing without `dat`.
void show_dat_lines(Reporter& r, DatWords words, const std::optional<DatMatch>& dat, int row,
                    bool list_good);

// Learns the first block (`first_crc32`) of a card that read whole as list
// row `row` with the SHA-1 `sha1`, and says `learned` when it was added.
void learn_stage(Reporter& r, const char* learned, std::uint32_t first_crc32, int row,
                 const std::array<std::uint8_t, 20>& sha1);

// "%08x".
std::string hex_crc32(std::uint32_t v);

// ---- The dump's stages ----

// How a stage left the dump.
enum class StageEnd {
    Next,       // the next stage runs
    Quiet,      // the dump ends here, the stage said why (no "Dump rom fail!")
    Failed,     // the dump failed, said by the stage
    ReadFailed, // a read of the card failed
    Stopped,    // Stop was pressed; nothing was written
    Done,       // the dump ends here as it is (the card was read, not saved)
};

// The result the dump returns for a stage's end: says the failure, the stop
// or the failed read as the dump does.
DumpResult end_dump(Reporter& r, DumpResult result, StageEnd end);

// The card as read, handed from stage to stage.
struct DumpRead {
    CardRead card;
    std::uint8_t* rom = nullptr; // the image, at the start of the ROM buffer
    std::int32_t size = 0;       // its bytes so far
};

// Where the second pass reads to: clear of the largest image (a flash
// card's 8 MiB).
constexpr std::size_t kSecondPassOffset = 0x800000;

// Refuses, before the card is read, an image or report path the dump may
// not write (in a folder, a name there stands for the one the card gives).
StageEnd check_output_stage(const std::string& target, const DumpOptions& options, Reporter& r);

// claim_reader_stage for the dump: says a missing reader in the dump's words
// and notes the reader in `result`.
StageEnd claim_dump_reader(Reporter& r, ReaderClaim& claim, DumpResult& result);

// Starts the card, waits for a flash chip still erasing, probes the chip
// and starts the card again. Notes the chip found in result.flash_type
// (FLASH_TYPE_*, 0 for none) and its capacity in result.flash_capacity.
StageEnd check_card(Reporter& r, DumpResult& result);

// How the dump reads the card: the plan itself follows from what the first
// block names (read_card), these options decide the rest.
ReadOptions choose_read_plan(const DumpOptions& options, int flash_type, const DatStore& dats,
                             std::uint32_t flash_capacity = 0);

// Reads the card by `read_options`; refuses a blank flash card and an empty
// slot. Notes the plan, the size rule and whether the list named the card.
StageEnd read_stage(Reporter& r, const DatStore& dats, const ReadOptions& read_options,
                    DumpRead& read, DumpResult& result);

// Checks the image against the list and the user's DATs: true, with the
// verdict Confirmed, when either proves it.
bool confirm_stage(const DatStore& dats, const DumpRead& read, DumpResult& result);

// An image neither proves: the window's agreeing copies or a second read
// settle it (Stable or Unstable), and the settled image is checked again.
StageEnd second_pass_stage(Reporter& r, const DatStore& dats, DumpRead& read, DumpResult& result);

// Settles the size and its rule and says them; says what became of a flash
// card's image record that did not give it, and the other image the card
// cannot tell from the one saved.
void size_stage(Reporter& r, const DumpRead& read, DumpResult& result);

// Looks for the marks of a faulty line at the card's edge in an image the
// list or the DATs do not confirm (romtools/line_faults.h) and notes them:
// a stable image that shows one is suspect. Says when the mirror rule cut a
// card to a size no card of the list has, which a stuck address line reads
// as too.
void line_check_stage(Reporter& r, const DumpRead& read, DumpResult& result);

// Says the verdict; an unstable or suspect image ends the dump unless kept
// as asked.
StageEnd verdict_stage(Reporter& r, const DumpOptions& options, DumpResult& result);

// Names the file (the folder's, the one chosen) and writes the image to it
// atomically.
StageEnd save_stage(Reporter& r, const std::string& target, const DumpOptions& options,
                    const DumpRead& read, DumpResult& result);

// Says what was saved, learns the card, writes the dump report and says the
// dump succeeded.
StageEnd report_stage(Reporter& r, const DumpOptions& options, const DumpRead& read,
                      DumpResult& result);

// The plan's short name for reports: "flash-windows", "split", "banked",
// "linear".
std::string plan_name(const ReadPlan& plan);

} // namespace quelpa
