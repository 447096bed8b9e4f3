// quelpa-cli dump OUT [--force]
// Reads the card in the reader/writer into an image file, as the window's
// Dump button does: messages on stderr, a progress bar when stderr is a
// terminal, and on success one result line on stdout. Ctrl-C stops it like
// the Stop button: nothing is written.
#include "cli/cli.h"
#include "cli/device_stdout.h"
#include "operations/dump.h"
#include "romtools/host_files.h"
#include "romtools/html_text.h"
#include "romtools/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quelpa;
namespace fs = std::filesystem;

class TerminalReporter : public Reporter {
  public:
    void show(const char* source, const std::string& tail) override {
        show_raw(std::string(source) + tail);
    }
    void show_raw(const std::string& text) override {
        bar_.finish();
        const std::string plain = html_to_plain(text);
        cli::noteMessage(plain);
        std::fprintf(stderr, "%s\n", cli::shown(plain, true).c_str());
    }
    void progress(int ile, int max) override { bar_.update(ile, max); }
    bool cancelled() override { return cli::stopRequested(); }
    void finish() { bar_.finish(); }

  private:
    cli::ProgressBar bar_{"dump"};
};

std::string hex(std::uint32_t v, int digits) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%0*x", digits, v);
    return buf;
}

int runDump(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--force", false},
                                                    {"--full-window", false},
                                                    {"--keep-unstable", false},
                                                    {"--report", true},
                                                    {"--json", false}});
    if (const int status = cli::checkArgs(self, a, {"output file or folder"}); status >= 0)
        return status;
    if (const int status = cli::oneReader(self); status >= 0)
        return status;
    const std::string& path = a.positionals[0];
    std::error_code ec;
    DumpOptions options;
    options.full_window = a.has("--full-window");
    options.keep_unstable = a.has("--keep-unstable");
    // A folder (or a name ending in a slash): the file is named after the card.
#ifdef _WIN32
    const bool slash = !path.empty() && (path.back() == '/' || path.back() == '\\');
#else
    const bool slash = !path.empty() && path.back() == '/';
#endif
    options.into_folder = slash || fs::is_directory(pathFromUtf8(path), ec);
    options.keep_existing = !a.has("--force");
    if (options.into_folder && !fs::is_directory(pathFromUtf8(path), ec)) {
        // A folder named with a slash that is not there yet is made, with the
        // folders above it, as mkdir -p would.
        std::string bare = path;
        while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\'))
            bare.pop_back();
        if (fs::exists(fs::symlink_status(pathFromUtf8(bare), ec)))
            return cli::failure(self, "'" + path + "' is not a folder");
        fs::create_directories(pathFromUtf8(path), ec);
        if (ec)
            return cli::failure(self, "cannot create the folder '" + path + "': " + ec.message());
        std::fprintf(stderr, "Created folder '%s'\n", cli::shown(path).c_str());
    }
    // Checked before the card is read, which takes a while: the file must be
    // one the dump may replace and one it can make there. The dump checks the
    // path again when it writes.
    if (!options.into_folder) {
        const std::string problem = outputCannotBeMade(path);
        if (!problem.empty())
            return cli::failure(self, "cannot write '" + path + "': " + problem);
        if (const int status = cli::keepExisting(self, a, path); status >= 0)
            return status;
    }
    // The report is an output as the image is; the dump checks the rest of
    // its path (and that it is not the image) before it sends a command.
    if (a.has("--report")) {
        options.report = a.value("--report");
        if (options.report.empty())
            return cli::usageError(self, "--report needs a file name");
        if (outputProblem(options.report).empty() && !sameOutputFile(options.report, path))
            if (const int status = cli::keepExisting(self, a, options.report, "the report ");
                status >= 0)
                return status;
    }

    DumpResult result;
    {
        cli::InterruptGuard guard;
        cli::StdoutToStderr diagnostics;
        TerminalReporter reporter;
        result = dump_card(path, reporter, options);
        reporter.finish();
    }
    if (result.stopped)
        return cli::kExitFailed;
    if (!result.ok) {
        cli::bootLoaderHint();
        return cli::kExitFailed;
    }
    if (a.has("--json")) {
        cli::printJson(dump_report_json(result));
        return cli::kExitOk;
    }
    const catalog::ListCheck& list = result.facts.list;
    const std::optional<DatMatch>& dat = result.facts.dat;
    std::string sums = "CRC32 " + hex(list.crc32, 8);
    if (list.sha1_known || dat) {
        sums += ", SHA-1 ";
        for (std::uint8_t b : list.sha1_known ? list.sha1 : result.digests.sha1)
            sums += hex(b, 2);
    }
    const bool dat_good = dat && dat->good();
    std::string verdict = list.known_good() ? "known good dump"
                          : dat_good        ? "good dump in your DAT \"" + dat->dat + "\""
                          : result.verdict == DumpVerdict::Stable
                              ? "not a known good dump, stable (read twice)"
                          : result.verdict == DumpVerdict::Suspect
                              ? "not a known good dump, SUSPECT: a faulty line at the card's edge "
                                "(saved with --keep-unstable)"
                              : "not a known good dump, UNSTABLE (saved with --keep-unstable)";
    std::printf("%s: %d bytes, %s, %s\n", cli::shown(result.path).c_str(), result.size,
                sums.c_str(), cli::shown(verdict).c_str());
    return cli::kExitOk;
}

const cli::Command kDump{
    "dump", "read the inserted card into an image file (the Dump button)",
    "usage: quelpa-cli dump OUT|FOLDER/ [--force] [--full-window] [--keep-unstable]\n"
    "                       [--report FILE] [--json]\n"
    "\n"
    "Reads the card in the reader/writer by the plan its size calls for (split\n"
    "384 KiB cards, banked 2.5 MiB cards, all others linearly) and saves it to\n"
    "OUT, checking the image's CRC32 and SHA-1 against the known good dumps, and\n"
    "then against your own DATs (see the dat command).\n"
    "A card the built-in table does not know is read as 1 MiB and saved at the\n"
    "size its repeats show (128/256/512 KiB, the 384 KiB layout, 768 KiB, else\n"
    "1 MiB); one line says which rule gave it. A flash card is sized by the\n"
    "image record the flash wrote at its end, when the card's bytes have the\n"
    "CRC32 it names; else by its multi-game table, a known dump or a DAT entry of\n"
    "any size up to the chip's capacity, or the smallest card size holding every\n"
    "byte that is not erased (0xFF), the chip read up to its capacity; where the\n"
    "card cannot tell two images apart, a line names both sizes and the rule that\n"
    "chose (docs/flash-card.md). A dump no known good dump confirms\n"
    "is read a second time and compared block by block; blocks that differ are\n"
    "read again until a clear majority of reads gives every byte (at least four\n"
    "reads, and four times as many as all others; ten reads at most). Copies of\n"
    "a small card in the 1 MiB window vote as reads do: a card the window holds\n"
    "at least twice, all copies agreeing, is read once. A card with bytes that no\n"
    "clear majority settles is unstable: the\n"
    "dump fails (exit 1) and OUT stays as it was. So is a suspect one: the reads\n"
    "agree, but the image shows a faulty line at the card's edge (a data line\n"
    "that never changes, an address line that repeats the card, a floating bus),\n"
    "named with its pin (docs/dumping.md). Given a folder (an existing one,\n"
    "or a name ending in /, which is created with the folders above it when it\n"
    "is not there: \"Created folder ...\"), the file is named after the card\n"
    "inside it, such as\n"
    "\"Alien Crush (USA).pce\" or \"Unknown card 256 KiB 1a2b3c4d.pce\", or after\n"
    "the ROM name of the DAT entry that names the card.\n"
    "Ctrl-C stops the reads: nothing is written, OUT stays as it was, and the\n"
    "exit status is 1.\n"
    "\n"
    "  --force          replace OUT and the report FILE when they exist (without\n"
    "                   it, an existing file is an error)\n"
    "  --full-window    save an unknown card's whole 1 MiB window, not cut by its\n"
    "                   repeats\n"
    "  --keep-unstable  save an unstable or suspect dump anyway (it says so; exit 0)\n"
    "  --report FILE    write the dump report (JSON): version, date, device and\n"
    "                   firmware, read plan, flash chip, its capacity and image\n"
    "                   record, size and its rule, the other size the card\n"
    "                   cannot tell it from, passes, unstable ranges, faulty\n"
    "                   lines (line_faults: kind, line, pin, level, evidence),\n"
    "                   CRC32, MD5, SHA-1, SHA-256 and the list's verdict\n"
    "                   (written before the dump says it succeeded; never OUT\n"
    "                   itself, nor the name a folder dump gives the image)\n"
    "  --json           print that report on stdout instead of the result line (a\n"
    "                   failure as {\"error\": ...} with its last message)\n"
    "  -h, --help\n",
    runDump};

const cli::CommandRegistrar registrar(kDump);

} // namespace
