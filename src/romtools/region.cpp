#include "region.h"

#include "transforms.h"

#include <cstring>

namespace quelpa {

namespace {

constexpr std::uint8_t kPlainCheck[kRegionCheckLength - 1] = {0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0};
constexpr std::uint8_t kBranchAlways = 0x80; // BRA

// The check's first six bytes in the bit-reversed form.
struct ReversedCheck {
    std::uint8_t bytes[kRegionCheckLength - 1];
    constexpr ReversedCheck() : bytes{} {
        for (int i = 0; i < kRegionCheckLength - 1; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (kPlainCheck[i] & (1 << b))
                    r |= 1 << (7 - b);
            bytes[i] = static_cast<std::uint8_t>(r);
        }
    }
};
constexpr ReversedCheck kReversedCheck{};

// 0 when no check starts at `p`, 1 for the plain form, 2 for the reversed one.
// The operand byte is not compared: any branch distance counts.
int checkAt(const std::uint8_t* p) {
    if (std::memcmp(p, kPlainCheck, sizeof kPlainCheck) == 0)
        return 1;
    if (std::memcmp(p, kReversedCheck.bytes, sizeof kReversedCheck.bytes) == 0)
        return 2;
    return 0;
}

// Calls `found(offset, form)` for every whole check, in ascending order.
template <typename Found>
std::int32_t scan(const std::uint8_t* data, std::int32_t length, Found found) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i <= length - kRegionCheckLength; ++i) {
        // The first byte differs between the forms (AD / B5): a cheap filter.
        if (data[i] != kPlainCheck[0] && data[i] != kReversedCheck.bytes[0])
            continue;
        // No skipping past a find: a check may begin on the operand byte of
        // the one before, and a patch must leave no check behind.
        if (const int form = checkAt(data + i)) {
            found(i, form);
            ++count;
        }
    }
    return count;
}

} // namespace

std::int32_t findRegionChecks(const std::uint8_t* data, std::int32_t length, std::int32_t* offsets,
                              std::int32_t max) {
    std::int32_t stored = 0;
    return scan(data, length, [&](std::int32_t offset, int) {
        if (stored < max)
            offsets[stored++] = offset;
    });
}

std::int32_t patchRegionChecks(std::uint8_t* data, std::int32_t length) {
    return scan(data, length, [&](std::int32_t offset, int form) {
        std::uint8_t& branch = data[offset + kRegionBranchOffset];
        branch = form == 1 ? kBranchAlways : reverseBits(kBranchAlways);
    });
}

} // namespace quelpa
