// quelpa-cli patch IN PATCH OUT [--force] [--json]
// quelpa-cli patch --create ORIGINAL MODIFIED OUT.bps [--force] [--json]
// An IPS or BPS patch applied to an image file, checks first, as the Tools
// window's "Apply patch..." does; or a BPS made from two files.
#include "cli/cli.h"
#include "operations/patch_file.h"
#include "romtools/host_files.h"
#include "romtools/patch.h"
#include "romtools/utf8_path.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quelpa;

bool crcCheck(PatchCheck::Kind kind) {
    return kind == PatchCheck::Kind::PatchChecksum || kind == PatchCheck::Kind::SourceChecksum ||
           kind == PatchCheck::Kind::TargetChecksum || kind == PatchCheck::Kind::NameCrc;
}

cli::JsonObject factsJson(const catalog::CardFacts& facts) {
    cli::JsonObject j;
    j.add("crc32", crc_hex(facts.crc32))
        .add("bytes", static_cast<std::int64_t>(facts.size))
        .add("verdict", catalog::verdict_name(facts.verdict))
        .add("vouched_by", catalog::voucher_name(facts.vouched_by));
    if (facts.title.empty())
        j.add("title", nullptr);
    else
        j.add("title", facts.title);
    return j;
}

std::string reportJson(const PatchReport& report, const std::string& in, const std::string& patch,
                       const std::string& out, bool written, const std::string& error) {
    const PatchOutcome& o = report.outcome;
    cli::JsonObject j;
    j.add("input", in).add("patch", patch).add("output", out).add("ok", written);
    j.add("format", patchFormatName(o.format));
    if (report.read) {
        j.add("image", factsJson(report.source))
            .add("image_header", o.file_header)
            .add("applied_with_header", o.form.header)
            .add("applied_reversed", o.form.reversed);
        if (o.name_crc)
            j.add("name_crc32", crc_hex(*o.name_crc));
        else
            j.add("name_crc32", nullptr);
        if (o.format == PatchFormat::Ips && o.applied.ok()) {
            j.add("records", static_cast<std::int64_t>(o.applied.records));
            if (o.applied.truncation)
                j.add("truncated_to", o.applied.truncated_to);
            else
                j.add("truncated_to", nullptr);
        }
        cli::JsonArray checks;
        for (const PatchCheck& check : o.checks) {
            cli::JsonObject c;
            c.add("check", patchCheckName(check.kind)).add("passed", check.passed);
            if (crcCheck(check.kind))
                c.add("expected", crc_hex(static_cast<std::uint32_t>(check.expected)))
                    .add("got", crc_hex(static_cast<std::uint32_t>(check.got)));
            else
                c.add("expected", check.expected).add("got", check.got);
            checks.add(c);
        }
        j.add("checks", checks);
        cli::JsonArray through;
        for (const PatchRefusal refusal : o.let_through)
            through.add(patchRefusalName(refusal));
        j.add("let_through", through);
        j.add("refusal", patchRefusalName(o.refusal));
        j.add("bytes_changed", o.bytes_changed);
        if (o.output.empty()) {
            j.add("output_bytes", nullptr).add("output_crc32", nullptr);
        } else {
            j.add("output_bytes", static_cast<std::int64_t>(o.output.size()))
                .add("output_crc32", crc_hex(patchCrc32(o.output.data(), o.output.size())));
        }
        if (report.result_named)
            j.add("result", factsJson(report.result));
        else
            j.add("result", nullptr);
    }
    if (!error.empty())
        j.add("error", error);
    return j.str();
}

int runApply(const cli::Command& self, const cli::ParsedArgs& a) {
    const std::string& in = a.positionals[0];
    const std::string& patch = a.positionals[1];
    const std::string& out = a.positionals[2];
    const bool json = a.has("--json");
    if (const std::string same = outputIsInput(out, {in, patch}); !same.empty())
        return cli::failure(self, same);
    if (const std::string problem = outputProblem(out); !problem.empty())
        return cli::failure(self,
                            "cannot write '" + out + "': " + problem + " (nothing was written)");

    PatchFiles files;
    files.image = in;
    files.patch = patch;
    files.force = a.has("--force");
    const PatchReport report = patch_files(files);
    if (!json)
        for (const Text& line : report.lines)
            std::printf("%s\n", cli::shown(english(line)).c_str());
    std::string error;
    if (!report.ok())
        error = english(report.refusal) +
                (report.overridable() ? " Nothing was written (give --force to write it anyway)."
                                      : " Nothing was written.");
    std::error_code ec;
    if (error.empty() && !a.has("--force") &&
        std::filesystem::exists(std::filesystem::symlink_status(pathFromUtf8(out), ec)))
        error = "'" + out + "' exists; give --force to replace it";
    if (error.empty()) {
        const HostFileResult written =
            writeHostFileAtomic(out, report.outcome.output.data(),
                                static_cast<std::int64_t>(report.outcome.output.size()));
        if (!written.ok)
            error = "cannot write '" + out + "': " + written.error + " (nothing was written)";
    }
    if (json)
        cli::printJson(reportJson(report, in, patch, out, error.empty(), error));
    if (!error.empty())
        return cli::failure(self, error);
    if (!json)
        std::printf("Written: %s (%zu bytes)\n", cli::shown(out).c_str(),
                    report.outcome.output.size());
    return cli::kExitOk;
}

int runCreate(const cli::Command& self, const cli::ParsedArgs& a) {
    const std::string& original = a.positionals[0];
    const std::string& modified = a.positionals[1];
    const std::string& out = a.positionals[2];
    if (const std::string same = outputIsInput(out, {original, modified}); !same.empty())
        return cli::failure(self, same);
    if (const std::string problem = outputProblem(out); !problem.empty())
        return cli::failure(self,
                            "cannot write '" + out + "': " + problem + " (nothing was written)");
    std::vector<std::uint8_t> from;
    std::vector<std::uint8_t> to;
    Text why = read_patch_input(original, original, true, from);
    if (empty(why))
        why = read_patch_input(modified, modified, true, to);
    if (!empty(why))
        return cli::failure(self, english(why) + " Nothing was written.");
    if (from == to && !a.has("--force"))
        return cli::failure(self, "'" + original + "' and '" + modified +
                                      "' hold the same bytes: the patch would change nothing; "
                                      "nothing was written (give --force to write it anyway)");
    const CreatedPatch created = createBpsPatch(from, to);
    // The patch is checked against the files before it is kept.
    const PatchApplied back =
        applyBps(from.data(), from.size(), created.bytes.data(), created.bytes.size());
    if (!back.ok() || back.output != to)
        return cli::failure(self, "the patch made does not give '" + modified +
                                      "' back; nothing was written");
    if (const int status = cli::keepExisting(self, a, out); status >= 0)
        return status;
    const HostFileResult written = writeHostFileAtomic(
        out, created.bytes.data(), static_cast<std::int64_t>(created.bytes.size()));
    if (!written.ok)
        return cli::failure(self, "cannot write '" + out + "': " + written.error +
                                      " (nothing was written)");
    if (a.has("--json")) {
        cli::JsonObject j;
        j.add("original", original)
            .add("modified", modified)
            .add("output", out)
            .add("format", "bps")
            .add("patch_bytes", static_cast<std::int64_t>(created.bytes.size()))
            .add("source_crc32", crc_hex(created.source_crc))
            .add("target_crc32", crc_hex(created.target_crc))
            .add("patch_crc32", crc_hex(created.patch_crc))
            .add("bytes_changed", created.bytes_changed);
        cli::printJson(j.str());
    } else {
        std::printf("%s: BPS of %zu bytes that makes %s (%zu bytes, CRC32 %s) from %s (%zu bytes, "
                    "CRC32 %s); %lld bytes changed\n",
                    cli::shown(out).c_str(), created.bytes.size(), cli::shown(modified).c_str(),
                    to.size(), crc_hex(created.target_crc).c_str(), cli::shown(original).c_str(),
                    from.size(), crc_hex(created.source_crc).c_str(),
                    static_cast<long long>(created.bytes_changed));
    }
    return cli::kExitOk;
}

int runPatch(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a =
        cli::parseArgs(args, {{"--create", false}, {"--force", false}, {"--json", false}});
    const bool create = a.has("--create");
    const std::vector<std::string> missing =
        create ? std::vector<std::string>{"original, modified and output file",
                                          "modified and output file", "output file"}
               : std::vector<std::string>{"image, patch and output file", "patch and output file",
                                          "output file"};
    if (const int status = cli::checkArgs(self, a, missing); status >= 0)
        return status;
    return create ? runCreate(self, a) : runApply(self, a);
}

const cli::Command kPatch{
    "patch", "apply an IPS or BPS patch to an image, checks first, or make a BPS",
    "Usage: quelpa-cli patch IN PATCH OUT [--force] [--json]\n"
    "       quelpa-cli patch --create ORIGINAL MODIFIED OUT [--force] [--json]\n"
    "\n"
    "Applies the IPS or BPS patch PATCH to the image file IN and writes the\n"
    "result to OUT; IN is never changed. First IN is named as 'identify' names\n"
    "it (the card, and whether it is a known good dump), then the patch is\n"
    "checked and applied, and the result is named: the bytes changed, its size\n"
    "and CRC32, and whether it is a known good dump.\n"
    "\n"
    "The form of IN the patch is applied to: a BPS names its source by size and\n"
    "CRC32, and IN is tried without its 512-byte header (when its length modulo\n"
    "4096 is 512), with it, and each in the other byte form (bit-reversed,\n"
    "TurboGrafx-16); a line says which form it was when it was not the image\n"
    "without its header. An IPS names none: it is applied to the image without\n"
    "its header, unless another form has the CRC32 the patch's file name gives.\n"
    "A CRC32 in the patch's file name (8 hex digits in brackets or parentheses,\n"
    "'[1a2b3c4d]', '(CRC32 1A2B3C4D)') is checked against IN.\n"
    "\n"
    "Refused, with nothing written (exit status 1):\n"
    "  - a file that is not an IPS or BPS patch, or one that is damaged: cut\n"
    "    short, an action outside the source or target, or a BPS whose own\n"
    "    CRC32 does not match;\n"
    "  - a BPS made for another image: its source CRC32 is no form's of IN\n"
    "    (expected X, got Y);\n"
    "  - a BPS whose result is not the one it promises (its target CRC32);\n"
    "and, unless --force lets them through (a warning line each):\n"
    "  - a CRC32 in the patch's file name that no form of IN has;\n"
    "  - a result larger than the largest card (8 MiB, a kept header aside);\n"
    "  - an IPS that changes nothing (the image may be patched already).\n"
    "\n"
    "With --create, writes to OUT a BPS that makes MODIFIED from ORIGINAL, the\n"
    "files as they are (headers included), each at most 8 MiB and a 512-byte\n"
    "header; it is applied to ORIGINAL before it is written and must give\n"
    "MODIFIED back. Two files with the same bytes are refused unless --force.\n"
    "\n"
    "OUT must be a new or a regular file (a link to one is followed), neither IN\n"
    "nor PATCH (nor ORIGINAL or MODIFIED); it is written whole or not at all.\n"
    "\n"
    "Options:\n"
    "  --create      make a BPS from ORIGINAL and MODIFIED instead of applying one\n"
    "  --force       let the checks above through that it may, and replace OUT\n"
    "                when it exists (without it, an existing OUT is an error)\n"
    "  --json        print the result as one JSON object: input, patch, output,\n"
    "                ok, format, image (crc32, bytes, verdict, vouched_by,\n"
    "                title), image_header, applied_with_header,\n"
    "                applied_reversed, name_crc32, records and truncated_to\n"
    "                (IPS), checks (check, passed, expected, got), let_through,\n"
    "                refusal, bytes_changed, output_bytes, output_crc32,\n"
    "                result (as image) and error; with --create: original,\n"
    "                modified, output, format, patch_bytes, source_crc32,\n"
    "                target_crc32, patch_crc32, bytes_changed\n"
    "  -h, --help    show this help\n",
    runPatch};

const cli::CommandRegistrar registrar(kPatch);

} // namespace
