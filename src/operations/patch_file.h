#pragma once
// An image file patched with an IPS or BPS: both files read, the image named
// by the catalog first, the patch applied with its checks (romtools/patch.h),
// and the result named: its changed bytes and whether it is a known good
// dump. quelpa-cli patch, the Tools window's "Apply patch..." and a flash
// with a patch say the same lines. Plain C++17, no Qt.

#include "catalog/card_facts.h"
#include "romtools/patch.h"
#include "romtools/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quelpa {

struct PatchFiles {
    // The files, in the system's encoding for file names.
    std::string image;
    std::string patch;
    // How they are named in the lines (UTF-8); the paths when empty.
    std::string image_shown;
    std::string patch_shown;
    // Let the checks through that a user may override (patchOverridable).
    bool force = false;
};

struct PatchReport {
    // Both files were read and the image holds bytes; otherwise `refusal`
    // says why not and nothing else is filled.
    bool read = false;
    PatchOutcome outcome;
    // What the catalog says of the image (without its header) and, when
    // there is a result, of the result (without a header the patch kept).
    catalog::CardFacts source;
    bool result_named = false;
    catalog::CardFacts result;
    // What happened, in order: the image, the patch, the form it was
    // applied to, the checks, the result; checks let through are said as
    // warnings.
    std::vector<Text> lines;
    // Why the result is not written; empty when it may be.
    Text refusal{std::string()};

    bool ok() const { return read && outcome.ok(); }
    // Refused only by checks a user may override: the result is there.
    bool overridable() const {
        return read && !outcome.ok() && patchOverridable(outcome.refusal) &&
               !outcome.output.empty();
    }
    // The card image of the result: without a header the patch kept.
    std::vector<std::uint8_t> image() const;
};

// Reads both files and patches. `options` is how the catalog is asked (the
// user's DATs as they are now unless it names a store).
PatchReport patch_files(const PatchFiles& files, const catalog::IdentifyOptions& options = {});

// The same for files already read: `image` as the file holds it (its header
// in front), `patch_name` the patch's file name (a CRC-32 in it is checked).
PatchReport patch_bytes(const std::vector<std::uint8_t>& image,
                        const std::vector<std::uint8_t>& patch, const std::string& image_shown,
                        const std::string& patch_name, bool force,
                        const catalog::IdentifyOptions& options = {});

// The text of a refusal of `outcome` (which must not be ok()); `patch_shown`
// names the patch.
Text patch_refusal_text(const PatchOutcome& outcome, const std::string& patch_shown);

// Reads the whole file at `path` into `bytes`: an image (at most a card
// and a header, kPatchMaxImageFile) or a patch (kPatchMaxPatchFile). Empty
// when it was read, otherwise why not (`shown` names the file).
Text read_patch_input(const std::string& path, const std::string& shown, bool image,
                      std::vector<std::uint8_t>& bytes);

// A CRC-32 as the lines and --json write it: 8 lowercase hex digits.
std::string crc_hex(std::uint32_t crc);

} // namespace quelpa
