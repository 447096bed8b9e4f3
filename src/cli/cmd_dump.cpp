// quelpa-cli dump OUT [--force]
// Reads the card in the reader/writer into an image file, as the window's
// Dump button does: messages on stderr, a progress bar when stderr is a
// terminal, and on success one result line on stdout.
#include "cli/cli.h"
#include "cli/device_stdout.h"
#include "operations/dump.h"
#include "operations/host_files.h"
#include "operations/html_text.h"
#include "romtools/utf8_path.h"

#include <cstdio>
#include <string>
#include <filesystem>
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
        std::fprintf(stderr, "%s\n", cli::shown(html_to_plain(text), true).c_str());
    }
    void progress(int ile, int max) override { bar_.update(ile, max); }
    bool cancelled() override { return false; }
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
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--force", false}});
    if (const int status = cli::checkArgs(self, a, {"output file"}); status >= 0)
        return status;
    const std::string& path = a.positionals[0];
    // Checked before the card is read, which takes a while: the file must be
    // one the dump may replace and one it can make there. The dump checks the
    // path again when it writes.
    const std::string problem = outputCannotBeMade(path);
    if (!problem.empty())
        return cli::failure(self, "cannot write '" + path + "': " + problem);
    std::error_code ec;
    if (!a.has("--force") && fs::exists(fs::symlink_status(pathFromUtf8(path), ec)))
        return cli::failure(self, "'" + path + "' exists; give --force to replace it");

    DumpResult result;
    {
        cli::StdoutToStderr diagnostics;
        TerminalReporter reporter;
        result = dump_card(path, reporter);
        reporter.finish();
    }
    if (!result.ok) {
        cli::bootLoaderHint();
        return cli::kExitFailed;
    }
    std::string sums = "CRC32 " + hex(result.check.crc32, 8);
    if (result.check.sha1_known) {
        sums += ", SHA-1 ";
        for (std::uint8_t b : result.check.sha1)
            sums += hex(b, 2);
    }
    std::printf("%s: %d bytes, %s, %s\n", cli::shown(path).c_str(), result.size, sums.c_str(),
                result.check.known_good() ? "known good dump" : "not a known good dump");
    return cli::kExitOk;
}

const cli::Command kDump{
    "dump", "read the inserted card into an image file (the Dump button)",
    "usage: quelpa-cli dump OUT [--force]\n"
    "\n"
    "Reads the card in the reader/writer by the plan its size calls for (split\n"
    "384 KiB cards, banked 2.5 MiB cards, all others linearly) and saves it to\n"
    "OUT, then checks the image's CRC32 and SHA-1 against the known good dumps.\n"
    "A card the built-in table does not know is read as 1 MiB; its real size is\n"
    "kept only when a known good dump confirms it. OUT is replaced only after the\n"
    "whole card was read and written; a failed dump leaves it as it was.\n"
    "\n"
    "  --force  replace OUT when it exists (without it, an existing file is an error)\n"
    "  -h, --help\n",
    runDump};

const cli::CommandRegistrar registrar(kDump);

} // namespace
