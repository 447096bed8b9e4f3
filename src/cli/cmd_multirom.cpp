// quelpa-cli multirom DIR OUT [--to pce|tgx] [--region-free] [--json]
// The multi-game image builder of the ROM tools dialog, without dialogs.
#include "cli/cli.h"
#include "operations/host_files.h"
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

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return s;
}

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

// Why the folder entry `path` is no game file the builder can read, or empty
// when it is a regular file (or a link to one).
std::string notAFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    switch (st.type()) {
    case fs::file_type::regular:
        return {};
    case fs::file_type::not_found:
        return fs::is_symlink(fs::symlink_status(path, ec)) ? "is a symbolic link that leads to no file"
                                                            : "is gone";
    case fs::file_type::directory:
        return "is a folder, not a file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device, not a regular file";
    case fs::file_type::fifo:
        return "is a FIFO, not a regular file";
    case fs::file_type::socket:
        return "is a socket, not a regular file";
    default:
        return ec ? ec.message() : "is not a regular file";
    }
}

// The names in `folder` that would be games but are no regular files (the
// builder lists regular files only), each with why.
std::vector<std::pair<std::string, std::string>> nonFileGames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(quelpa::pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = quelpa::pathToUtf8(it->path().filename());
        if (!name.empty() && name[0] != '.')
            names.push_back(name);
    }
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& name : MultiRomBuilder::gameNames(names)) {
        const std::string why = notAFile(quelpa::pathFromUtf8(folder) / quelpa::pathFromUtf8(name));
        if (!why.empty())
            found.emplace_back(name, why);
    }
    return found;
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
        cli::parseArgs(args, {{"--to", true}, {"--region-free", false}, {"--json", false}});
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

    std::error_code ec;
    std::string menuFolder = quelpa::pathToUtf8(fs::current_path(ec));
    if (ec)
        menuFolder = ".";

    // What the builder will look at, to name the files it leaves out.
    const MultiRomFiles files = systemFiles();
    const std::vector<std::string> listed = files.list(folder);
    for (const std::string& name : listed)
        if (name.find(".pce") == std::string::npos &&
            lowered(name).find(".pce") != std::string::npos)
            cli::warning(self, "'" + name +
                                   "' skipped: only names with \".pce\" in lower case are games");

    const std::string menuFile =
        quelpa::pathToUtf8(quelpa::pathFromUtf8(menuFolder) / menuFileName(toPce));
    std::vector<std::string> unreadable, tooLarge;
    // Folders, FIFOs, devices and links that lead nowhere are never read.
    for (const auto& [name, why] : nonFileGames(folder)) {
        const std::string path = folder + "/" + name;
        unreadable.push_back(path);
        cli::warning(self, "'" + path + "' " + why + "; left out");
    }
    MultiRomBuilder builder(files);
    const bool regionFree = a.has("--region-free");
    builder.setRegionFree(regionFree);
    const bool built =
        builder.build(folder, menuFolder, toPce, [&](const std::string& path, const std::string& why) {
            const bool menu = path == menuFolder + "/" + menuFileName(toPce);
            if (!menu)
                (why.rfind("is ", 0) == 0 ? tooLarge : unreadable).push_back(path);
            cli::warning(self, "'" + path + "' " + why + (menu ? "" : "; left out"));
        });
    if (!built)
        return cli::failure(self, "not enough memory for the 14 MiB the build needs");

    // The games after the first one that did not fit into 8 MiB.
    std::set<std::string> handled;
    for (const MultiRomEntry& e : builder.entries())
        handled.insert(e.fileName);
    for (const auto* skipped : {&unreadable, &tooLarge})
        for (const std::string& path : *skipped)
            handled.insert(path.substr(folder.size() + 1));
    std::vector<std::string> leftOut;
    for (const std::string& name : MultiRomBuilder::gameNames(listed))
        if (!handled.count(name))
            leftOut.push_back(name);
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
        std::printf("%s\n", j.str().c_str());
        return cli::kExitOk;
    }

    std::printf("%s -> %s (%d bytes, %s form, menu: %s)\n", cli::shown(folder).c_str(),
                cli::shown(out).c_str(), builder.length(), toPce ? "PC Engine" : "TurboGrafx-16",
                builder.menuFromFile() ? cli::shown(menuFile).c_str() : "built-in");
    if (builder.entries().empty()) {
        std::printf("no games: the image holds only the menu\n");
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
    "Usage: quelpa-cli multirom DIR OUT [--to pce|tgx] [--region-free] [--json]\n"
    "\n"
    "Joins the games in the folder DIR into one image of at most 8 MiB with a\n"
    "menu program in its first 128 KiB and writes it to OUT. Games are the files\n"
    "whose names contain \".pce\" (in lower case), taken in name order without\n"
    "regard to case; each is stripped of a 512-byte header, normalised in size\n"
    "and stored in the PC Engine form. Games that no longer fit end the list.\n"
    "The menu is PCEMENU.BIN (with --to pce) or TG16MENU.BIN (with --to tgx)\n"
    "from the current directory when it is there, otherwise the built-in one.\n"
    "Prints the game table: number, name, offset and size of each game.\n"
    "A game that cannot be read (also a folder, a FIFO, a device or a link that\n"
    "leads nowhere) is left out with a warning. OUT is replaced only\n"
    "once the whole image has been written; on any failure it is left as it was.\n"
    "\n"
    "Options:\n"
    "  --to pce|tgx  the byte form of OUT: pce, the PC Engine (plain) form, the\n"
    "                default; tgx, the bit-reversed TurboGrafx-16 form\n"
    "  --region-free patch the region check of every game that has one, so\n"
    "                American cards start on a PC Engine (see convert --help)\n"
    "  --json        print the result as one JSON object\n"
    "  -h, --help    show this help\n",
    runMultiRom};

const cli::CommandRegistrar registrar(kMultiRom);

} // namespace
