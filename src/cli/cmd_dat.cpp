// quelpa-cli dat [--import FILE | --remove NAME] [--json]
// The user's own DATs (reference lists of good dumps, Logiqx XML or
// clrmamepro text): cards are checked against them after the built-in list.
#include "catalog/user_dats.h"
#include "cli/cli.h"

#include <string>
#include <vector>

namespace {

using namespace quelpa;

int runDat(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a =
        cli::parseArgs(args, {{"--import", true}, {"--remove", true}, {"--json", false}});
    if (const int status = cli::checkArgs(self, a, {}); status >= 0)
        return status;
    if (a.has("--import") && a.has("--remove"))
        return cli::usageError(self, "--import and --remove go one at a time");

    if (a.has("--import")) {
        const DatImportResult r = import_dat(a.value("--import"));
        if (!r.ok)
            return cli::failure(self, r.error);
        if (a.has("--json")) {
            // The outcomes of the import, one object each, with the fields of
            // the text lines.
            cli::JsonObject j;
            j.add("file", a.value("--import"))
                .add("action", r.replaced ? "replaced" : "imported")
                .add("name", r.name)
                .add("version", r.version)
                .add("entries", static_cast<std::int64_t>(r.entries))
                .add("nodump", static_cast<std::int64_t>(r.nodump))
                .add("unusable", static_cast<std::int64_t>(r.unusable));
            cli::JsonArray outcomes;
            outcomes.add(j);
            cli::printJson(outcomes.str());
            return cli::kExitOk;
        }
        std::printf("%s \"%s\"%s: %d entries\n", r.replaced ? "replaced" : "imported",
                    cli::shown(r.name).c_str(),
                    r.version.empty() ? "" : (" version " + cli::shown(r.version)).c_str(),
                    r.entries);
        if (r.nodump > 0)
            std::printf("%d \"nodump\" entries left out: no dump of them exists to match\n",
                        r.nodump);
        if (r.unusable > 0)
            cli::warning(self, std::to_string(r.unusable) +
                                   " entries left out: no CRC32 or SHA-1, a checksum that is "
                                   "not hex, or no size up to 8 MiB");
        return cli::kExitOk;
    }
    if (a.has("--remove")) {
        std::string error;
        if (!remove_dat(a.value("--remove"), error))
            return cli::failure(self, error);
        if (a.has("--json")) {
            cli::JsonObject j;
            j.add("action", "removed").add("name", a.value("--remove"));
            cli::JsonArray outcomes;
            outcomes.add(j);
            cli::printJson(outcomes.str());
            return cli::kExitOk;
        }
        std::printf("removed \"%s\"\n", cli::shown(a.value("--remove")).c_str());
        return cli::kExitOk;
    }

    const std::string path = dats_file_path();
    const DatStore store = load_dat_store(path);
    if (store.not_used())
        return cli::failure(self, path + ": damaged or not a DATs file; it is not used (remove "
                                         "it and import the DATs again)");
    if (a.has("--json")) {
        cli::JsonArray list;
        for (const DatFile& d : store.dats) {
            cli::JsonObject j;
            j.add("name", d.name)
                .add("version", d.version)
                .add("description", d.description)
                .add("entries", static_cast<std::int64_t>(d.roms.size()));
            list.add(j);
        }
        cli::printJson(list.str());
        return cli::kExitOk;
    }
    std::fprintf(stderr, "%s\n", path.empty() ? "(no data folder)" : path.c_str());
    if (store.dats.empty())
        std::printf("no DATs imported (quelpa-cli dat --import FILE)\n");
    for (const DatFile& d : store.dats)
        std::printf("%s\t%s\t%zu entries\n", cli::shown(d.name).c_str(),
                    d.version.empty() ? "-" : cli::shown(d.version).c_str(), d.roms.size());
    return cli::kExitOk;
}

const cli::Command kDat{
    "dat", "list, import or remove your own DAT files of good dumps",
    "usage: quelpa-cli dat [--import FILE | --remove NAME] [--json]\n"
    "\n"
    "DAT files are the reference lists of good dumps that preservation groups\n"
    "publish (Logiqx XML or clrmamepro text, often zipped). Imported ones are\n"
    "kept for you beside the learned checksums; identify, info and dump then\n"
    "check a card against them after the built-in list, name it the DAT's way\n"
    "(and the dump's file after the DAT's ROM name) and say when a DAT and the\n"
    "list disagree. Without options, lists the imported DATs: name, version and\n"
    "entries (the file's path goes to stderr).\n"
    "\n"
    "  --import FILE  read a DAT (a .dat, .xml or .txt file, or a .zip holding\n"
    "                 one) and keep it, replacing an imported DAT of the same name\n"
    "  --remove NAME  drop the imported DAT of that name\n"
    "  --json         print JSON: the list of DATs as an array of objects (name,\n"
    "                 version, description, entries); with --import, an array of\n"
    "                 the import's outcome (file, action imported or replaced,\n"
    "                 name, version, entries, nodump, unusable); with --remove,\n"
    "                 [{\"action\": \"removed\", \"name\": ...}]; an error as\n"
    "                 {\"error\": ...}\n"
    "  -h, --help\n",
    runDat};

const cli::CommandRegistrar registrar(kDat);

} // namespace
