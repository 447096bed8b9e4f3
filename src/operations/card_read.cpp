#include "card_read.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "device/card_database.h"
#include "device/commands.h"
#include "device/protocol.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

constexpr std::size_t kHeaderRead = 1024;
constexpr std::uint32_t kUpperHalf = 0x80000;
constexpr std::int32_t kBankSize = 0x80000;
constexpr std::int32_t kSplitLow = 0x40000; // the split card's first part
// Where the banked card's image is assembled, clear of the 1 MiB read first.
constexpr std::size_t kScratch = 0x400000;

// The 2.5 MiB card carries this text at the end of its first 512 KiB; dumpers
// have long recognised the card by it.
constexpr char kBankedMark[] = "NEC HE";
constexpr std::uint32_t kBankedMarkAddress = 0x7FFF9;

// Reads of the card that stop at the first failure: a short or failed read,
// or a bank select that did not reach the device, means the device went away
// or misbehaved, and nothing after it can be trusted. A stop request, when
// asked for, also ends the reading.
class CardReader {
  public:
    CardReader(Reporter& r, bool stoppable) : r_(r), stoppable_(stoppable) {}
    bool read(std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
        if (go_on() && read_dump(dst, length, offset) != length)
            ok_ = false;
        return go_on();
    }
    bool select_bank(int k) {
        if (go_on() &&
            !bus_write(kBankSelectAddress + static_cast<std::uint32_t>(k), 0).complete(kBlockSize))
            ok_ = false;
        return go_on();
    }
    bool go_on() {
        if (ok_ && stoppable_ && !stopped_ && r_.cancelled())
            stopped_ = true;
        return ok_ && !stopped_;
    }
    bool ok() const { return ok_; }
    bool stopped() const { return stopped_; }

  private:
    Reporter& r_;
    bool stoppable_;
    bool ok_ = true;
    bool stopped_ = false;
};

// The plain and the bit-reversed CRC-32 of the same bytes, advanced together.
struct DualCrc {
    std::uint32_t plain = 0;
    std::uint32_t reversed = 0;
    void update(const std::uint8_t* data, std::size_t size) {
        plain = crc32_update(plain, data, size);
        std::array<std::uint8_t, 0x4000> piece;
        for (std::size_t at = 0; at < size; at += piece.size()) {
            const std::size_t n = std::min(piece.size(), size - at);
            for (std::size_t i = 0; i < n; ++i)
                piece[i] = reverseBits(data[at + i]);
            reversed = crc32_update(reversed, piece.data(), n);
        }
    }
    ImageMatch lookup(std::int32_t size) const {
        ImageMatch m;
        m.row = find_card_by_image(size, plain);
        if (m.row < 0) {
            m.row = find_card_by_image(size, reversed);
            m.reversed = m.row >= 0;
        }
        return m;
    }
};

// The sizes of the card list, smallest first.
const std::vector<std::int32_t>& list_sizes() {
    static const std::vector<std::int32_t> sizes = [] {
        std::vector<std::int32_t> s;
        for (int r = 0; r < kCardCount; ++r)
            s.push_back(card_record(r).size);
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    }();
    return sizes;
}

bool listed_size(std::int32_t size) {
    const auto& s = list_sizes();
    return std::binary_search(s.begin(), s.end(), size);
}

bool announces_banked_card(const std::uint8_t* rom) {
    const std::size_t n = sizeof kBankedMark - 1;
    const std::uint8_t* at = rom + kBankedMarkAddress;
    bool plain = true, reversed = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint8_t>(kBankedMark[i]);
        plain = plain && at[i] == c;
        reversed = reversed && at[i] == reverseBits(c);
    }
    return plain || reversed;
}

void read_split(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r) {
    r.progress(0x10000, size);
    card.read(rom, kSplitLow, 0);
    r.progress(0x30000, size);
    card.read(rom + kSplitLow, 0x20000, kUpperHalf);
    r.progress(size, size);
}

// Bank 0 with the first 512 KiB, then banks 1..3, each selected by its bus
// write before its read. `between` runs after each bank with the bytes in place.
template <typename Between> void read_banked(CardReader& card, std::uint8_t* rom, Between between) {
    card.select_bank(0);
    card.read(rom, 0x100000, 0);
    between(0x100000);
    for (int k = 1; k <= 3 && card.go_on(); ++k) {
        card.select_bank(k);
        card.read(rom + 0x80000 + static_cast<std::size_t>(k) * kBankSize, kBankSize, kUpperHalf);
        between(0x100000 + k * kBankSize);
    }
}

void read_linear(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r,
                 std::int32_t from = 0) {
    for (std::int32_t off = from; off < size && card.go_on(); off += kDumpChunk) {
        r.progress(off + kDumpChunk, size);
        card.read(rom + off, kDumpChunk, static_cast<std::uint64_t>(off));
    }
}

// Whether the `size` bytes at `rom` are the whole image of a card of the
// list of that size: its CRC-32 (in either byte form) names a row. The SHA-1
// is not asked here: a read it disagrees with would be matched at this same
// size by its CRC-32 as an unknown card anyway, and the dump's check reports
// the disagreement.
bool proven_by_list(const std::uint8_t* rom, std::int32_t size) {
    DualCrc crc;
    crc.update(rom, static_cast<std::size_t>(size));
    return crc.lookup(size).row >= 0;
}

} // namespace

ImageMatch match_by_contents(const std::uint8_t* rom, std::int32_t available, std::int32_t& size) {
    DualCrc crc;
    std::int32_t done = 0;
    auto advance_to = [&](std::int32_t end) {
        crc.update(rom + done, static_cast<std::size_t>(end - done));
        done = end;
    };
    // Every listed size up to what was read, and the split layout where its
    // first part ends; the smallest match wins.
    std::vector<std::int32_t> stops;
    for (std::int32_t s : list_sizes())
        if (s <= available && s != kSplitCardSize)
            stops.push_back(s);
    if (listed_size(kSplitCardSize) && available >= static_cast<std::int32_t>(kUpperHalf) + 0x20000)
        stops.push_back(kSplitLow);
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());

    for (std::int32_t stop : stops) {
        advance_to(stop);
        if (listed_size(stop)) {
            const ImageMatch m = crc.lookup(stop);
            if (m.row >= 0) {
                size = stop;
                return m;
            }
        }
        if (stop == kSplitLow && listed_size(kSplitCardSize) &&
            available >= static_cast<std::int32_t>(kUpperHalf) + 0x20000) {
            DualCrc split = crc;
            split.update(rom + kUpperHalf, 0x20000);
            const ImageMatch m = split.lookup(kSplitCardSize);
            if (m.row >= 0) {
                size = kSplitCardSize;
                return m;
            }
        }
    }
    return {};
}

CardRead read_card(std::uint8_t* rom, Reporter& r, bool stoppable) {
    CardRead result;
    CardReader card(r, stoppable);
    std::uint8_t header[kIdentifyBytes] = {};
    const bool header_ok = card.read(header, kHeaderRead, 0);
    result.stopped = card.stopped();
    if (!header_ok)
        return result;
    result.identified = identify_card(header, result.info);
    std::int32_t size = result.identified ? result.info.size : kUnknownCardSize;
    if (size <= 0 || size > kBankedCardSize)
        size = kUnknownCardSize;

    if (size == kSplitCardSize) {
        read_split(card, rom, size, r);
    } else if (size == kBankedCardSize) {
        r.progress(0x10000, size);
        read_banked(card, rom, [&](int done) { r.progress(done, size); });
    } else {
        read_linear(card, rom, size, r);
    }

    if (result.identified && card.go_on() && !proven_by_list(rom, size)) {
        // Read on as a card the list does not know: the first 1 MiB as it
        // lies on the card (the banked plan read it so already; a linear plan
        // read its start).
        result.identified = false;
        result.first_block_disproved = true;
        if (size == kSplitCardSize)
            read_linear(card, rom, kUnknownCardSize, r);
        else if (size < kUnknownCardSize)
            read_linear(card, rom, kUnknownCardSize, r, size);
        size = kUnknownCardSize;
    }

    if (!result.identified && card.go_on()) {
        result.banked_announced = announces_banked_card(rom);
        if (result.banked_announced) {
            r.show(QT_TRANSLATE_NOOP(
                "DumpThread", "The card announces the 2.5 MiB banked layout; reading its banks."));
            std::uint8_t* scratch = rom + kScratch;
            read_banked(card, scratch, [](int) {});
            if (card.go_on()) {
                DualCrc crc;
                crc.update(scratch, kBankedCardSize);
                result.match = crc.lookup(kBankedCardSize);
                if (result.match.row >= 0) {
                    std::memcpy(rom, scratch, kBankedCardSize);
                    size = kBankedCardSize;
                }
            }
        }
        if (card.go_on() && result.match.row < 0) {
            std::int32_t matched = 0;
            result.match = match_by_contents(rom, kUnknownCardSize, matched);
            if (result.match.row >= 0 && matched == kSplitCardSize)
                std::memcpy(rom + kSplitLow, rom + kUpperHalf, 0x20000);
            if (result.match.row >= 0) {
                size = matched;
            } else if (result.banked_announced) {
                // Not a card of the list, but it carries the mark and its
                // banks were read: kept whole, never cut to its first 1 MiB.
                std::memcpy(rom, rom + kScratch, kBankedCardSize);
                size = kBankedCardSize;
                result.banked_kept = true;
            }
        }
    }
    result.ok = card.ok() && !card.stopped();
    if (result.ok)
        result.first_crc32 = crc32(static_cast<std::size_t>(kIdentifyBytes), rom);
    result.stopped = card.stopped();
    result.size = size;
    return result;
}

} // namespace quelpa
