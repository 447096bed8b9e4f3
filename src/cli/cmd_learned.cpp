// quelpa-cli learned [--export FILE [--force] | --import FILE]
// The learned card checksums: cards Info or a dump recognised by their whole
// contents, kept per user so the next Info names them from the first block.
#include "catalog/card_database.h"
#include "catalog/learned_cards.h"
#include "cli/cli.h"

#include <string>
#include <vector>

namespace {

using namespace quelpa;

int runLearned(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--export", true}, {"--import", true}, {"--force", false}});
    if (const int status = cli::checkArgs(self, a, {}); status >= 0)
        return status;
    if (a.has("--export") && a.has("--import"))
        return cli::usageError(self, "--export and --import go one at a time");
    const std::string path = learned_file_path();

    if (a.has("--import")) {
        const ImportResult r = import_learned(a.value("--import"));
        if (!r.ok)
            return cli::failure(self, r.error);
        std::printf("%d added, %d already learned, %d refused (they contradict the card list "
                    "or the learned table)\n",
                    r.added, r.already, r.refused);
        if (r.unproven > 0)
            cli::warning(self, std::to_string(r.unproven) +
                                   " row(s) without a SHA-1 (an older file) were not taken: "
                                   "they were learned without checking it");
        return cli::kExitOk;
    }
    if (a.has("--export")) {
        if (const int status = cli::keepExisting(self, a, a.value("--export")); status >= 0)
            return status;
        std::string error;
        if (!export_learned(a.value("--export"), error))
            return cli::failure(self, error);
        return cli::kExitOk;
    }

    const LearnedTable table = load_learned(path);
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign)
        return cli::failure(self, path + ": damaged or not a learned-cards file; it is not used");
    std::fprintf(stderr, "%s\n", path.empty() ? "(no data folder)" : path.c_str());
    if (table.unproven > 0)
        cli::warning(self, std::to_string(table.unproven) +
                               " row(s) without a SHA-1 (an older file) are not used: they were "
                               "learned without checking it");
    for (const LearnedRow& r : table.rows) {
        const CardRecord card = card_record(r.row);
        std::printf("%08x\t%s (%d bytes, CRC32 %08x)\n", r.first_crc32, card.title.c_str(),
                    card.size, card.image_crc32);
    }
    return cli::kExitOk;
}

const cli::Command kLearned{
    "learned", "list, export or import the learned card checksums",
    "usage: quelpa-cli learned [--export FILE [--force] | --import FILE]\n"
    "\n"
    "Lists the cards that Info or a dump recognised by their whole contents (the\n"
    "CRC32 and the SHA-1 matching the list) and that the next Info names from\n"
    "their first 8 KiB without reading them whole: the CRC-32 of those 8 KiB,\n"
    "then the card. The file's path goes to stderr. Rows of an older file without\n"
    "a SHA-1 are not used.\n"
    "\n"
    "  --export FILE  write the learned rows to FILE, to share them\n"
    "  --force        replace FILE when it exists (without it, an existing file\n"
    "                 is an error)\n"
    "  --import FILE  add the rows of FILE; rows that name no card of the list\n"
    "                 or contradict it (or the rows learned already) are refused\n"
    "                 and counted; two rows with the same first 8 KiB CRC-32 but\n"
    "                 different cards drop each other, also one learned already\n"
    "  -h, --help\n",
    runLearned};

const cli::CommandRegistrar registrar(kLearned);

} // namespace
