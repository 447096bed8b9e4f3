#pragma once
// What an image file on the host holds: its size, 512-byte header, byte form,
// checksums, the card its first 512 bytes name in the card table, whether the
// whole image is a known good dump (the card table, then the user's DATs),
// and its region checks. quelpa-cli identify prints it, the window prints it
// for a file it is given or that is dropped onto it. Plain C++17, no Qt.

#include "catalog/card_facts.h"
#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "romtools/multirom.h"
#include "romtools/transforms.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quelpa {

// The largest image worth reading: an 8 MiB multi-game image with a header.
constexpr std::int64_t kIdentifyMaxFile = 0x800000 + 512;

struct ImageIdentity {
    // Why the file could not be looked at; the rest is then not filled.
    enum class Failure { None, Unreadable, Empty, HeaderOnly };
    Failure failure = Failure::None;
    std::string error; // Unreadable: what went wrong ("is a directory")

    bool truncated = false; // larger than kIdentifyMaxFile: only its start was read
    std::int32_t file_bytes = 0;
    bool header = false;
    std::int32_t size = 0; // without the header
    RomForm form = RomForm::Unknown;
    std::uint32_t crc32 = 0;
    std::array<std::uint8_t, 20> sha1{};

    bool identified = false; // the first 512 bytes name a card of the table
    CardInfo card;

    // The list's check of the whole image (facts.list): the row whose size and
    // CRC-32 it has, whether its SHA-1 agrees and in which form it matched.
    int dump_row = -1;
    bool dump_sha1_matches = false;
    bool dump_reversed = false; // matched in the bit-reversed (TurboGrafx-16) form
    bool known_dump() const { return dump_row >= 0 && dump_sha1_matches; }

    bool dats_not_used = false; // the DATs file is damaged or not ours
    bool have_dats = false;     // usable, and holding at least one DAT
    std::optional<DatMatch> dat;
    std::string disagreement; // dat_list_disagreement

    // Region checks; a real card has one or two, so a handful are listed and
    // the rest only counted.
    static constexpr std::int32_t kListedRegionChecks = 8;
    std::int32_t region_offsets[kListedRegionChecks] = {};
    std::int32_t region_checks = 0;
    std::int32_t listed_region_checks() const {
        return region_checks < kListedRegionChecks ? region_checks : kListedRegionChecks;
    }

    // The answer of catalog::identify for the same bytes.
    catalog::CardFacts facts;
};

// Reads the file at `path` (at most kIdentifyMaxFile bytes, a regular file
// only) and says what it holds, with the user's DATs as they are now.
ImageIdentity identify_image(const std::string& path);

namespace catalog {
// What identify_image says of `size` (> 0) bytes of `image`, a header already
// taken off: all but the file's own facts (failure, truncated, file_bytes,
// header). `image` is not changed.
ImageIdentity examine(const std::uint8_t* image, std::int32_t size,
                      const IdentifyOptions& options = {});
} // namespace catalog

// Why the file cannot be a card image, in the words of the multi-game
// builder's skip reasons (skipReason): not read or empty, only a header, less
// than the 8 KiB bank of the reset vector, or no reset vector in either form;
// nothing when it can be one. `path` and `file_name` go into the answer.
std::optional<MultiRomSkip> not_an_image(const ImageIdentity& identity, const std::string& path,
                                         const std::string& file_name);
// The same for a file not yet read: reads it, without the checksums and the
// DATs of identify_image.
std::optional<MultiRomSkip> not_an_image(const std::string& path, const std::string& file_name);

} // namespace quelpa
