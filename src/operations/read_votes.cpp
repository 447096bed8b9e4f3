/*
 * Settles bytes that were read several times, first across the repeated reads of a block and then
 * across the copies of a small card within its window. BlockReads gathers reads through add();
 * settled() tells the caller when to stop reading, and decide() writes values and states, both
 * relying on tally(). settle_window takes such values and states for a whole window, tries the
 * layouts from the smallest up and votes among the copies. state_ranges turns the resulting states
 * into block ranges. The two votes use different thresholds.
 */
#include "operations/read_votes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quelpa {

// `data` must hold length_ bytes. reads_ and shapes_ grow together, because tally() uses one index
// for a read and its shape.
void BlockReads::add(const std::uint8_t* data, ReadShape shape) {
    reads_.emplace_back(data, data + length_);
    shapes_.push_back(shape);
}

BlockReads::Tally BlockReads::tally(std::size_t i) const {
    Tally t;
    t.total = count();
    std::array<int, 256> seen{};
    for (const auto& read : reads_) {
        const std::uint8_t v = read[i];
        // The earliest read's value wins a tie: only a larger count replaces it.
        if (++seen[v] > t.winner) {
            t.winner = seen[v];
            t.value = v;
        }
    }
    // Unanimous, so no shape can be to blame and one_shape stays false. No reads at all (0 of 0)
    // also end here.
    if (t.winner == t.total)
        return t;
    // The shapes of the reads of known shapes that gave the value.
    const ReadShape* shape = nullptr;
    for (std::size_t k = 0; k < reads_.size(); ++k) {
        // Reads of unknown shape count as votes but say nothing for or against a shape.
        if (!shapes_[k].known || reads_[k][i] != t.value)
            continue;
        if (shape && !(*shape == shapes_[k]))
            return t; // several shapes agree on it
        shape = &shapes_[k];
    }
    if (!shape)
        return t;
    bool other_known = false;
    for (std::size_t k = 0; k < reads_.size(); ++k)
        if (shapes_[k].known && reads_[k][i] != t.value) {
            // This shape gave both values, so the difference does not follow from the way of
            // reading.
            if (shapes_[k] == *shape)
                return t; // reads of that shape disagree among themselves
            other_known = true;
        }
    // True only if a read of another known shape disagreed; if the dissenters are all of unknown
    // shape, the plain majority decides.
    t.one_shape = other_known;
    return t;
}

namespace {

bool taken(int winner, int total) {
    // Against one dissenter 4 reads suffice (4 >= 4 * 1); against two it takes 8, so 8 of 10 is
    // taken and 7 of 9 is not.
    return winner >= kMinAgreeingReads && winner >= kAgreeingShare * (total - winner);
}

} // namespace

bool BlockReads::settled() const {
    if (reads_.size() < 2)
        return false;
    const int left = kMaxBlockReads - count();
    for (std::size_t i = 0; i < length_; ++i) {
        const std::uint8_t first = reads_[0][i];
        // Spares the full tally for bytes on which all reads agree, normally the bulk of a block.
        if (std::all_of(reads_.begin() + 1, reads_.end(),
                        [&](const auto& read) { return read[i] == first; }))
            continue;
        const Tally t = tally(i);
        if (taken(t.winner, t.total) && !t.one_shape)
            continue;
        // The best it can still do: every read left gives the leading value
        // (and, being of another shape, at another place).
        if (left > 0 && taken(t.winner + left, t.total + left))
            return false;
    }
    return true;
}

void BlockReads::decide(std::uint8_t* dst, ByteState* states) const {
    for (std::size_t i = 0; i < length_; ++i) {
        const Tally t = tally(i);
        dst[i] = t.value;
        // The same test as in settled(), so a byte it accepted as taken comes out Stable or
        // Recovered here.
        states[i] = t.winner == t.total                        ? ByteState::Stable
                    : taken(t.winner, t.total) && !t.one_shape ? ByteState::Recovered
                                                               : ByteState::Unresolved;
    }
}

namespace {

constexpr std::int32_t kWindow = kUnknownCardSize;

// Where the copies of each card byte lie in the window, for one layout.
struct Layout {
    SizeRule rule;
    std::int32_t size;
    // Calls f(window address) for every copy of card byte c.
    template <typename F> void copies(std::int32_t c, F f) const {
        switch (rule) {
        case SizeRule::Mirror:
            for (std::int32_t a = c; a < kWindow; a += size)
                f(a);
            return;
        case SizeRule::Split384:
            // The first 256 KiB twice, then the last 128 KiB four times.
            if (c < 0x40000) {
                f(c);
                f(c + 0x40000);
            } else {
                // Card byte 0x40010 lies at 0x80010, 0xA0010, 0xC0010 and 0xE0010.
                for (std::int32_t a = 0x80000 + (c - 0x40000); a < kWindow; a += 0x20000)
                    f(a);
            }
            return;
        case SizeRule::Repeat768:
            f(c);
            // Only the last 256 KiB appear twice: card byte 0x80010 is also at 0xC0010, while the
            // first 512 KiB have a single copy.
            if (c >= 0x80000)
                f(c + 0x40000);
            return;
        default:
            f(c);
            return;
        }
    }
};

// Ordered by size, because a card that repeats every 32 KiB fits the larger mirrors as well and
// the first fit is taken. The last entry has one copy of each byte, so nothing can disagree and
// the search ends there at the latest.
const std::array<Layout, 8> kLayouts = {{{SizeRule::Mirror, 0x8000},
                                         {SizeRule::Mirror, 0x10000},
                                         {SizeRule::Mirror, 0x20000},
                                         {SizeRule::Mirror, 0x40000},
                                         {SizeRule::Split384, kSplitCardSize},
                                         {SizeRule::Mirror, 0x80000},
                                         {SizeRule::Repeat768, 0xC0000},
                                         {SizeRule::NoRepeat, kWindow}}};

// Settles the card bytes of `layout` into `out`; false when more than
// kMirrorSlack card bytes have copies that disagree.
bool try_layout(const Layout& layout, const std::uint8_t* window, const ByteState* states,
                WindowImage& out) {
    out.rule = layout.rule;
    out.size = layout.size;
    out.image.assign(static_cast<std::size_t>(layout.size), 0);
    out.states.assign(static_cast<std::size_t>(layout.size), ByteState::Stable);
    out.settled_by_copies = 0;
    int disagreeing = 0;
    std::array<int, 256> seen{};
    std::vector<std::uint8_t> values;
    for (std::int32_t c = 0; c < layout.size; ++c) {
        values.clear();
        bool all_stable = true, any_unresolved = false;
        std::int32_t first_copy = -1;
        layout.copies(c, [&](std::int32_t a) {
            if (first_copy < 0)
                first_copy = a;
            const ByteState s = states ? states[a] : ByteState::Stable;
            all_stable = all_stable && s == ByteState::Stable;
            // An unresolved copy has no vote and cannot make a layout fail.
            if (s == ByteState::Unresolved)
                any_unresolved = true;
            else
                values.push_back(window[a]);
        });
        const auto i = static_cast<std::size_t>(c);
        // All copies are unresolved: the first one's value is kept as a placeholder, and the byte
        // does not count against kMirrorSlack.
        if (values.empty()) {
            out.image[i] = window[first_copy];
            out.states[i] = ByteState::Unresolved;
            ++out.settled_by_copies;
            continue;
        }
        const bool agree = std::all_of(values.begin(), values.end(),
                                       [&](std::uint8_t v) { return v == values[0]; });
        if (agree) {
            out.image[i] = values[0];
            if (!all_stable)
                out.states[i] = ByteState::Recovered;
            if (any_unresolved)
                ++out.settled_by_copies;
            continue;
        }
        // The 17th disputed byte rejects the layout. `out` is then half filled, which is harmless
        // as the next call resets each of its fields.
        if (++disagreeing > kMirrorSlack)
            return false;
        int winner = 0;
        std::uint8_t value = values[0];
        for (std::uint8_t v : values)
            if (++seen[v] > winner) {
                winner = seen[v];
                value = v;
            }
        // Clears just the counters that were used, leaving `seen` at zero for the next disputed
        // byte.
        for (std::uint8_t v : values)
            seen[v] = 0;
        const int others = static_cast<int>(values.size()) - winner;
        out.image[i] = value;
        // Three copies against one are enough (3 >= 3 * 1); two against one are not.
        out.states[i] =
            winner >= 2 && winner >= 3 * others ? ByteState::Recovered : ByteState::Unresolved;
        ++out.settled_by_copies;
    }
    return true;
}

} // namespace

WindowImage settle_window(const std::uint8_t* window, const ByteState* states, bool full_window) {
    WindowImage out;
    if (full_window) {
        try_layout({SizeRule::NoRepeat, kWindow}, window, states, out);
        // Set after the call, since try_layout writes its own rule, NoRepeat, into `out`.
        out.rule = SizeRule::FullWindow;
        return out;
    }
    for (const Layout& layout : kLayouts)
        if (try_layout(layout, window, states, out))
            break;
    return out;
}

bool window_copies_agree(const std::uint8_t* window) {
    SizeRule rule = SizeRule::NoRepeat;
    const std::int32_t size = size_by_mirrors(window, rule);
    // The 768 KiB layout is left out because most of it has no second copy to compare with.
    return (rule == SizeRule::Mirror && size <= 0x80000) || rule == SizeRule::Split384;
}

std::vector<std::pair<std::int32_t, std::int32_t>>
state_ranges(const std::vector<ByteState>& states, std::int32_t block, ByteState state) {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    const auto size = static_cast<std::int32_t>(states.size());
    // `block` must be positive, or the loop does not advance. The last block may be shorter.
    for (std::int32_t at = 0; at < size; at += block) {
        const std::int32_t end = std::min(size, at + block);
        const auto from = states.begin() + at, to = states.begin() + end;
        // An unresolved byte claims its whole block, so the ranges for Recovered and Unresolved do
        // not overlap.
        const bool unresolved = std::find(from, to, ByteState::Unresolved) != to;
        const bool hit = state == ByteState::Unresolved
                             ? unresolved
                             : !unresolved && std::find(from, to, state) != to;
        if (!hit)
            continue;
        // Ranges are inclusive: with 0x1000-byte blocks, a range ending at 0xFFF is extended by a
        // block starting at 0x1000.
        if (!ranges.empty() && ranges.back().second + 1 == at)
            ranges.back().second = end - 1;
        else
            ranges.emplace_back(at, end - 1);
    }
    return ranges;
}

} // namespace quelpa
