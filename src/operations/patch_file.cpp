/*
 * Turns an image and a patch into a report: the lines that tell what happened, the patched bytes,
 * and a refusal text when the result should not be written. patch_files reads both files through
 * read_patch_input and hands the bytes to patch_bytes, which asks the catalog about the image,
 * leaves the patching and its checks to patchImage, and then asks the catalog about the output.
 * The helpers in the unnamed namespace word what a PatchOutcome or CardFacts holds and decide
 * nothing about acceptance. An empty Text stands for no refusal.
 */
#include "operations/patch_file.h"

#include "catalog/user_dats.h"
#include "romtools/host_files.h"
#include "romtools/utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace quelpa {

namespace {

// Callers wrap their literals in QT_TRANSLATE_NOOP with this same "Patch" context. The two have to
// stay equal, or a string is collected for translation under one context and looked up under
// another.
Text patchText(const char* source, std::vector<Text> args = {}) {
    return Text("Patch", source, std::move(args));
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}

// The card list's region as the window says it (the words of the Info
// report).
Text regionWord(CardRegion region) {
    switch (region) {
    case CardRegion::Usa:
        return Text("Gui", QT_TRANSLATE_NOOP("Gui", "USA"));
    case CardRegion::JapanSuperGrafx:
        return Text("Gui", QT_TRANSLATE_NOOP("Gui", "Japan, SuperGrafx"));
    // Leaves the switch for the return below it, so a value outside the enumerators also reads as
    // Japan and every path returns a text.
    case CardRegion::Japan:
        break;
    }
    return Text("Gui", QT_TRANSLATE_NOOP("Gui", "Japan"));
}

bool knownGood(const catalog::CardFacts& facts) {
    return facts.verdict == catalog::Verdict::ListGood ||
           facts.verdict == catalog::Verdict::DatGood;
}

// "this is Title (Japan), a known good dump", or what the catalog lacks.
Text imageLine(const catalog::CardFacts& facts) {
    const std::string crc = crc_hex(facts.crc32);
    // An empty title is the sign that the catalog does not know the card; region and verdict are
    // then not looked at.
    if (facts.title.empty())
        return patchText(
            QT_TRANSLATE_NOOP("Patch", "Image: not a card the catalog knows (CRC32 %1)."), {crc});
    // Without a known region the CRC moves up from %3 to %2, so the argument lists of the two
    // forms differ and must be changed together with their strings.
    if (knownGood(facts))
        return facts.region_known
                   ? patchText(
                         QT_TRANSLATE_NOOP("Patch",
                                           "Image: this is %1 (%2), a known good dump (CRC32 %3)."),
                         {facts.title, regionWord(facts.region), crc})
                   : patchText(QT_TRANSLATE_NOOP(
                                   "Patch", "Image: this is %1, a known good dump (CRC32 %2)."),
                               {facts.title, crc});
    return facts.region_known
               ? patchText(
                     QT_TRANSLATE_NOOP(
                         "Patch", "Image: this is %1 (%2), but not a known good dump (CRC32 %3)."),
                     {facts.title, regionWord(facts.region), crc})
               : patchText(QT_TRANSLATE_NOOP(
                               "Patch", "Image: this is %1, but not a known good dump (CRC32 %2)."),
                           {facts.title, crc});
}

Text resultLine(const catalog::CardFacts& facts) {
    // The verdict is tested before the title is used, so a result that has a title but is not
    // known good is not named here.
    if (!knownGood(facts))
        return patchText(QT_TRANSLATE_NOOP("Patch", "The result is not a known good dump."));
    return facts.region_known
               ? patchText(QT_TRANSLATE_NOOP("Patch", "The result is a known good dump: %1 (%2)."),
                           {facts.title, regionWord(facts.region)})
               : patchText(QT_TRANSLATE_NOOP("Patch", "The result is a known good dump: %1."),
                           {facts.title});
}

// What the patch is, once it could be read.
std::optional<Text> patchLine(const PatchOutcome& o, const std::string& shown) {
    // An IPS patch is described once it was applied without error, since the line gives its record
    // count. The single record has its own string, which needs no number.
    if (o.format == PatchFormat::Ips && o.applied.ok())
        return o.applied.records == 1
                   ? patchText(QT_TRANSLATE_NOOP("Patch", "Patch: %1, IPS with 1 record."), {shown})
                   : patchText(QT_TRANSLATE_NOOP("Patch", "Patch: %1, IPS with %2 records."),
                               {shown, number(o.applied.records)});
    // A BPS patch is described as soon as its sizes and checksums were read. The line thus also
    // appears when the patch is then refused for another image, and shows which image it wants.
    if (o.format == PatchFormat::Bps && o.applied.bps_read)
        return patchText(
            QT_TRANSLATE_NOOP("Patch", "Patch: %1, BPS for an image of %2 bytes "
                                       "(CRC32 %3) that makes %4 bytes (CRC32 %5)."),
            {shown, std::to_string(o.applied.bps.source_size), crc_hex(o.applied.bps.source_crc),
             std::to_string(o.applied.bps.target_size), crc_hex(o.applied.bps.target_crc)});
    return std::nullopt;
}

// The form of the image the patch was applied to, when it is not the image
// as every reader of images takes it.
void formLines(const PatchOutcome& o, std::vector<Text>& lines) {
    // The kept header is tested first: the second line is for an image file that has a header
    // which the chosen form does without. The byte form below is independent of this, so a report
    // can hold a line on each.
    if (o.form.header)
        lines.push_back(patchText(QT_TRANSLATE_NOOP(
            "Patch", "The patch was made for the file with its 512-byte header: it was applied "
                     "to the whole file, and the result keeps the header.")));
    else if (o.file_header)
        lines.push_back(patchText(QT_TRANSLATE_NOOP(
            "Patch", "The image's 512-byte header was left out: the patch was applied to the "
                     "image without it.")));
    if (o.form.reversed)
        lines.push_back(patchText(QT_TRANSLATE_NOOP(
            "Patch", "The patch was made for the image in the other byte form (PC Engine or "
                     "bit-reversed TurboGrafx-16): the image was turned into that form first, "
                     "and the result is in that form.")));
}

// The refusal of a check let through, or of a failed one.
Text overridableText(PatchRefusal refusal, const PatchOutcome& o) {
    // Shared by patch_refusal_text and the "Let through as asked" lines of patch_bytes, so a check
    // reads the same whether it stopped the patch or was overridden. Any refusal not listed here
    // gets the "changes nothing" text.
    switch (refusal) {
    case PatchRefusal::NameCrc:
        return patchText(QT_TRANSLATE_NOOP("Patch",
                                           "The patch's file name gives CRC32 %1, but the image "
                                           "has %2 (and no other form of it has %1)."),
                         {crc_hex(o.name_crc.value_or(0)), crc_hex(o.source_crc)});
    case PatchRefusal::PastCard:
        // A header kept in front of the output is subtracted, because the card's limit concerns
        // the image alone.
        return patchText(QT_TRANSLATE_NOOP("Patch", "The result is %1 bytes, more than the largest "
                                                    "card holds (%2 bytes)."),
                         {number(static_cast<std::int64_t>(o.output.size() - o.image_start())),
                          number(kPatchCardBytes)});
    default:
        break;
    }
    return patchText(QT_TRANSLATE_NOOP(
        "Patch", "The patch changes nothing in this image: is the image patched already?"));
}

// Returns the first check of that kind, or null when it was not made. patch_refusal_text uses the
// result without a test, so an outcome refused for a checksum has to carry the matching entry in
// `checks`.
const PatchCheck* findCheck(const PatchOutcome& o, PatchCheck::Kind kind) {
    for (const PatchCheck& check : o.checks)
        if (check.kind == kind)
            return &check;
    return nullptr;
}

} // namespace

Text read_patch_input(const std::string& path, const std::string& shown, bool image,
                      std::vector<std::uint8_t>& bytes) {
    const std::int64_t maximum = image ? kPatchMaxImageFile : kPatchMaxPatchFile;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(pathFromUtf8(path), ec);
    // The file's size only serves to choose a buffer; when it cannot be had, the maximum is used
    // instead. The choice is made before the cast, so the error value of file_size is not
    // converted.
    const std::int64_t room =
        ec ? maximum : std::min<std::int64_t>(maximum, static_cast<std::int64_t>(size));
    // One byte more than expected is asked for, so that an oversized file shows itself. With a
    // maximum of M, a longer file gets a buffer of M + 1 bytes, and a count of M + 1 fails the
    // test below; a file of exactly M bytes passes.
    bytes.assign(static_cast<std::size_t>(room) + 1, 0);
    const HostFileResult read = readHostFile(path, bytes.data(), room + 1);
    if (!read.ok)
        return patchText(QT_TRANSLATE_NOOP("Patch", "Cannot read %1 (%2)."), {shown, read.error});
    // The message gives read.size, because read.count cannot exceed the buffer and would say at
    // most one byte over the limit. On this and the other refusals `bytes` is not to be used: it
    // may still hold the oversized buffer.
    if (read.count > maximum)
        return image ? patchText(QT_TRANSLATE_NOOP("Patch", "%1 is %2 bytes, more than the "
                                                            "largest card and a header (%3 "
                                                            "bytes)."),
                                 {shown, number(read.size), number(maximum)})
                     : patchText(QT_TRANSLATE_NOOP("Patch", "%1 is %2 bytes, more than any "
                                                            "patch of a card image (%3 bytes)."),
                                 {shown, number(read.size), number(maximum)});
    // Cuts off the spare byte, and whatever else the read did not fill, so that bytes.size() is
    // the length of the file's content.
    bytes.resize(static_cast<std::size_t>(read.count));
    if (bytes.empty())
        return patchText(QT_TRANSLATE_NOOP("Patch", "%1 is empty."), {shown});
    return Text(std::string());
}

std::string crc_hex(std::uint32_t crc) {
    // Eight digits and the terminating zero. The padding keeps the width fixed: 0x1a2b becomes
    // "00001a2b".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::vector<std::uint8_t> PatchReport::image() const {
    // Meant for a report that has a result: image_start() must not lie beyond the end of the
    // output.
    const std::size_t start = outcome.image_start();
    return std::vector<std::uint8_t>(outcome.output.begin() + static_cast<std::ptrdiff_t>(start),
                                     outcome.output.end());
}

Text patch_refusal_text(const PatchOutcome& o, const std::string& patch_shown) {
    const PatchCheck* check = nullptr;
    switch (o.refusal) {
    case PatchRefusal::None:
        // No refusal: falls out of the switch to the empty text at the end.
        break;
    case PatchRefusal::NameCrc:
    case PatchRefusal::PastCard:
    case PatchRefusal::ChangesNothing:
        return overridableText(o.refusal, o);
    case PatchRefusal::NotAPatch:
        return patchText(QT_TRANSLATE_NOOP("Patch", "%1 is neither an IPS nor a BPS patch: it "
                                                    "begins with neither PATCH nor BPS1."),
                         {patch_shown});
    case PatchRefusal::Damaged:
        // The damage text is itself a translatable string of the "Patch" context and goes in as a
        // nested Text; a null one is shown as "?".
        return patchText(QT_TRANSLATE_NOOP("Patch", "The patch %1 is damaged: %2."),
                         {patch_shown, o.applied.damage ? Text("Patch", o.applied.damage)
                                                        : Text(std::string("?"))});
    case PatchRefusal::PatchChecksum:
        check = findCheck(o, PatchCheck::Kind::PatchChecksum);
        return patchText(QT_TRANSLATE_NOOP("Patch", "The patch %1 is damaged: its checksum "
                                                    "expected %2, got %3."),
                         {patch_shown, crc_hex(static_cast<std::uint32_t>(check->expected)),
                          crc_hex(static_cast<std::uint32_t>(check->got))});
    case PatchRefusal::SourceChecksum: {
        check = findCheck(o, PatchCheck::Kind::SourceChecksum);
        // Both wordings below take these four arguments in this order. They differ only in whether
        // the form with the header is listed as tried, which makes sense only for a file that has
        // one.
        const std::vector<Text> args{crc_hex(static_cast<std::uint32_t>(check->expected)),
                                     std::to_string(o.applied.bps.source_size),
                                     crc_hex(static_cast<std::uint32_t>(check->got)),
                                     number(o.source_bytes)};
        return o.file_header
                   ? patchText(QT_TRANSLATE_NOOP("Patch",
                                                 "The patch was made for another image: source "
                                                 "checksum expected %1 (%2 bytes), got %3 (%4 "
                                                 "bytes); tried also with the 512-byte header "
                                                 "and in the other byte form."),
                               args)
                   : patchText(QT_TRANSLATE_NOOP("Patch",
                                                 "The patch was made for another image: source "
                                                 "checksum expected %1 (%2 bytes), got %3 (%4 "
                                                 "bytes); tried also in the other byte form."),
                               args);
    }
    case PatchRefusal::TargetChecksum:
        check = findCheck(o, PatchCheck::Kind::TargetChecksum);
        return patchText(QT_TRANSLATE_NOOP("Patch", "The result is not the one the patch "
                                                    "promises: target checksum expected %1, got "
                                                    "%2."),
                         {crc_hex(static_cast<std::uint32_t>(check->expected)),
                          crc_hex(static_cast<std::uint32_t>(check->got))});
    case PatchRefusal::TooLarge:
        // The size comes from the BPS header fields, as the output itself is not what is measured
        // here.
        return patchText(QT_TRANSLATE_NOOP("Patch", "The patch makes %1 bytes, more than any "
                                                    "card image (at most %2 bytes)."),
                         {std::to_string(o.applied.bps.target_size), number(kPatchMaxOutput)});
    }
    return Text(std::string());
}

PatchReport patch_bytes(const std::vector<std::uint8_t>& image,
                        const std::vector<std::uint8_t>& patch, const std::string& image_shown,
                        const std::string& patch_name, bool force,
                        const catalog::IdentifyOptions& options) {
    PatchReport r;
    // Card data is taken to come in whole 4096-byte units, so a remainder of 512 means a header.
    // 262656 bytes is 64 * 4096 + 512 and has one; 262144 has none. A file of just 512 bytes also
    // counts as a header, with no image after it.
    const bool header = image.size() % 4096 == 512;
    const std::size_t start = header ? 512 : 0;
    // Covers both the empty file (0 <= 0) and the lone header (512 <= 512). Returning before
    // `read` is set keeps ok() and overridable() false.
    if (image.size() <= start) {
        r.refusal = image.empty()
                        ? patchText(QT_TRANSLATE_NOOP("Patch", "%1 is empty."), {image_shown})
                        : patchText(QT_TRANSLATE_NOOP("Patch", "%1 holds only a 512-byte header."),
                                    {image_shown});
        return r;
    }
    r.read = true;
    // The DATs are read once for both questions.
    catalog::IdentifyOptions ask = options;
    // Declared outside the `if` because ask.dats points at it until the second identify() call
    // further down. A store given by the caller is used as it is, and nothing is loaded when DATs
    // are not wanted.
    DatStore dats;
    if (ask.use_dats && !ask.dats) {
        dats = load_user_dats();
        ask.dats = &dats;
    }
    // The catalog gets the image without its header, whatever form the patch turns out to need.
    r.source = catalog::identify(image.data() + start,
                                 static_cast<std::int32_t>(image.size() - start), ask);
    r.lines.push_back(imageLine(r.source));

    // patchImage gets the whole file, header included, since the patch may have been made for
    // either form. The name goes along for the CRC it may contain.
    r.outcome =
        patchImage(image.data(), image.size(), patch.data(), patch.size(), patch_name, force);
    // `o` refers into `r`, so r.outcome must not be replaced from here on.
    const PatchOutcome& o = r.outcome;
    if (const std::optional<Text> line = patchLine(o, patch_name))
        r.lines.push_back(*line);
    if (o.applied.ok() && o.applied.truncation)
        r.lines.push_back(
            patchText(QT_TRANSLATE_NOOP("Patch", "The patch sets the result's length to %1 bytes."),
                      {number(o.applied.truncated_to)}));
    const PatchCheck* named = findCheck(o, PatchCheck::Kind::NameCrc);
    // Only a passed check is told here. A failed one appears as the refusal, or among the checks
    // let through.
    if (named && named->passed)
        r.lines.push_back(patchText(
            QT_TRANSLATE_NOOP("Patch", "The CRC32 in the patch's file name, %1, is the image's."),
            {crc_hex(*o.name_crc)}));
    // The form is also told when the target checksum failed, even if no output was kept: it shows
    // which form gave the wrong result.
    if (!o.output.empty() || o.refusal == PatchRefusal::TargetChecksum)
        formLines(o, r.lines);
    if (o.format == PatchFormat::Bps && !o.output.empty())
        r.lines.push_back(patchText(QT_TRANSLATE_NOOP(
            "Patch", "Checked: the patch's, the image's and the result's CRC32s are the ones "
                     "the patch gives.")));
    // These lines come before the "Patched" line, so a reader meets the warnings ahead of the
    // result.
    for (const PatchRefusal refusal : o.let_through)
        r.lines.push_back(patchText(QT_TRANSLATE_NOOP("Patch", "Let through as asked: %1"),
                                    {overridableText(refusal, o)}));
    if (!o.output.empty()) {
        // Length and CRC leave out a header the patch kept. The CRC can then be compared with the
        // one in the image line, which was also taken without the header.
        const std::size_t begins = o.image_start();
        const auto length = static_cast<std::int64_t>(o.output.size() - begins);
        r.lines.push_back(patchText(
            QT_TRANSLATE_NOOP("Patch", "Patched: %1 bytes changed; the result is %2 bytes "
                                       "(CRC32 %3)."),
            {number(o.bytes_changed), number(length),
             crc_hex(patchCrc32(o.output.data() + begins, o.output.size() - begins))}));
        // A result past the card's limit, possible when that check is let through, is not put to
        // the catalog; result_named stays false and there is no result line.
        if (length > 0 && length <= kPatchCardBytes) {
            r.result =
                catalog::identify(o.output.data() + begins, static_cast<std::int32_t>(length), ask);
            r.result_named = true;
            r.lines.push_back(resultLine(r.result));
        }
    }
    // The refusal is set even if there is output. That pair, with a check the user may override,
    // is what overridable() reports.
    if (!o.ok())
        r.refusal = patch_refusal_text(o, patch_name);
    return r;
}

PatchReport patch_files(const PatchFiles& files, const catalog::IdentifyOptions& options) {
    const std::string image_shown = files.image_shown.empty() ? files.image : files.image_shown;
    const std::string patch_shown = files.patch_shown.empty() ? files.patch : files.patch_shown;
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> patch;
    PatchReport r;
    // The patch is read only after the image was, so when both are unreadable the report names the
    // image.
    r.refusal = read_patch_input(files.image, image_shown, true, image);
    if (empty(r.refusal))
        r.refusal = read_patch_input(files.patch, patch_shown, false, patch);
    if (!empty(r.refusal))
        return r;
    // The shown name doubles as the patch_name whose CRC is checked. A caller that sets
    // patch_shown should therefore keep the real file name in it, or that check works on another
    // name.
    return patch_bytes(image, patch, image_shown, patch_shown, files.force, options);
}

} // namespace quelpa
