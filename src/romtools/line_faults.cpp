#include "romtools/line_faults.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace quelpa {

namespace {

// The HuCard's edge as the PC Engine reads it, pin 1 (card detect) to pin
// 38 (+5 V); see docs/dumping.md for the sources. The reader reads a
// TurboGrafx-16 card through the same pins, its bytes in that card's
// bit-reversed form, so image bit n is Dn for both.
constexpr std::array<EdgeLine, kDataLines> kDataPins = {{
    {"D0", 15},
    {"D1", 16},
    {"D2", 17},
    {"D3", 19}, // pin 18 is ground
    {"D4", 20},
    {"D5", 21},
    {"D6", 22},
    {"D7", 23},
}};

constexpr std::array<EdgeLine, kAddressLines> kAddressPins = {{
    {"A0", 14},  {"A1", 13}, {"A2", 12}, {"A3", 11},  {"A4", 10},  {"A5", 9},  {"A6", 8},
    {"A7", 7},   {"A8", 29}, {"A9", 28}, {"A10", 25}, {"A11", 27}, {"A12", 6}, {"A13", 30},
    {"A14", 31}, {"A15", 5}, {"A16", 4}, {"A17", 32}, {"A18", 33}, {"A19", 3},
}};

int distinct_values(const std::array<std::int64_t, 256>& seen) {
    return static_cast<int>(
        std::count_if(seen.begin(), seen.end(), [](std::int64_t n) { return n > 0; }));
}

void add_range(std::vector<std::pair<std::int32_t, std::int32_t>>& ranges, std::int32_t first,
               std::int32_t last) {
    if (!ranges.empty() && ranges.back().second + 1 == first)
        ranges.back().second = last;
    else
        ranges.emplace_back(first, last);
}

// Calls f(clear, set, count) for the runs of byte pairs of `parts` that
// differ only in address line `n`, both in one space: `count` bytes where An
// is clear from image offset `clear`, their partners from `set`. Stops when
// f returns false; returns whether it went through.
template <typename F> bool each_pair_run(const std::vector<ImagePart>& parts, int n, F f) {
    const std::int64_t half = std::int64_t(1) << n;
    for (const ImagePart& clear : parts) {
        const std::int64_t from = clear.card_address, to = from + clear.length;
        for (std::int64_t base = from / (2 * half) * (2 * half); base < to; base += 2 * half) {
            // The addresses of this pair block with An clear ...
            const std::int64_t lo = std::max(base, from);
            const std::int64_t hi = std::min(base + half, to);
            if (lo >= hi)
                continue;
            // ... and their partners with An set, in whichever part of the
            // space holds them.
            for (const ImagePart& set : parts) {
                if (set.space != clear.space)
                    continue;
                const std::int64_t s = std::max<std::int64_t>(lo + half, set.card_address);
                const std::int64_t e =
                    std::min<std::int64_t>(hi + half, set.card_address + set.length);
                if (s < e &&
                    !f(clear.image_offset + (s - half - from),
                       set.image_offset + (s - set.card_address), static_cast<std::size_t>(e - s)))
                    return false;
            }
        }
    }
    return true;
}

bool line_has_pairs(const std::vector<ImagePart>& parts, int n) {
    return !each_pair_run(parts, n, [](std::int64_t, std::int64_t, std::size_t) { return false; });
}

// Whether every byte pair of `parts` that differs only in address line `n`
// is alike (there being one at least); `pairs` (out) counts them and `seen`
// tallies their values when they are.
bool line_repeats(const std::uint8_t* image, const std::vector<ImagePart>& parts, int n,
                  std::int64_t& pairs, std::array<std::int64_t, 256>& seen) {
    pairs = 0;
    seen.fill(0);
    const bool alike =
        each_pair_run(parts, n, [&](std::int64_t clear, std::int64_t set, std::size_t count) {
            pairs += static_cast<std::int64_t>(count);
            return std::memcmp(image + clear, image + set, count) == 0;
        });
    if (!alike || pairs == 0)
        return false;
    each_pair_run(parts, n, [&](std::int64_t clear, std::int64_t, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            ++seen[image[clear + static_cast<std::int64_t>(i)]];
        return true;
    });
    return true;
}

} // namespace

const EdgeLine& data_line(int n) {
    return kDataPins[static_cast<std::size_t>(n)];
}

const EdgeLine& address_line(int n) {
    return kAddressPins[static_cast<std::size_t>(n)];
}

const char* line_fault_kind_name(LineFaultKind kind) {
    switch (kind) {
    case LineFaultKind::DeadDataLine:
        return "dead-data-line";
    case LineFaultKind::StuckAddressLine:
        return "stuck-address-line";
    case LineFaultKind::FloatingBus:
        return "floating-bus";
    }
    return "";
}

std::vector<LineFault> find_line_faults(const std::uint8_t* image, std::int32_t size,
                                        const std::vector<ImagePart>& given) {
    std::vector<LineFault> faults;
    if (size <= 0)
        return faults;
    const std::vector<ImagePart> parts =
        given.empty() ? std::vector<ImagePart>{ImagePart{0, 0, size}} : given;

    // Dead data lines: a bit that never changes across the whole image.
    std::array<std::int64_t, 256> seen{};
    std::uint8_t any = 0, all = 0xFF;
    for (std::int32_t i = 0; i < size; ++i) {
        ++seen[image[i]];
        any = static_cast<std::uint8_t>(any | image[i]);
        all = static_cast<std::uint8_t>(all & image[i]);
    }
    const int image_distinct = distinct_values(seen);
    std::uint8_t dead_low = 0, dead_high = 0; // bits of dead lines at 0 and at 1
    if (image_distinct >= kMinDistinctData)
        for (int n = 0; n < kDataLines; ++n) {
            const auto bit = static_cast<std::uint8_t>(1u << n);
            if ((any & bit) && !(all & bit))
                continue;
            LineFault f;
            f.kind = LineFaultKind::DeadDataLine;
            f.line = n;
            f.level = (all & bit) ? 1 : 0;
            f.compared = size;
            f.distinct = image_distinct;
            faults.push_back(f);
            (f.level ? dead_high : dead_low) |= bit;
        }

    // Stuck address lines: within each space, every byte where An is set is
    // its partner's where An is clear.
    std::array<std::int64_t, kAddressLines> pairs{};
    std::array<std::array<std::int64_t, 256>, kAddressLines> pair_values{};
    std::array<bool, kAddressLines> repeats{};
    int top = -1; // the highest line with pairs in the image
    for (int n = 0; n < kAddressLines; ++n) {
        repeats[n] = line_repeats(image, parts, n, pairs[n], pair_values[n]);
        if (line_has_pairs(parts, n))
            top = n;
    }
    // An image of one part that is its first 2^n bytes over and over (all
    // lines from An to the top repeat) is what a smaller card looks like in
    // a larger window, or an image flashed doubled: a stuck top line cannot
    // be told from it, and the mirror rule has its own word for it.
    int mirror_from = top + 1;
    if (parts.size() == 1)
        while (mirror_from > 0 && repeats[mirror_from - 1])
            --mirror_from;
    for (int n = 0; n < mirror_from; ++n) {
        if (!repeats[n])
            continue;
        const int distinct = distinct_values(pair_values[n]);
        if (distinct < kMinDistinctPairs)
            continue;
        LineFault f;
        f.kind = LineFaultKind::StuckAddressLine;
        f.line = n;
        f.compared = pairs[n];
        f.distinct = distinct;
        faults.push_back(f);
    }

    // A floating bus: an image of one value throughout, or whole banks of
    // one value that is no fill (also not through a dead data line: 0xFF
    // read with D3 dead low is 0xF7), or that echo their address bytes.
    if (image_distinct == 1) {
        LineFault f;
        f.kind = LineFaultKind::FloatingBus;
        f.value = image[0];
        f.compared = size;
        f.distinct = 1;
        f.ranges = {{0, size - 1}};
        faults.push_back(f);
        return faults;
    }
    auto fill = [&](std::uint8_t v) {
        return (v | dead_low) == 0xFF || (v & ~dead_high & 0xFF) == 0x00;
    };
    std::map<int, LineFault> floating; // by the value read, -1 for an address echo
    for (const ImagePart& part : parts)
        for (std::int32_t at = 0; at + kLineBank <= part.length; at += kLineBank) {
            const std::uint8_t* bank = image + part.image_offset + at;
            const std::int32_t card = part.card_address + at;
            const bool uniform =
                std::all_of(bank, bank + kLineBank, [&](std::uint8_t b) { return b == bank[0]; });
            bool low_echo = true, high_echo = true;
            for (std::int32_t i = 0; i < kLineBank && (low_echo || high_echo); ++i) {
                low_echo = low_echo && bank[i] == static_cast<std::uint8_t>(card + i);
                high_echo = high_echo && bank[i] == static_cast<std::uint8_t>((card + i) >> 8);
            }
            int value = 0;
            if (uniform && !fill(bank[0]))
                value = bank[0];
            else if (low_echo || high_echo)
                value = -1;
            else
                continue;
            LineFault& f = floating[value];
            f.kind = LineFaultKind::FloatingBus;
            f.value = value;
            f.compared += kLineBank;
            f.distinct = uniform ? 1 : low_echo ? 256 : kLineBank / 256;
            add_range(f.ranges, part.image_offset + at, part.image_offset + at + kLineBank - 1);
        }
    for (auto& [value, f] : floating)
        if (f.compared >= std::int64_t(kMinFloatingBanks) * kLineBank)
            faults.push_back(f);
    return faults;
}

} // namespace quelpa
