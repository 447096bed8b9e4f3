// quelpa-cli identify FILE [--json]
// What an image file holds: its size, 512-byte header, byte form, CRC-32 and
// SHA-1, the card the first 512 bytes name in the card table, whether the
// whole image is a known good dump, and where it checks the console's region.
#include "catalog/card_database.h"
#include "catalog/card_facts.h"
#include "catalog/identify.h"
#include "catalog/image_identity.h"
#include "catalog/user_dats.h"
#include "cli/cli.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace quelpa;

// Indexed by the form's value + 1: Unknown, Tgx, Pce.
const char* const kFormTexts[] = {"unknown form", "TurboGrafx-16 form (bit-reversed)",
                                  "PC Engine form"};

const char* formText(RomForm form) {
    return kFormTexts[static_cast<int>(form) + 1];
}

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string hexDigest(const std::array<std::uint8_t, 20>& d) {
    std::string out;
    for (std::uint8_t b : d)
        out += hex32(b).substr(6);
    return out;
}

std::string sizeText(std::int64_t bytes) {
    std::string s = std::to_string(bytes) + " bytes";
    if (bytes > 0 && bytes % 1024 == 0)
        s += " (" + std::to_string(bytes / 1024) + " KiB)";
    return s;
}

std::string hexOffset(std::int32_t offset) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(offset));
    return buf;
}

std::string regionText(const ImageIdentity& r) {
    if (r.region_checks == 0)
        return "no region check";
    std::string s = r.region_checks == 1 ? "region check at " : "region checks at ";
    for (std::int32_t i = 0; i < r.listed_region_checks(); ++i)
        s += (i ? ", " : "") + hexOffset(r.region_offsets[i]);
    if (r.region_checks > r.listed_region_checks())
        s += " and " + std::to_string(r.region_checks - r.listed_region_checks()) + " more";
    return s;
}

int runIdentify(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--json", false}});
    if (const int status = cli::checkArgs(self, a, {"image file"}); status >= 0)
        return status;
    const std::string& path = a.positionals[0];

    const ImageIdentity id = identify_image(path);
    switch (id.failure) {
    case ImageIdentity::Failure::Unreadable:
        return cli::failure(self, "cannot read '" + path + "': " + id.error);
    case ImageIdentity::Failure::Empty:
        return cli::failure(self, "'" + path + "' is empty");
    case ImageIdentity::Failure::HeaderOnly:
    case ImageIdentity::Failure::None:
        break;
    }
    if (id.truncated)
        cli::warning(self, "'" + path + "' is larger than 8 MiB; only its first " +
                               std::to_string(kIdentifyMaxFile) + " bytes are looked at");
    if (id.failure == ImageIdentity::Failure::HeaderOnly)
        return cli::failure(self, "'" + path + "' holds only a 512-byte header");
    if (id.dats_not_used)
        cli::warning(self, dats_file_path() + ": the DATs file is damaged or not ours and is "
                                              "not used");
    const std::int32_t length = id.size;
    const bool header = id.header;
    const CardInfo& card = id.card;
    const std::optional<DatMatch>& dat = id.dat;
    const std::string& disagreement = id.disagreement;
    const CardRecord dumpCard = id.dump_row >= 0 ? card_record(id.dump_row) : CardRecord{};

    if (a.has("--json")) {
        cli::JsonObject j;
        j.add("file", path)
            .add("file_bytes", static_cast<std::int64_t>(id.file_bytes))
            .add("header", header)
            .add("size", static_cast<std::int64_t>(length))
            .add("form", cli::formName(id.form))
            .add("crc32", hex32(id.crc32))
            .add("sha1", hexDigest(id.sha1))
            .add("identified", id.identified);
        if (id.identified)
            j.add("title", card.title)
                .add("year", card.year)
                .add("company", card.company)
                .add("title_local", card.title_local)
                .add("card_size", static_cast<std::int64_t>(card.size))
                .add("region", card_region_name(card.region));
        j.add("known_dump", id.known_dump());
        if (id.dump_row >= 0)
            j.add("dump_title", dumpCard.title)
                .add("dump_sha1_matches", id.dump_sha1_matches)
                .add("dump_form", id.dump_reversed ? "tgx" : "pce")
                .add("dump_region", card_region_name(dumpCard.region));
        j.add("dat_match", dat.has_value());
        if (dat)
            add_dat_match_keys(j, *dat);
        if (!disagreement.empty())
            j.add("disagreement", disagreement);
        // The one answer of the catalog: how far the image is vouched for,
        // by whom, and the name a dump of it is saved under.
        j.add("verdict", catalog::verdict_name(id.facts.verdict))
            .add("vouched_by", catalog::voucher_name(id.facts.vouched_by))
            .add("file_name", id.facts.file_name);
        cli::JsonArray offsets;
        for (std::int32_t i = 0; i < id.listed_region_checks(); ++i)
            offsets.add(static_cast<std::int64_t>(id.region_offsets[i]));
        j.add("region_checks", offsets)
            .add("region_check_count", static_cast<std::int64_t>(id.region_checks));
        cli::printJson(j.str());
        return cli::kExitOk;
    }

    std::printf("%s\n", cli::shown(path).c_str());
    std::printf("  size:   %s%s\n", sizeText(length).c_str(),
                header ? ", after a 512-byte header" : ", no header");
    std::printf("  form:   %s\n", formText(id.form));
    std::printf("  CRC32:  %s\n", hex32(id.crc32).c_str());
    std::printf("  SHA-1:  %s\n", hexDigest(id.sha1).c_str());
    if (id.identified) {
        std::string line = card.title + " (" + card.year + ", " + card.company + ")";
        if (!card.title_local.empty())
            line += " " + card.title_local;
        std::printf("  card:   %s, %s, %s\n", line.c_str(), sizeText(card.size).c_str(),
                    card_region_name(card.region));
    } else {
        std::printf("  card:   not in the card table\n");
    }
    if (id.dump_row < 0)
        std::printf("  dump:   not a known good dump\n");
    else if (!id.dump_sha1_matches)
        std::printf("  dump:   CRC32 of %s, but the SHA-1 differs: not a known good dump\n",
                    dumpCard.title.c_str());
    else
        std::printf("  dump:   known good dump of %s%s\n", dumpCard.title.c_str(),
                    id.dump_reversed ? " (bit-reversed)" : "");
    if (dat && dat->good())
        std::printf("  DAT:    good dump in %s\n", cli::shown(dat_match_text(*dat)).c_str());
    else if (dat && dat->hashes_agree)
        std::printf("  DAT:    named by %s: not a good dump\n",
                    cli::shown(dat_match_text(*dat)).c_str());
    else if (dat)
        std::printf("  DAT:    the size and CRC32 of %s, but its other checksums differ: not a "
                    "good dump\n",
                    cli::shown(dat_match_text(*dat)).c_str());
    else if (id.have_dats)
        std::printf("  DAT:    not in your DATs\n");
    if (!disagreement.empty())
        std::printf("  note:   the built-in list and your DAT disagree: %s\n",
                    cli::shown(disagreement).c_str());
    std::printf("  region: %s\n", regionText(id).c_str());
    return cli::kExitOk;
}

const cli::Command kIdentify{
    "identify", "name the card an image file holds and check it against known good dumps",
    "usage: quelpa-cli identify FILE [--json]\n"
    "\n"
    "Reads an image file (a 512-byte header is skipped) and prints its size, byte\n"
    "form, CRC32 and SHA-1, the card its first 512 bytes name in the built-in card\n"
    "table, and whether the whole image is a known good dump (also when it is in\n"
    "the bit-reversed TurboGrafx-16 form), and the offsets of its region checks:\n"
    "the start-up test of American cards that stops them on a PC Engine (see\n"
    "convert --region-free). The image is then checked against your own DATs\n"
    "(see the dat command): the entry that names it, and whether it vouches for it.\n"
    "\n"
    "  --json   print the same facts as one JSON object\n"
    "  -h, --help\n",
    runIdentify};

const cli::CommandRegistrar registrar(kIdentify);

} // namespace
