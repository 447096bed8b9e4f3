/*
 * Flashes cards on several reader/writers at once by running one child program per reader and
 * merging what the children report. flashOnReaders picks the mounts and makes one ReaderRun for
 * each; startAll launches the children, whose line callbacks echo progress and note failures in
 * those records. waitAll then stores the exit statuses, and collect turns each child's JSON output
 * into rows or an error. That order matters: collect reads the status and failure notes the
 * earlier steps left. The table, the JSON array and the final verdict are all built from the same
 * records.
 */
#include "cli/flash_readers.h"

#include "cli/child_process.h"
#include "device/discovery.h"
#include "device/reader_lock.h"
#include "romtools/json_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace cli {

namespace {

using quelpa::JsonField;
using quelpa::JsonRow;

// One reader's run: its program, and what came of it.
struct ReaderRun {
    std::string root;
    std::unique_ptr<ChildProcess> child;
    std::string startError;
    // Stays -1 until waitAll stores what wait() returned; any value other than kExitOk marks the
    // run unfinished.
    int status = -1;
    std::vector<JsonRow> rows; // the cards
    std::string error;         // why it flashed no card, when it did not
    // Its own table is left out of its lines: the merged one replaces it.
    bool inTable = false;
    // Its last failure line, without the program's name, and what the
    // flash said since its card began: why it failed.
    std::string lastFailure;
    // Joined with single spaces, and emptied when a line starting with "Card " arrives.
    std::string cardLines;
};

// The readers to flash: the ones named, or every attached one (said on
// stderr). Empty when there is none.
std::vector<std::string> chosenReaders() {
    // Readers named by the user are returned as they stand, with no message.
    if (!allReadersWanted())
        return namedReaders();
    std::vector<std::string> roots;
    const std::vector<quelpa::AttachedReader> readers = quelpa::attached_readers("PCE");
    std::string names;
    for (const quelpa::AttachedReader& reader : readers) {
        roots.push_back(reader.root);
        names += (names.empty() ? "" : ", ") + reader.root + " (" + reader.label + ")";
    }
    // The count and names are printed only when something was found; the caller reports an empty
    // list as a failure.
    if (!roots.empty())
        std::fprintf(stderr, "%s flash: %zu reader/writer%s attached: %s\n", kProgram, roots.size(),
                     roots.size() == 1 ? "" : "s", shown(names).c_str());
    return roots;
}

// rfind with start position 0 tests for a prefix only, without searching the rest of the line.
bool isTableHeader(const std::string& line) {
    return line.rfind("card  chip", 0) == 0;
}

// A digit in the first column is enough, so this is meaningful only while inTable is set: a
// progress line could begin with a digit too.
bool isTableRow(const std::string& line) {
    return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// A missing key and a JSON null both give the fallback, while false gives "false" and 0 gives "0".
std::string textOf(const JsonRow& row, const char* key, const char* fallback = "-") {
    const JsonField* f = quelpa::json_field(row, key);
    if (!f)
        return fallback;
    switch (f->kind) {
    case JsonField::Kind::Text:
        return f->text;
    case JsonField::Kind::Number:
        return std::to_string(f->number);
    case JsonField::Kind::Bool:
        return f->flag ? "true" : "false";
    case JsonField::Kind::Null:
        return fallback;
    }
    return fallback;
}

// A missing key, a null or a value of another type counts as false, so a malformed row can't pass
// for a good card.
bool flagOf(const JsonRow& row, const char* key) {
    const JsonField* f = quelpa::json_field(row, key);
    return f && f->kind == JsonField::Kind::Bool && f->flag;
}

// A card that verified, or that was written without a verify when none was
// asked for.
bool cardGood(const JsonRow& row) {
    return flagOf(row, "ok") &&
           (flagOf(row, "verified") || textOf(row, "verify") == "not-verified");
}

// Reads what a finished program left: its rows, or why it has none.
void collect(ReaderRun& run) {
    if (!run.startError.empty()) {
        run.error = "could not start " + std::string(kProgram) + ": " + run.startError;
        return;
    }
    const std::string& out = run.child->output();
    std::vector<JsonRow> parsed;
    // Unreadable output and an empty array are treated alike; the exit status is then the only
    // clue left to report.
    if (!quelpa::read_json_rows(out, parsed) || parsed.empty()) {
        run.error =
            "the run ended without a result (exit status " + std::to_string(run.status) + ")";
        return;
    }
    // A card whose flash sent nothing (no reader, or one in use) is no card:
    // the reader flashed none.
    for (JsonRow& row : parsed) {
        // Only an explicit false drops the row: a card row without commands_sent, or with a
        // non-boolean one, is kept.
        const JsonField* sent = quelpa::json_field(row, "commands_sent");
        if (quelpa::json_field(row, "card") &&
            !(sent && sent->kind == JsonField::Kind::Bool && !sent->flag))
            run.rows.push_back(std::move(row));
    }
    // The child's own failure line is preferred to its JSON error. parsed.front() is still intact
    // here, because rows are moved out only when kept and none was.
    if (run.rows.empty())
        run.error = !run.lastFailure.empty()
                        ? run.lastFailure
                        : textOf(parsed.front(), "error", "no card was flashed");
}

void printTable(std::FILE* out, const std::vector<ReaderRun>& runs) {
    // Starts at the length of the heading "reader" and grows to the longest mount as shown.
    int width = 6;
    for (const ReaderRun& run : runs)
        width = std::max(width, static_cast<int>(shown(run.root).size()));
    std::fprintf(out, "%-*s %-5s %-5s %7s %7s %7s %-13s %8s %-8s\n", width, "reader", "card",
                 "chip", "erased", "written", "kept", "verify", "time", "crc32");
    for (const ReaderRun& run : runs) {
        const std::string root = shown(run.root);
        // A reader without rows still gets one line, with "-" for the card and its error in place
        // of the figures.
        if (run.rows.empty())
            std::fprintf(out, "%-*s %-5s failed: %s\n", width, root.c_str(), "-",
                         shown(run.error).c_str());
        for (const JsonRow& row : run.rows) {
            // Milliseconds become seconds with one decimal: 12300 prints as 12.3s. The number
            // takes 7 columns and the "s" one, matching the 8 of the "time" heading.
            const JsonField* ms = quelpa::json_field(row, "ms");
            const double seconds = ms && ms->kind == JsonField::Kind::Number
                                       ? static_cast<double>(ms->number) / 1000.0
                                       : 0.0;
            std::fprintf(out, "%-*s %-5s %-5s %7s %7s %7s %-13s %7.1fs %-8s\n", width, root.c_str(),
                         textOf(row, "card").c_str(), textOf(row, "chip").c_str(),
                         textOf(row, "sectors_erased").c_str(),
                         textOf(row, "sectors_written").c_str(),
                         textOf(row, "sectors_kept").c_str(), textOf(row, "verify").c_str(),
                         seconds, textOf(row, "crc32").c_str());
        }
    }
    std::fflush(out);
}

// Puts the reader first and copies the other fields in their order with their JSON types, so
// numbers and booleans don't turn into text.
JsonObject jsonRow(const std::string& root, const JsonRow& row) {
    JsonObject j;
    j.add("reader", root);
    for (const auto& [key, field] : row) {
        switch (field.kind) {
        case JsonField::Kind::Null:
            j.add(key, nullptr);
            break;
        case JsonField::Kind::Bool:
            j.add(key, field.flag);
            break;
        case JsonField::Kind::Number:
            j.add(key, field.number);
            break;
        case JsonField::Kind::Text:
            j.add(key, field.text);
            break;
        }
    }
    return j;
}

std::string rowsJson(const std::vector<ReaderRun>& runs) {
    JsonArray rows;
    for (const ReaderRun& run : runs) {
        // Stands in for a reader that flashed nothing, so the array has at least one entry per
        // reader and ok is false there.
        if (run.rows.empty()) {
            JsonObject j;
            j.add("reader", run.root)
                .add("card", nullptr)
                .add("ok", false)
                .add("verified", false)
                .add("verify", "not-reached")
                .add("error", run.error);
            rows.add(j);
        }
        for (const JsonRow& row : run.rows)
            rows.add(jsonRow(run.root, row));
    }
    return rows.str();
}

// Starts one program per reader; their lines go to `lines` after the
// reader's mount, one line at a time.
void startAll(std::vector<ReaderRun>& runs, const std::vector<std::string>& flashArgs,
              std::FILE* lines, std::mutex& linesLock) {
    const std::string program = ownProgram();
    for (ReaderRun& run : runs) {
        std::vector<std::string> args = {"--device", run.root};
        if (quelpa::wait_for_reader())
            args.push_back("--wait");
        args.push_back("flash");
        args.push_back("--json");
        args.insert(args.end(), flashArgs.begin(), flashArgs.end());
        run.child = std::make_unique<ChildProcess>();
        // The callback keeps this pointer while the child runs, so the vector must not be resized
        // or moved after this point.
        ReaderRun* self = &run;
        const std::string prefix = "[" + shown(run.root) + "] ";
        run.startError = run.child->start(
            program, args, [self, prefix, lines, &linesLock](const std::string& line) {
                // A header opens the child's table, digit-led lines after it are dropped, and the
                // first other line closes it and is handled normally.
                if (isTableHeader(line))
                    self->inTable = true;
                else if (self->inTable && isTableRow(line))
                    return;
                else
                    self->inTable = false;
                if (self->inTable)
                    return;
                // A failure line is kept without its prefix, followed by the card's earlier lines:
                // after "timeout", a failure "card failed" is stored as "card failed (timeout)".
                // Warnings are not failures and join cardLines like other text.
                const std::string own = std::string(kProgram) + " flash: ";
                if (line.rfind(own, 0) == 0 && line.rfind(own + "warning: ", 0) != 0)
                    self->lastFailure =
                        line.substr(own.size()) +
                        (self->cardLines.empty() ? "" : " (" + self->cardLines + ")");
                else if (line.rfind("Card ", 0) == 0)
                    self->cardLines.clear();
                else if (line.rfind("FW:", 0) != 0 && line.rfind("Reader/writer: ", 0) != 0)
                    self->cardLines += (self->cardLines.empty() ? "" : " ") + line;
                // Guards the stream shared by all readers, so lines don't mix. The notes above
                // need no lock against other readers, as each callback writes only to its own run.
                std::lock_guard<std::mutex> hold(linesLock);
                std::fprintf(lines, "%s%s\n", prefix.c_str(), line.c_str());
                std::fflush(lines);
            });
    }
}

// Waits for every program; the first stop request is passed on to each.
void waitAll(std::vector<ReaderRun>& runs) {
    // Limits the interrupt to one per child, though stopRequested() may stay true on later rounds.
    bool passedOn = false;
    for (;;) {
        if (stopRequested() && !passedOn) {
            passedOn = true;
            for (ReaderRun& run : runs)
                if (run.child)
                    run.child->interrupt();
        }
        if (std::all_of(runs.begin(), runs.end(),
                        [](ReaderRun& run) { return !run.child || run.child->ended(); }))
            break;
        // Polling every 50 ms keeps the loop from spinning and still notices a stop request
        // quickly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (ReaderRun& run : runs)
        if (run.child)
            run.status = run.child->wait();
}

} // namespace

int flashOnReaders(const Command& self, const std::vector<std::string>& args, bool json,
                   bool cardsGiven) {
    const std::vector<std::string> roots = chosenReaders();
    if (roots.empty())
        return failure(self, "no reader/writer is attached; nothing was flashed");
    // Sized once for all readers, because the callbacks hold pointers to its elements.
    std::vector<ReaderRun> runs(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        runs[i].root = roots[i];

    // Every reader gets a table of rows: without --cards, a run of one card.
    std::vector<std::string> flashArgs;
    if (!cardsGiven)
        flashArgs = {"--cards", "1"};
    // startAll adds --json itself, so the user's copy is left out.
    for (const std::string& arg : args)
        if (arg != "--json")
            flashArgs.push_back(arg);
    // With --json stdout has the rows alone.
    std::FILE* lines = json ? stderr : stdout;
    std::mutex linesLock;
    {
        // The guard covers only the time the children run; it ends before results are collected
        // and printed.
        InterruptGuard guard;
        startAll(runs, flashArgs, lines, linesLock);
        waitAll(runs);
    }
    for (ReaderRun& run : runs)
        collect(run);

    printTable(lines, runs);
    if (json) {
        printJson(rowsJson(runs));
        std::fflush(stdout);
    }
    // cards counts rows, failed those that cardGood rejects, and idle the readers without rows.
    std::size_t cards = 0, failed = 0, idle = 0;
    bool unfinished = false;
    for (const ReaderRun& run : runs) {
        idle += run.rows.empty() ? 1 : 0;
        cards += run.rows.size();
        for (const JsonRow& row : run.rows)
            failed += cardGood(row) ? 0 : 1;
        unfinished = unfinished || run.status != kExitOk;
    }
    // With two readers, one having failed 1 of its 3 cards and the other idle, this reads "1 of 3
    // cards failed; 1 of 2 reader/writers flashed no card".
    std::string error;
    if (failed > 0)
        error = std::to_string(failed) + " of " + std::to_string(cards) + " cards failed";
    if (idle > 0)
        error += (error.empty() ? "" : "; ") + std::to_string(idle) + " of " +
                 std::to_string(runs.size()) + " reader/writers flashed no card";
    // Reached when every recorded card is good but some child ended with another status, as after
    // a stop between cards.
    if (error.empty() && unfinished)
        error = stopRequested() ? "stopped on request after " + std::to_string(cards) + " cards"
                                : "the run did not finish on every reader/writer";
    if (!error.empty())
        return failure(self, error);
    // Said only on success; a failed run has already returned.
    if (std::find(args.begin(), args.end(), "--no-verify") != args.end())
        warning(self, "the cards were not read back (--no-verify)");
    return kExitOk;
}

} // namespace cli
