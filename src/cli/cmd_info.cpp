// quelpa-cli info [--quick] [--json]
// The Info report of the window: the device's identity, the flash chip of a
// rewritable card and what the inserted card is, as plain text lines in the
// same order, or the same facts as one JSON object. A card the first blocks
// do not name is read whole and named by its contents, unless --quick.
#include "cli/cli.h"
#include "cli/device_stdout.h"
#include "device/discovery.h"
#include "operations/flash_chip.h"
#include "operations/info_report.h"
#include "romtools/html_text.h"

#include <string>
#include <vector>

namespace {

using namespace quelpa;

// Collects the report's lines as plain text (HTML tags removed). A label that
// ends in a line feed puts its value on the next line, as in the window.
class PlainReporter : public Reporter {
  public:
    void show(const char* source, const std::string& tail) override {
        show_raw(std::string(source) + tail);
    }
    void show_raw(const std::string& text) override { lines.push_back(html_to_plain(text)); }
    void progress(int ile, int max) override {
        if (bar)
            bar->update(ile, max);
    }
    bool cancelled() override { return false; }

    std::vector<std::string> lines;
    cli::ProgressBar* bar = nullptr;
};

std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// What a script needs to know first: whether the report can be trusted.
const char* status(const InfoReport& report) {
    if (!report.device_found)
        return "no_device";
    if (report.reader_busy)
        return "reader_busy";
    if (report.chip_busy)
        return "chip_busy";
    if (report.read_failed)
        return "read_failed";
    if (report.no_card)
        return "no_card";
    return "ok";
}

int runInfo(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--json", false}, {"--quick", false}});
    if (const int status = cli::checkArgs(self, a, {}); status >= 0)
        return status;
    if (const int status = cli::oneReader(self); status >= 0)
        return status;
    const bool json = a.has("--json");

    PlainReporter reporter;
    InfoReport report;
    bool read_ok = true;
    {
        cli::StdoutToStderr diagnostics;
        // The read of the whole card carries on from the report, under its
        // claim and with the card as it left it.
        InfoSession session;
        report = info_report(reporter, session);
        if (report.needs_read && !a.has("--quick")) {
            cli::ProgressBar bar("info");
            reporter.bar = &bar;
            // The report printed the discovery line already.
            set_discovery_lines(false);
            read_ok = identify_by_contents(reporter, report, session);
            set_discovery_lines(true);
            report.read_failed = report.read_failed || !read_ok;
            bar.finish();
            reporter.bar = nullptr;
        }
    }
    if (!json && report.boot_loader)
        cli::bootLoaderHint();
    if (!json)
        for (const std::string& line : reporter.lines)
            std::printf("%s\n", cli::shown(line, true).c_str());
    else if (!report.device_found)
        // Why no device was found (and how to mount an attached one).
        for (const std::string& line : reporter.lines)
            std::fprintf(stderr, "%s\n", cli::shown(line, true).c_str());
    if (json) {
        cli::JsonObject j;
        j.add("status", status(report));
        j.add("device_found", report.device_found);
        cli::addReader(j);
        if (report.reader_busy)
            j.add("reader_busy", true);
        if (report.chip_busy)
            j.add("chip_busy", true);
        if (report.boot_loader)
            j.add("boot_loader", report.identity);
        if (report.device_found && !report.reader_busy && !report.chip_busy) {
            j.add("device", report.identity).add("flash_type", flash_chip_name(report.flash_type));
            if (report.flash_type != FLASH_TYPE_NONE)
                j.add("flash_capacity", static_cast<std::int64_t>(report.flash_capacity))
                    .add("flash_cfi", report.flash_cfi);
            // A card only the user's DAT names is identified all the same.
            const bool byDat = !report.identified && report.dat.has_value();
            j.add("identified", report.identified || byDat);
            j.add("identified_by", byDat ? "dat" : identified_by_name(report.identified_by));
            if (byDat)
                j.add("title", report.dat->entry.game);
            if (report.identified_by == IdentifiedBy::Learned)
                j.add("identified_note", "named from the first 8 KiB of a card read whole "
                                         "before; not checked whole this time");
            if (report.identified)
                j.add("title", report.card.title)
                    .add("title_local", report.card.title_local)
                    .add("year", report.card.year)
                    .add("company", report.card.company)
                    .add("size", static_cast<std::int64_t>(report.card.size))
                    .add("region", card_region_name(report.card.region));
            if (report.contents_read)
                j.add("image_size", static_cast<std::int64_t>(report.contents_size))
                    .add("image_crc32", hex32(report.contents_crc32))
                    .add("sha1_agrees", report.sha1_agrees);
            if (report.dat)
                j.add("dat_name", report.dat->dat)
                    .add("dat_game", report.dat->entry.game)
                    .add("dat_rom", report.dat->entry.rom)
                    .add("dat_status", report.dat->entry.status)
                    .add("dat_good", report.dat->good());
            j.add("empty_flash", report.empty_flash);
            j.add("multigame", report.multigame);
            cli::JsonArray games;
            for (std::size_t k = 0; k < report.games.size(); ++k) {
                cli::JsonObject game;
                game.add("number", static_cast<std::int64_t>(k + 1))
                    .add("name", trimmedRight(report.games[k]));
                games.add(game);
            }
            j.add("games", games);
            j.add("form", cli::formName(report.card.form));
        }
        // Why the report is not ok: its last line that says something.
        if (std::string(status(report)) != "ok")
            for (auto line = reporter.lines.rbegin(); line != reporter.lines.rend(); ++line)
                if (line->find_first_not_of(" \n") != std::string::npos) {
                    j.add("error", *line);
                    break;
                }
        cli::printJson(j.str());
    }
    return std::string(status(report)) == "ok" ? cli::kExitOk : cli::kExitFailed;
}

const cli::Command kInfo{
    "info", "show the reader/writer and the inserted card (the Info report)",
    "usage: quelpa-cli info [--quick] [--json]\n"
    "\n"
    "Finds the reader/writer and prints its identity, the flash chip type of a\n"
    "rewritable card, and the inserted card's title, year, company and size from\n"
    "the built-in card table, or the game list of a multi-game flash card, then\n"
    "the card's byte form: the lines of the window's Info report, as plain text.\n"
    "A card its first blocks do not name (nor the learned checksums, see\n"
    "'quelpa-cli learned') is then read whole, as a dump reads it, and named by\n"
    "its contents; when its CRC32 and SHA-1 both match the list, its first 8 KiB\n"
    "are learned for the next time. A card named from the learned checksums is\n"
    "named by its first 8 KiB only (not checked whole); a dump checks it whole.\n"
    "Exit status 1 when no reader/writer is found, another program uses it, the\n"
    "flash chip stays busy, the card cannot be read, or no card answers (the\n"
    "slot reads as erased bytes); the JSON object's \"status\" then says which:\n"
    "no_device, reader_busy, chip_busy, read_failed or no_card (ok otherwise).\n"
    "A reader/writer found in its boot loader (an update that did not finish)\n"
    "is named; 'quelpa-cli update' finishes it.\n"
    "\n"
    "  --quick  keep to the first blocks: never read the whole card\n"
    "  --json   print the same facts as one JSON object; identified_by says how\n"
    "           the card was named: first-block, learned, contents, dat (only\n"
    "           your DAT names it; title is the DAT's game) or none\n"
    "           (with learned, identified_note says what was not checked);\n"
    "           reader names the reader used: its mount and label; when status\n"
    "           is not ok, error says why\n"
    "  -h, --help\n",
    runInfo};

const cli::CommandRegistrar registrar(kInfo);

} // namespace
