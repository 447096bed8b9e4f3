#include "catalog/card_facts.h"

#include "catalog/image_identity.h"

namespace quelpa::catalog {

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
