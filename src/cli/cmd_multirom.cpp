// quelpa-cli multirom DIR OUT [--to pce|tgx] [--region-free] [--force] [--json]
// The multi-game image builder of the ROM tools dialog, without dialogs.
#include "cli/cli.h"
#include "romtools/host_files.h"
#include "romtools/multirom.h"
#include "romtools/utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace quelpa;
namespace fs = std::filesystem;

// Empty when the folder can be listed, otherwise why not.
std::string folderProblem(const std::string& folder) {
    std::error_code ec;
    const fs::path path = quelpa::pathFromUtf8(folder);
    if (!fs::exists(path, ec))
        return ec ? ec.message() : "No such file or directory";
    if (!fs::is_directory(path, ec))
        return "not a folder";
    fs::directory_iterator it(path, ec);
    return ec ? ec.message() : std::string();
}

// `text` filled with spaces to `width` characters (not bytes), so names in
// any script line up.
std::string padded(std::string text, std::size_t width) {
    std::size_t characters = 0;
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}


int runMultiRom(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a =
        cli::parseArgs(args, {{"--to", true}, {"--region-free", false}, {"--force", false}, {"--json", false}});
    if (const int status = cli::checkArgs(self, a, {"game folder and output file", "output file"}); status >= 0)
        return status;
    bool toPce = true;
    if (const int status = cli::targetForm(self, a, toPce); status >= 0)
        return status;
    const bool json = a.has("--json");
    const std::string& folder = a.positionals[0];
    const std::string& out = a.positionals[1];

    const std::string problem = folderProblem(folder);
    if (!problem.empty())
        return cli::failure(self, "cannot read the game folder '" + folder + "': " + problem);
    const std::string outProblem = outputProblem(out);
    if (!outProblem.empty())
        return cli::failure(self, "cannot write '" + out + "': " + outProblem +
                                      " (nothing was written)");
    if (const int status = cli::keepExisting(self, a, out); status >= 0)
        return status;

    std::error_code ec;
    std::string menuFolder = quelpa::pathToUtf8(fs::current_path(ec));
    if (ec)
        menuFolder = ".";

    const std::string menuFile =
        quelpa::pathToUtf8(quelpa::pathFromUtf8(menuFolder) / menuFileName(toPce));
    MultiRomBuilder builder;
    const bool regionFree = a.has("--region-free");
    builder.setRegionFree(regionFree);
    if (!builder.build(folder, menuFolder, toPce))
        return cli::failure(self, "not enough memory for the 14 MiB the build needs");

    // Every file left out, with why; the games that did not fit in one line.
    std::vector<std::string> unreadable, tooLarge, leftOut;
    for (const MultiRomSkip& s : builder.skipped()) {
        switch (s.kind) {
        case MultiRomSkipKind::DidNotFit:
            leftOut.push_back(s.fileName);
            continue;
        case MultiRomSkipKind::MenuTooLarge:
            cli::warning(self, "'" + s.path + "' " + skipReason(s));
            continue;
        case MultiRomSkipKind::NotAFile:
        case MultiRomSkipKind::Unreadable:
        case MultiRomSkipKind::HeaderOnly:
            unreadable.push_back(s.path);
            break;
        case MultiRomSkipKind::TooLarge:
            tooLarge.push_back(s.path);
            break;
        case MultiRomSkipKind::NotAGame:
        case MultiRomSkipKind::TooSmall:
        case MultiRomSkipKind::NotAnImage:
            break;
        }
        cli::warning(self, "'" + s.path + "' " + skipReason(s) + "; left out");
    }
    if (!leftOut.empty())
        cli::warning(self, std::to_string(leftOut.size()) +
                               " game(s) did not fit into 8 MiB and were left out, from '" +
                               leftOut.front() + "' on");

    // The output may not be one of the files the image was built from.
    std::vector<std::string> inputs;
    for (const MultiRomEntry& e : builder.entries())
        inputs.push_back(folder + "/" + e.fileName);
    if (builder.menuFromFile())
        inputs.push_back(menuFile);
    const std::string clash = outputIsInput(out, inputs);
    if (!clash.empty())
        return cli::failure(self, clash + " (nothing was written)");

    const HostFileResult written = writeHostFileAtomic(out, builder.image(), builder.length());
    if (!written.ok)
        return cli::failure(self, "cannot write '" + out + "': " + written.error +
                                      " (nothing was written)");

    if (json) {
        cli::JsonArray games;
        for (const MultiRomEntry& e : builder.entries()) {
            cli::JsonObject g;
            g.add("number", static_cast<std::int64_t>(e.number))
                .add("name", e.name)
                .add("file", e.fileName)
                .add("offset", static_cast<std::int64_t>(e.offset))
                .add("size", static_cast<std::int64_t>(e.length));
            if (regionFree)
                g.add("region_checks_patched", static_cast<std::int64_t>(e.regionChecksPatched));
            games.add(g);
        }
        const auto paths = [](const std::vector<std::string>& list) {
            cli::JsonArray items;
            for (const std::string& p : list)
                items.add(p);
            return items;
        };
        cli::JsonObject j;
        j.add("folder", folder)
            .add("output", out)
            .add("output_bytes", static_cast<std::int64_t>(builder.length()))
            .add("output_form", toPce ? "pce" : "tgx")
            .add("menu", builder.menuFromFile() ? menuFile : std::string("built-in"))
            .add("games", games)
            .add("unreadable", paths(unreadable))
            .add("too_large", paths(tooLarge))
            .add("left_out", paths(leftOut));
        cli::JsonArray skipped;
        for (const MultiRomSkip& s : builder.skipped()) {
            cli::JsonObject k;
            k.add("path", s.path).add("file", s.fileName).add("reason", skipReason(s));
            skipped.add(k);
        }
        j.add("skipped", skipped);
        cli::printJson(j.str());
        return cli::kExitOk;
    }

    std::printf("%s\n", cli::shown(multiRomSummary(builder, folder, out, toPce,
                                                   builder.menuFromFile() ? menuFile : std::string()))
                            .c_str());
    if (builder.entries().empty()) {
        std::printf("%s\n", multiRomNoGames().c_str());
        return cli::kExitOk;
    }
    std::printf("%3s  %-26s  %-8s  %s\n", "#", "name", "offset", "size");
    for (const MultiRomEntry& e : builder.entries())
        std::printf("%3d  %s  0x%06X  %d KiB%s\n", e.number, padded(cli::shown(e.name), 26).c_str(),
                    static_cast<unsigned>(e.offset), e.length / 1024,
                    e.regionChecksPatched > 0 ? "  (region check patched)" : "");
    return cli::kExitOk;
}

const cli::Command kMultiRom{
    "multirom", "join a folder of games into one multi-game image with a menu",
    "Usage: quelpa-cli multirom DIR OUT [--to pce|tgx] [--region-free] [--force] [--json]\n"
    "\n"
    "Joins the games in the folder DIR into one image of at most 8 MiB with a\n"
    "menu program in its first 128 KiB and writes it to OUT. Games are the files\n"
    "whose names end in .pce (in any case: UPPER.PCE is one, notes.pce.bak is\n"
    "not), taken in name order without regard to case; each is stripped of a\n"
    "512-byte header, normalised in size and stored in the PC Engine form.\n"
    "Games that no longer fit end the list.\n"
    "The menu is PCEMENU.BIN (with --to pce) or TG16MENU.BIN (with --to tgx)\n"
    "from the current directory when it is there, otherwise the built-in one.\n"
    "Prints the game table: number, name, offset and size of each game.\n"
    "Every other file of DIR is left out with a warning that says why: a name\n"
    "that is not a game's, a game that cannot be read (also a folder, a FIFO, a\n"
    "device or a link that leads nowhere), one smaller than 8 KiB, one with no\n"
    "reset vector, one larger than 2.5 MiB. An existing OUT is replaced only with\n"
    "--force, and only once the whole image has been written; on any failure it\n"
    "is left as it was.\n"
    "\n"
    "Options:\n"
    "  --to pce|tgx  the byte form of OUT: pce, the PC Engine (plain) form, the\n"
    "                default; tgx, the bit-reversed TurboGrafx-16 form\n"
    "  --region-free patch the region check of every game that has one, so\n"
    "                American cards start on a PC Engine (see convert --help)\n"
    "  --force       replace OUT when it exists (without it, an existing file is\n"
    "                an error)\n"
    "  --json        print the result as one JSON object: the games, and in\n"
    "                \"skipped\" every file left out (path, file, reason); an\n"
    "                error as {\"error\": ...}\n"
    "  -h, --help    show this help\n",
    runMultiRom};

const cli::CommandRegistrar registrar(kMultiRom);

} // namespace
