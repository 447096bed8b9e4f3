#pragma once
// One answer to "what is this image?": the card it is, how far it is vouched
// for and by whom, and the file name to keep it under, put together from the
// built-in card list, the user's DATs and (when asked) the learned cards.
// Plain C++17, no Qt.

#include "catalog/card_database.h"
#include "catalog/user_dats.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quelpa {

struct DatStore;

namespace catalog {

struct IdentifyOptions {
    // The user's DATs are asked; `dats` is the store to ask, or null for the
    // user's DATs file as it is now.
    bool use_dats = true;
    const DatStore* dats = nullptr;
    // A card whose first 512 bytes the list does not name is looked up in
    // the learned cards by the CRC-32 of its first 8 KiB. Off unless asked:
    // a learned row speaks for the first 8 KiB only.
    bool use_learned = false;
};

// The whole image checked against the built-in list's known good dumps. The
// list holds images in the PC Engine form: the image is looked up first in
// the form its reset vector shows (bit-reversed when that is the
// TurboGrafx-16 form), then in the other, since a card's reset vector can
// read as valid either way.
struct ListCheck {
    std::uint32_t crc32 = 0;             // of the image as given
    std::array<std::uint8_t, 20> sha1{}; // in the PC Engine form; only to confirm a row
    bool sha1_known = false;
    int row = -1;              // the list row with this size and CRC-32, or -1
    bool sha1_matches = false; // that row's SHA-1 is the image's too
    bool reversed = false;     // matched in the bit-reversed (TurboGrafx-16) form
    bool known_good() const { return row >= 0 && sha1_matches; }
};

// How far the image is vouched for, the strongest first.
enum class Verdict {
    ListGood,        // a known good dump of the built-in list (CRC-32 and SHA-1)
    DatGood,         // a DAT entry names it with every checksum and calls it good
    DatBadDump,      // a DAT entry names it (size and CRC-32) but does not vouch for it
    ListSha1Differs, // the list has its size and CRC-32, but another SHA-1
    Learned,         // its first 8 KiB were learned from a card read whole before
    Named,           // its first 512 bytes name a card of the list; the whole is not known
    Unknown,         // nothing knows it
};

// Who stands behind the verdict.
enum class Voucher { None, List, Dat, Learned };

struct CardFacts {
    std::string title; // the list's title (or the DAT's game); empty when unknown
    CardRegion region = CardRegion::Japan;
    bool region_known = false; // `region` comes from a list row
    int row = -1;              // the list row the title comes from, -1 when none

    std::int32_t size = 0;      // bytes of the image, without a header
    std::int32_t card_size = 0; // the size the list gives the card; 0 when unknown
    std::uint32_t crc32 = 0;    // of the image as given

    Verdict verdict = Verdict::Unknown;
    Voucher vouched_by = Voucher::None;
    std::string dat_name;    // Voucher::Dat, or a DatBadDump: the DAT's name
    std::string dat_version; // and its version

    // The details behind the verdict, as reports show them: the list's
    // whole-image check and the DAT entry that names the image, if any.
    ListCheck list;
    std::optional<DatMatch> dat;

    // The name the image would be saved under: the DAT's (when its checksums
    // agree), else the list row's, else "Unknown card ..." (as a dump names it).
    std::string file_name;
};

// "list-good", "dat-good", "dat-bad-dump", "list-sha1-differs", "learned",
// "named", "unknown".
const char* verdict_name(Verdict verdict);
// "list", "dat", "learned", "none".
const char* voucher_name(Voucher voucher);

// The list's check of `size` (> 0) bytes of `image`. `image` is not changed.
ListCheck check_list(const std::uint8_t* image, std::int32_t size);

// What the `size` bytes of `image` (without a header) are. `image` is not
// changed. `size` must be more than 0.
CardFacts identify(const std::uint8_t* image, std::int32_t size,
                   const IdentifyOptions& options = {});

} // namespace catalog
} // namespace quelpa
