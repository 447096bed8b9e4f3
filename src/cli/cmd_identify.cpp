// quelpa-cli identify FILE [--json]
// What an image file holds: its size, 512-byte header, byte form, CRC-32 and
// SHA-1, the card the first 512 bytes name in the card table, whether the
// whole image is a known good dump, and where it checks the console's region.
#include "cli/cli.h"
#include "device/card_database.h"
#include "device/identify.h"
#include "operations/host_files.h"
#include "operations/user_dats.h"
#include "romtools/region.h"
#include "romtools/transforms.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace quelpa;

// The largest image worth reading: an 8 MiB multi-game image with a header.
constexpr std::int64_t kMaxFile = 0x800000 + 512;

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

struct DumpMatch {
    int row = -1;
    bool sha1Matches = false;
    bool reversed = false; // matched after bit-reversing the whole image
};

// Offsets of the region checks; a real card has one or two, so a handful are
// listed and the rest only counted.
struct RegionChecks {
    static constexpr std::int32_t kListed = 8;
    std::int32_t offsets[kListed] = {};
    std::int32_t count = 0;
    std::int32_t listed() const { return std::min(count, kListed); }
};

std::string hexOffset(std::int32_t offset) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(offset));
    return buf;
}

std::string regionText(const RegionChecks& r) {
    if (r.count == 0)
        return "no region check";
    std::string s = r.count == 1 ? "region check at " : "region checks at ";
    for (std::int32_t i = 0; i < r.listed(); ++i)
        s += (i ? ", " : "") + hexOffset(r.offsets[i]);
    if (r.count > r.listed())
        s += " and " + std::to_string(r.count - r.listed()) + " more";
    return s;
}

DumpMatch findDump(std::vector<std::uint8_t>& image, std::int32_t length) {
    DumpMatch m;
    for (int pass = 0; pass < 2 && m.row < 0; ++pass) {
        if (pass == 1)
            reverseBits(image.data(), length);
        m.row = find_card_by_image(length, crc32(static_cast<std::size_t>(length), image.data()));
        if (m.row >= 0) {
            m.reversed = pass == 1;
            m.sha1Matches =
                sha1(image.data(), static_cast<std::size_t>(length)) == card_sha1(m.row);
        }
    }
    return m;
}

int runIdentify(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--json", false}});
    if (const int status = cli::checkArgs(self, a, {"image file"}); status >= 0)
        return status;
    const std::string& path = a.positionals[0];

    std::vector<std::uint8_t> image(static_cast<std::size_t>(kMaxFile));
    const HostFileResult read = readHostFile(path, image.data(), kMaxFile);
    if (!read.ok)
        return cli::failure(self, "cannot read '" + path + "': " + read.error);
    if (read.count == 0)
        return cli::failure(self, "'" + path + "' is empty");
    if (read.truncated)
        cli::warning(self, "'" + path + "' is larger than 8 MiB; only its first " +
                               std::to_string(kMaxFile) + " bytes are looked at");

    const std::int32_t fileBytes = static_cast<std::int32_t>(read.count);
    std::int32_t length = fileBytes;
    stripHeader(image.data(), length);
    const bool header = length != fileBytes;
    if (length == 0)
        return cli::failure(self, "'" + path + "' holds only a 512-byte header");

    const RomForm form = detectRomForm(image.data(), length);
    const std::uint32_t crc = crc32(static_cast<std::size_t>(length), image.data());
    const auto digest = sha1(image.data(), static_cast<std::size_t>(length));

    // identify_card reads 8 KiB and may reverse them: give it a copy, padded
    // the way an erased card reads when the image is shorter.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(kIdentifyBytes), 0xFF);
    std::copy_n(image.begin(), std::min<std::int32_t>(length, kIdentifyBytes), head.begin());
    CardInfo card;
    const bool identified = identify_card(head.data(), card);

    // Before findDump, which may leave the image bit-reversed.
    RegionChecks region;
    region.count = findRegionChecks(image.data(), length, region.offsets, RegionChecks::kListed);

    // The user's DATs, before findDump (which may leave the image bit-reversed).
    const DatStore dats = load_user_dats();
    if (dats.not_used())
        cli::warning(self, dats_file_path() + ": the DATs file is damaged or not ours and is "
                                              "not used");
    const std::optional<DatMatch> dat = match_dats(dats, image.data(), length);

    const DumpMatch dump = findDump(image, length);
    const std::string disagreement = dat_list_disagreement(dat, dump.row, dump.sha1Matches);
    const CardRecord dumpCard = dump.row >= 0 ? card_record(dump.row) : CardRecord{};

    if (a.has("--json")) {
        cli::JsonObject j;
        j.add("file", path)
            .add("file_bytes", static_cast<std::int64_t>(fileBytes))
            .add("header", header)
            .add("size", static_cast<std::int64_t>(length))
            .add("form", cli::formName(form))
            .add("crc32", hex32(crc))
            .add("sha1", hexDigest(digest))
            .add("identified", identified);
        if (identified)
            j.add("title", card.title)
                .add("year", card.year)
                .add("company", card.company)
                .add("title_local", card.title_local)
                .add("card_size", static_cast<std::int64_t>(card.size))
                .add("region", card_region_name(card.region));
        j.add("known_dump", dump.row >= 0 && dump.sha1Matches);
        if (dump.row >= 0)
            j.add("dump_title", dumpCard.title)
                .add("dump_sha1_matches", dump.sha1Matches)
                .add("dump_form", dump.reversed ? "tgx" : "pce")
                .add("dump_region", card_region_name(dumpCard.region));
        j.add("dat_match", dat.has_value());
        if (dat)
            j.add("dat_name", dat->dat)
                .add("dat_version", dat->version)
                .add("dat_game", dat->entry.game)
                .add("dat_rom", dat->entry.rom)
                .add("dat_status", dat->entry.status)
                .add("dat_hashes_agree", dat->hashes_agree)
                .add("dat_good", dat->good())
                .add("dat_form", dat->reversed ? "tgx" : "pce");
        if (!disagreement.empty())
            j.add("disagreement", disagreement);
        cli::JsonArray offsets;
        for (std::int32_t i = 0; i < region.listed(); ++i)
            offsets.add(static_cast<std::int64_t>(region.offsets[i]));
        j.add("region_checks", offsets)
            .add("region_check_count", static_cast<std::int64_t>(region.count));
        cli::printJson(j.str());
        return cli::kExitOk;
    }

    std::printf("%s\n", cli::shown(path).c_str());
    std::printf("  size:   %s%s\n", sizeText(length).c_str(),
                header ? ", after a 512-byte header" : ", no header");
    std::printf("  form:   %s\n", formText(form));
    std::printf("  CRC32:  %s\n", hex32(crc).c_str());
    std::printf("  SHA-1:  %s\n", hexDigest(digest).c_str());
    if (identified) {
        std::string line = card.title + " (" + card.year + ", " + card.company + ")";
        if (!card.title_local.empty())
            line += " " + card.title_local;
        std::printf("  card:   %s, %s, %s\n", line.c_str(), sizeText(card.size).c_str(),
                    card_region_name(card.region));
    } else {
        std::printf("  card:   not in the card table\n");
    }
    if (dump.row < 0)
        std::printf("  dump:   not a known good dump\n");
    else if (!dump.sha1Matches)
        std::printf("  dump:   CRC32 of %s, but the SHA-1 differs: not a known good dump\n",
                    dumpCard.title.c_str());
    else
        std::printf("  dump:   known good dump of %s%s\n", dumpCard.title.c_str(),
                    dump.reversed ? " (bit-reversed)" : "");
    if (dat && dat->good())
        std::printf("  DAT:    good dump in %s\n", cli::shown(dat_match_text(*dat)).c_str());
    else if (dat && dat->hashes_agree)
        std::printf("  DAT:    named by %s: not a good dump\n",
                    cli::shown(dat_match_text(*dat)).c_str());
    else if (dat)
        std::printf("  DAT:    the size and CRC32 of %s, but its other checksums differ: not a "
                    "good dump\n",
                    cli::shown(dat_match_text(*dat)).c_str());
    else if (dats.usable() && !dats.dats.empty())
        std::printf("  DAT:    not in your DATs\n");
    if (!disagreement.empty())
        std::printf("  note:   the built-in list and your DAT disagree: %s\n",
                    cli::shown(disagreement).c_str());
    std::printf("  region: %s\n", regionText(region).c_str());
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
