/*
 * Chooses which form of an image a patch is for, applies the patch and records each check made.
 * patchImage takes the CRC-32 of the forms the image may have, picks one by the BPS header or by
 * the CRC-32 in the patch's name, and hands that form's bytes to applyBps or applyIps. A patch
 * that cannot be read, or whose checksums disagree, ends the work at once with no output. The
 * overridable checks come after the patch is applied, and `force` decides whether they refuse or
 * are merely listed. createBpsPatch goes the other way and makes a patch from two images.
 */
#include "romtools/patch.h"

#include "romtools/transforms.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quelpa {

namespace {

constexpr std::size_t kHeader = 512;

// The forms an image file is tried in, the one an IPS takes first.
std::vector<PatchSourceForm> formsToTry(bool fileHeader) {
    // The order is the preference: the search for a BPS's source stops at the first form that
    // matches, and index 0 stands when nothing chooses another.
    if (fileHeader)
        return {{false, false}, {true, false}, {false, true}, {true, true}};
    return {{false, false}, {false, true}};
}

// Makes a fresh copy, so that reversing does not touch the caller's bytes. A kept header is
// reversed along with the rest. With fileHeader set, `file` must hold at least 512 bytes, which
// patchImage's test of the length ensures.
std::vector<std::uint8_t> sourceBytes(const std::uint8_t* file, std::size_t size, bool fileHeader,
                                      PatchSourceForm form) {
    const std::size_t start = fileHeader && !form.header ? kHeader : 0;
    std::vector<std::uint8_t> bytes(file + start, file + size);
    if (form.reversed)
        reverseBits(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

bool isHex(char c) {
    // isxdigit is undefined for negative values, which a plain char above 0x7F may have; hence the
    // cast.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// At `text[at]`, after an opening bracket: [spaces] [CRC[32|-32]] [spaces,
// ':' or '='] 8 hex digits [spaces] `close`. The value, or nothing.
std::optional<std::uint32_t> crcAt(const std::string& text, std::size_t at, char close) {
    // strchr also finds the zero that ends `chars`, so without the test for '\0' a zero byte in
    // the name would be skipped as well.
    const auto skip = [&](const char* chars) {
        while (at < text.size() && text[at] != '\0' && std::strchr(chars, text[at]))
            ++at;
    };
    // `w` must be lower case. A failed match leaves `at` where it was for the next try. `at` stays
    // within text.size(), so the subtraction cannot wrap.
    const auto word = [&](const char* w) {
        const std::size_t n = std::strlen(w);
        if (text.size() - at < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[at + i])) != w[i])
                return false;
        at += n;
        return true;
    };
    skip(" ");
    // "CRC32" or "CRC-32", not the first digits of "CRC 32AB12CD".
    if (word("crc") && !word("-32") && text.compare(at, 2, "32") == 0 &&
        (at + 2 >= text.size() || !isHex(text[at + 2])))
        at += 2;
    // In "[CRC32: 1A2B3C4D]" the 32 is passed over and this skips the colon and the space. In
    // "[CRC32AB12CD]" the A after 32 is a hex digit, so 32 stays as the first two of the eight.
    skip(" :=");
    // The whole run is counted, so nine digits are refused, not cut to eight. Exactly eight also
    // keep stoul from throwing and the value within 32 bits.
    std::size_t digits = 0;
    while (at + digits < text.size() && isHex(text[at + digits]))
        ++digits;
    if (digits != 8)
        return std::nullopt;
    const std::uint32_t value =
        static_cast<std::uint32_t>(std::stoul(text.substr(at, 8), nullptr, 16));
    at += 8;
    skip(" ");
    if (at >= text.size() || text[at] != close)
        return std::nullopt;
    return value;
}

// Keeps the first refusal, so the order of the calls decides which one is reported.
void refuse(PatchOutcome& o, PatchRefusal refusal) {
    if (o.refusal == PatchRefusal::None)
        o.refusal = refusal;
}

} // namespace

// patchImage does not ask this: it puts the same three into `failed` itself, so a change here
// needs one there.
bool patchOverridable(PatchRefusal refusal) {
    return refusal == PatchRefusal::NameCrc || refusal == PatchRefusal::PastCard ||
           refusal == PatchRefusal::ChangesNothing;
}

const char* patchRefusalName(PatchRefusal refusal) {
    // Without a default label, a compiler can warn of an enumerator that has no string yet.
    switch (refusal) {
    case PatchRefusal::None:
        return "none";
    case PatchRefusal::NameCrc:
        return "name-crc";
    case PatchRefusal::PastCard:
        return "past-card";
    case PatchRefusal::ChangesNothing:
        return "changes-nothing";
    case PatchRefusal::NotAPatch:
        return "not-a-patch";
    case PatchRefusal::Damaged:
        return "damaged";
    case PatchRefusal::PatchChecksum:
        return "patch-checksum";
    case PatchRefusal::SourceChecksum:
        return "source-checksum";
    case PatchRefusal::TargetChecksum:
        return "target-checksum";
    case PatchRefusal::TooLarge:
        break;
    }
    return "too-large";
}

const char* patchCheckName(PatchCheck::Kind kind) {
    switch (kind) {
    case PatchCheck::Kind::PatchChecksum:
        return "patch-checksum";
    case PatchCheck::Kind::SourceChecksum:
        return "source-checksum";
    case PatchCheck::Kind::TargetChecksum:
        return "target-checksum";
    case PatchCheck::Kind::NameCrc:
        return "name-crc";
    case PatchCheck::Kind::FitsCard:
        return "fits-card";
    case PatchCheck::Kind::ChangesSomething:
        break;
    }
    return "changes-something";
}

std::optional<std::uint32_t> crcInPatchName(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A bracket that holds something else, such as "(J)", is passed over and the search goes on.
    // The closing bracket must be of the opening one's kind.
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base[i] != '[' && base[i] != '(')
            continue;
        if (const auto crc = crcAt(base, i + 1, base[i] == '[' ? ']' : ')'))
            return crc;
    }
    return std::nullopt;
}

// With 4 bytes against 6 and the first 3 equal, the result is 1 + 2 = 3.
std::int64_t bytesChanged(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::int64_t changed = 0;
    for (std::size_t i = 0; i < common; ++i)
        changed += a[i] != b[i] ? 1 : 0;
    return changed + static_cast<std::int64_t>(std::max(a.size(), b.size()) - common);
}

PatchOutcome patchImage(const std::uint8_t* file, std::size_t fileSize, const std::uint8_t* patch,
                        std::size_t patchSize, const std::string& patchName, bool force) {
    PatchOutcome o;
    o.format = patchFormat(patch, patchSize);
    o.applied.format = o.format;
    o.file_bytes = static_cast<std::int64_t>(fileSize);
    // 262656 bytes are 64 * 4096 + 512 and so count as having a header; 262144 do not.
    o.file_header = fileSize % 4096 == kHeader;
    o.name_crc = crcInPatchName(patchName);

    // Every form's CRC-32 and length: a BPS chooses by them, and the file
    // name's CRC-32 may be any form's.
    const std::vector<PatchSourceForm> forms = formsToTry(o.file_header);
    std::vector<std::uint32_t> crcs;
    std::vector<std::size_t> sizes;
    for (const PatchSourceForm& form : forms) {
        const std::vector<std::uint8_t> bytes = sourceBytes(file, fileSize, o.file_header, form);
        crcs.push_back(patchCrc32(bytes.data(), bytes.size()));
        sizes.push_back(bytes.size());
    }
    // Filled from the first form already, so that the early returns below still report a source.
    std::size_t chosen = 0;
    o.source_crc = crcs[0];
    o.source_bytes = static_cast<std::int64_t>(sizes[0]);

    switch (o.format) {
    case PatchFormat::Unknown:
        o.applied.defect = PatchDefect::NotAPatch;
        refuse(o, PatchRefusal::NotAPatch);
        return o;
    case PatchFormat::Ips:
        // A name whose CRC-32 fits no form is not refused here: the first form stays chosen, and
        // the check after applying reports it.
        if (o.name_crc) {
            const auto named = std::find(crcs.begin(), crcs.end(), *o.name_crc);
            if (named != crcs.end())
                chosen = static_cast<std::size_t>(named - crcs.begin());
        }
        break;
    case PatchFormat::Bps: {
        BpsHeader& header = o.applied.bps;
        const char* damage = nullptr;
        if (!readBpsHeader(patch, patchSize, header, damage)) {
            o.applied.defect = PatchDefect::Damaged;
            o.applied.damage = damage;
            refuse(o, PatchRefusal::Damaged);
            return o;
        }
        o.applied.bps_read = true;
        const bool whole = header.patch_crc == header.patch_crc_actual;
        o.checks.push_back(
            {PatchCheck::Kind::PatchChecksum, whole, header.patch_crc, header.patch_crc_actual});
        if (!whole) {
            o.applied.defect = PatchDefect::PatchChecksum;
            refuse(o, PatchRefusal::PatchChecksum);
            return o;
        }
        std::size_t i = 0;
        // The size is compared as well as the CRC-32, just as applyBps does, so the form found
        // here passes its source check.
        while (i < forms.size() && (sizes[i] != header.source_size || crcs[i] != header.source_crc))
            ++i;
        const bool found = i < forms.size();
        o.checks.push_back(
            {PatchCheck::Kind::SourceChecksum, found, header.source_crc, crcs[found ? i : 0]});
        if (!found) {
            o.applied.defect = PatchDefect::SourceChecksum;
            refuse(o, PatchRefusal::SourceChecksum);
            return o;
        }
        chosen = i;
        break;
    }
    }

    o.form = forms[chosen];
    o.source_crc = crcs[chosen];
    o.source_bytes = static_cast<std::int64_t>(sizes[chosen]);
    const std::vector<std::uint8_t> source = sourceBytes(file, fileSize, o.file_header, o.form);
    // Replaces all of o.applied, the header read above included; applyBps reads it again.
    o.applied = o.format == PatchFormat::Bps
                    ? applyBps(source.data(), source.size(), patch, patchSize)
                    : applyIps(source.data(), source.size(), patch, patchSize);
    // The target's CRC-32 is known only once the actions have run to their end, so a patch that
    // fails earlier lists no such check.
    if (o.format == PatchFormat::Bps && o.applied.bps_read &&
        (o.applied.ok() || o.applied.defect == PatchDefect::TargetChecksum))
        o.checks.push_back({PatchCheck::Kind::TargetChecksum, o.applied.ok(),
                            o.applied.bps.target_crc, o.applied.target_crc});
    switch (o.applied.defect) {
    case PatchDefect::None:
        break;
    case PatchDefect::TargetChecksum:
        refuse(o, PatchRefusal::TargetChecksum);
        return o;
    case PatchDefect::TooLarge:
        refuse(o, PatchRefusal::TooLarge);
        return o;
    default:
        refuse(o, PatchRefusal::Damaged);
        return o;
    }
    // Moved, so that a large image is not held twice; the clear leaves the moved-from vector
    // surely empty.
    o.output = std::move(o.applied.output);
    o.applied.output.clear();
    o.bytes_changed = bytesChanged(source, o.output);

    // The checks a user may override, in the order they are said.
    std::vector<PatchRefusal> failed;
    if (o.name_crc) {
        // Any form will do, not just the one used: a BPS may be for the reversed form while its
        // name gives the plain form's CRC-32.
        const bool any = std::find(crcs.begin(), crcs.end(), *o.name_crc) != crcs.end();
        o.checks.push_back({PatchCheck::Kind::NameCrc, any, *o.name_crc, o.source_crc});
        if (!any)
            failed.push_back(PatchRefusal::NameCrc);
    }
    // A kept header does not count against the card: the limit is 8388608 bytes without one and
    // 8389120 with one.
    const std::int64_t most =
        kPatchCardBytes + static_cast<std::int64_t>(o.form.header ? kHeader : 0);
    const auto length = static_cast<std::int64_t>(o.output.size());
    o.checks.push_back({PatchCheck::Kind::FitsCard, length <= most, most, length});
    if (length > most)
        failed.push_back(PatchRefusal::PastCard);
    // An IPS has no checksum of its source, so one already applied can show itself by changing
    // nothing.
    if (o.format == PatchFormat::Ips) {
        o.checks.push_back(
            {PatchCheck::Kind::ChangesSomething, o.bytes_changed > 0, 1, o.bytes_changed});
        if (o.bytes_changed == 0)
            failed.push_back(PatchRefusal::ChangesNothing);
    }
    // Without force the first entry becomes the refusal and the others show only in `checks`. The
    // output stays filled either way.
    for (const PatchRefusal refusal : failed) {
        if (force)
            o.let_through.push_back(refusal);
        else
            refuse(o, refusal);
    }
    return o;
}

CreatedPatch createBpsPatch(const std::vector<std::uint8_t>& original,
                            const std::vector<std::uint8_t>& modified) {
    CreatedPatch p;
    p.bytes = createBps(original.data(), original.size(), modified.data(), modified.size());
    p.source_crc = patchCrc32(original.data(), original.size());
    p.target_crc = patchCrc32(modified.data(), modified.size());
    // The last 4 bytes are this very CRC-32, taken over all that precede them. createBps writes at
    // least its magic and trailer, so the subtraction cannot wrap.
    p.patch_crc = patchCrc32(p.bytes.data(), p.bytes.size() - 4);
    p.bytes_changed = bytesChanged(original, modified);
    return p;
}

} // namespace quelpa
