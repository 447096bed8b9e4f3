/*
 * Looks a whole card image up in the built-in list and turns verdicts and vouchers into fixed
 * words. check_list finds a row by size and CRC-32, trying both bit orders, and works out a SHA-1
 * only once a row is found. identify leaves the work to examine and hands back only the facts of
 * its result.
 */
#include "catalog/card_facts.h"

#include "catalog/identify.h"
#include "catalog/image_identity.h"
#include "romtools/transforms.h"

#include <algorithm>
#include <vector>

namespace quelpa::catalog {

namespace {

// CRC-32 of the bit-reversed bytes, without changing them.
std::uint32_t reversed_crc32(const std::uint8_t* data, std::size_t size) {
    // The bytes are reversed in 16 KiB pieces, so the caller's image stays as it is and no full
    // copy is needed. The running CRC is carried from piece to piece: 40 KiB goes through as 16,
    // 16 and 8.
    std::array<std::uint8_t, 0x4000> piece;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < size; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), size - at);
        for (std::size_t i = 0; i < n; ++i)
            piece[i] = reverseBits(data[at + i]);
        crc = crc32_update(crc, piece.data(), n);
    }
    return crc;
}

} // namespace

ListCheck check_list(const std::uint8_t* image, std::int32_t size) {
    ListCheck check;
    const auto n = static_cast<std::size_t>(size);
    check.crc32 = crc32(n, image);
    const bool tgx_first = detectRomForm(image, size) == RomForm::Tgx;
    for (int pass = 0; pass < 2 && check.row < 0; ++pass) {
        // For a Tgx image pass 0 gives true (reversed) and pass 1 gives false (as given); for
        // other forms the order is the opposite.
        const bool reversed = tgx_first != (pass == 1);
        check.row =
            find_card_by_image(size, reversed ? reversed_crc32(image, n) : check.crc32);
        check.reversed = check.row >= 0 && reversed;
    }
    // The SHA-1 confirms a match; without one there is nothing to confirm.
    if (check.row < 0)
        return check;
    if (check.reversed) {
        // reverseBits works in place, so it gets a copy; card_sha1 is compared in the list's form.
        std::vector<std::uint8_t> pce(image, image + n);
        reverseBits(pce.data(), size);
        check.sha1 = sha1(pce.data(), n);
    } else {
        check.sha1 = sha1(image, n);
    }
    check.sha1_known = true;
    check.sha1_matches = check.sha1 == card_sha1(check.row);
    return check;
}

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
    case Verdict::ListGood:
        return "list-good";
    case Verdict::DatGood:
        return "dat-good";
    case Verdict::DatBadDump:
        return "dat-bad-dump";
    case Verdict::ListSha1Differs:
        return "list-sha1-differs";
    case Verdict::Learned:
        return "learned";
    case Verdict::Named:
        return "named";
    case Verdict::Unknown:
        break;
    }
    return "unknown";
}

const char* voucher_name(Voucher voucher) {
    switch (voucher) {
    case Voucher::List:
        return "list";
    case Voucher::Dat:
        return "dat";
    case Voucher::Learned:
        return "learned";
    case Voucher::None:
        break;
    }
    return "none";
}

CardFacts identify(const std::uint8_t* image, std::int32_t size, const IdentifyOptions& options) {
    return examine(image, size, options).facts;
}

} // namespace quelpa::catalog
