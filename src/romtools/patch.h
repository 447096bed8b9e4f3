#pragma once
// A patch applied to an image file, checks first: which form of the image
// the patch was made for (with or without its 512-byte header, in the plain
// PC Engine or the bit-reversed TurboGrafx-16 form), the CRC-32 a patch's
// file name may carry, a BPS's three checksums, and whether the result still
// fits a card and changes anything. The formats themselves are in
// patch_formats.h; what the catalog says of the image and the result is the
// operations' (operations/patch_file.h). Plain C++17, no Qt.

#include "romtools/patch_formats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelpa {

// The largest card: a patched image must fit it (without a header).
constexpr std::int64_t kPatchCardBytes = 0x800000;
// An image file a patch is applied to: a card and a 512-byte header at most.
constexpr std::int64_t kPatchMaxImageFile = kPatchCardBytes + 512;
// A patch file: at most this many bytes are read.
constexpr std::int64_t kPatchMaxPatchFile = 2 * kPatchMaxOutput;

// The form of the image a patch was applied to.
struct PatchSourceForm {
    bool header = false;   // the file's 512-byte header was kept in front
    bool reversed = false; // turned into the other byte form first
};

// Why a patched image is not written. The first three refusals after None
// are the ones a user may override (patchOverridable); a damaged patch, one
// made for another image and one whose result is not what it promises never
// are.
enum class PatchRefusal {
    None,
    NameCrc,        // the CRC-32 in the patch's file name is no form's of the image
    PastCard,       // the result is larger than the largest card
    ChangesNothing, // IPS: the result is the image as it was
    NotAPatch,
    Damaged,
    PatchChecksum,
    SourceChecksum,
    TargetChecksum,
    TooLarge,
};

// True for the refusals a user may override (--force, or Yes in the window).
bool patchOverridable(PatchRefusal refusal);
// "none", "name-crc", "past-card", "changes-nothing", "not-a-patch",
// "damaged", "patch-checksum", "source-checksum", "target-checksum",
// "too-large": in --json output.
const char* patchRefusalName(PatchRefusal refusal);

// One check made, as --json lists it.
struct PatchCheck {
    enum class Kind {
        PatchChecksum,    // BPS: the patch's own CRC-32 (expected: given, got: its bytes')
        SourceChecksum,   // BPS: the source's CRC-32 (and size)
        TargetChecksum,   // BPS: the result's CRC-32
        NameCrc,          // the CRC-32 in the file name (got: the image's as used)
        FitsCard,         // expected: the most bytes, got: the result's
        ChangesSomething, // IPS: got: the bytes changed
    };
    Kind kind;
    bool passed = false;
    std::int64_t expected = 0;
    std::int64_t got = 0;
};

// "patch-checksum", "source-checksum", "target-checksum", "name-crc",
// "fits-card", "changes-something".
const char* patchCheckName(PatchCheck::Kind kind);

struct PatchOutcome {
    PatchFormat format = PatchFormat::Unknown;
    // The formats' own answer (records, truncation, a BPS's header and
    // checksums, what is damaged).
    PatchApplied applied;

    // The image file: its length, whether it has a 512-byte header (its
    // length modulo 4096 is 512), and the form the patch was applied to.
    std::int64_t file_bytes = 0;
    bool file_header = false;
    PatchSourceForm form;
    std::int64_t source_bytes = 0; // of the image in that form
    std::uint32_t source_crc = 0;  // of the image in that form
    // The CRC-32 the patch's file name gives, if any.
    std::optional<std::uint32_t> name_crc;

    std::vector<PatchCheck> checks;
    // The first check that failed and was not let through; None when the
    // result may be written.
    PatchRefusal refusal = PatchRefusal::None;
    // Checks that failed but were let through (force).
    std::vector<PatchRefusal> let_through;

    // The patched image as the patch makes it (a kept header in front, in the
    // form it was applied to). Also there when only an overridable check
    // refused it; empty when there is nothing to write.
    std::vector<std::uint8_t> output;
    std::int64_t bytes_changed = 0; // against the image in the form used
    bool ok() const { return refusal == PatchRefusal::None; }
    // The result's first byte past a kept header (where the card image
    // begins).
    std::size_t image_start() const { return form.header && output.size() >= 512 ? 512 : 0; }
};

// Applies `patch` to the `fileSize` bytes of an image file (its header, if
// any, still in front). `patchName` is the patch's file name (a path is
// fine), looked at for a CRC-32. With `force`, the overridable checks that
// fail are listed in let_through instead of refusing.
//
// The form: a BPS says which by its source's size and CRC-32: the image
// without its header, then with it, then each in the other byte form, the
// first that matches. An IPS says nothing: the image without its header,
// unless another form has the CRC-32 of the file name.
PatchOutcome patchImage(const std::uint8_t* file, std::size_t fileSize, const std::uint8_t* patch,
                        std::size_t patchSize, const std::string& patchName, bool force = false);

// The CRC-32 a patch's file name gives: 8 hex digits in brackets or
// parentheses, alone or after "CRC" ("Game (J) [CRC 1A2B3C4D].ips",
// "[1a2b3c4d]", "(CRC32: 1A2B3C4D)"); the first such. Only the name's last
// part (after the last / or \) is looked at.
std::optional<std::uint32_t> crcInPatchName(const std::string& name);

// Bytes that differ between `a` and `b`, each length past the shorter one
// counted as changed.
std::int64_t bytesChanged(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// A BPS made from two files as they are, and what it holds.
struct CreatedPatch {
    std::vector<std::uint8_t> bytes;
    std::uint32_t source_crc = 0;
    std::uint32_t target_crc = 0;
    std::uint32_t patch_crc = 0;
    std::int64_t bytes_changed = 0;
};
CreatedPatch createBpsPatch(const std::vector<std::uint8_t>& original,
                            const std::vector<std::uint8_t>& modified);

} // namespace quelpa
