#include "card_read.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "catalog/card_database.h"
#include "device/commands.h"
#include "device/protocol.h"
#include "operations/flash_chip.h"
#include "operations/image_record.h"
#include "romtools/multirom.h"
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
    // A flash card's window on `unit` (128 KiB units).
    bool select_window(int unit) {
        if (go_on() && !quelpa::select_window(unit))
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

// The first pass's reads by plan. Progress goes by 128 KiB (kDumpChunk) as
// it always has, while the reads go in pieces of kReadPiece; the first
// `have` bytes of the image are in place already (the first block) and are
// not read again.

void read_split(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r,
                std::int32_t have) {
    r.progress(0x10000, size);
    card.read(rom + have, static_cast<std::size_t>(kSplitLow - have),
              static_cast<std::uint64_t>(have));
    r.progress(0x30000, size);
    card.read(rom + kSplitLow, 0x20000, kUpperHalf);
    r.progress(size, size);
}

// Bank 0 with the first 512 KiB, then banks 1..3, each selected by its bus
// write before its read. `between` runs after each bank with the bytes in place.
template <typename Between>
void read_banked(CardReader& card, std::uint8_t* rom, std::int32_t have, Between between) {
    card.select_bank(0);
    card.read(rom + have, static_cast<std::size_t>(0x100000 - have),
              static_cast<std::uint64_t>(have));
    between(0x100000);
    for (int k = 1; k <= 3 && card.go_on(); ++k) {
        card.select_bank(k);
        card.read(rom + 0x80000 + static_cast<std::size_t>(k) * kBankSize, kBankSize, kUpperHalf);
        between(0x100000 + k * kBankSize);
    }
}

// Card addresses `from` up to `to` into the same offsets of `rom`, the
// progress of each 128 KiB chunk of the linear read up to `size` (`shown`:
// how far it was shown) given before the piece that starts it.
void read_range(CardReader& card, std::uint8_t* rom, std::int32_t from, std::int32_t to,
                std::int32_t size, std::int32_t& shown, Reporter& r) {
    for (std::int32_t off = from; off < to && card.go_on(); off += kReadPiece) {
        const std::int32_t n = std::min(kReadPiece, to - off);
        for (; shown < off + n; shown += kDumpChunk)
            r.progress(shown + kDumpChunk, size);
        card.read(rom + off, static_cast<std::size_t>(n), static_cast<std::uint64_t>(off));
    }
}

// Card addresses `from` up to `size`, of which the first `have` bytes are
// in place already.
void read_linear(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r,
                 std::int32_t from = 0, std::int32_t have = 0) {
    std::int32_t shown = from;
    read_range(card, rom, std::max(from, have), size, size, shown, r);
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

ReadPlan linear_plan(std::int32_t size) {
    return {ReadSegment{-1, 0, 0, size}};
}

ReadPlan split_plan() {
    return {ReadSegment{-1, 0, 0, kSplitLow}, ReadSegment{-1, kUpperHalf, kSplitLow, 0x20000}};
}

ReadPlan banked_plan() {
    ReadPlan plan{ReadSegment{0, 0, 0, 0x100000}};
    for (int k = 1; k <= 3; ++k)
        plan.push_back(ReadSegment{k, kUpperHalf, 0x80000 + k * kBankSize, kBankSize});
    return plan;
}

constexpr std::int32_t kWindowUnit = 0x20000;

// The first window as the card start left it, then window after window as
// the flash wrote them.
ReadPlan flash_plan(std::int32_t size) {
    ReadPlan plan{ReadSegment{-1, 0, 0, std::min(size, kUnknownCardSize)}};
    for (std::int32_t at = kUnknownCardSize; at < size; at += kUnknownCardSize)
        plan.push_back(
            ReadSegment{-1, 0, at, std::min(kUnknownCardSize, size - at), at / kWindowUnit});
    return plan;
}

// A flash card holds a 384 KiB image in the split layout, as a mask ROM does;
// anything larger than one window it holds window after window.
ReadPlan plan_for(std::int32_t size, bool flash) {
    if (size == kSplitCardSize)
        return split_plan();
    if (flash && size > kUnknownCardSize)
        return flash_plan(size);
    if (size == kBankedCardSize)
        return banked_plan();
    return linear_plan(size);
}

// Reads the segments of `plan` into `image`, in pieces of kReadPiece (one
// mass-storage command each); `each(done, total)` follows every 128 KiB
// (kDumpChunk) of a segment and its end, once those bytes are in place. A
// flash window opened for a segment is put back on the card's start
// afterwards.
template <typename Each>
void read_segments(CardReader& card, const ReadPlan& plan, std::uint8_t* image, Each each) {
    std::int32_t total = 0, before = 0;
    for (const ReadSegment& s : plan)
        total += s.length;
    bool windowed = false;
    for (const ReadSegment& s : plan) {
        if (s.bank >= 0)
            card.select_bank(s.bank);
        if (s.window >= 0) {
            card.select_window(s.window);
            windowed = true;
        }
        std::int32_t shown = 0;
        for (std::int32_t at = 0; at < s.length && card.go_on(); at += kReadPiece) {
            const std::int32_t n = std::min(kReadPiece, s.length - at);
            card.read(image + s.image_offset + at, static_cast<std::size_t>(n),
                      s.card_offset + static_cast<std::uint32_t>(at));
            while (shown < s.length && std::min(shown + kDumpChunk, s.length) <= at + n) {
                shown = std::min(shown + kDumpChunk, s.length);
                each(before + shown, total);
            }
        }
        before += s.length;
    }
    if (windowed)
        card.select_window(0);
}

bool repeats(const std::uint8_t* w, std::size_t from, std::size_t to, std::size_t period) {
    for (std::size_t at = from; at < to; at += period)
        if (std::memcmp(w + at, w + from - period, period) != 0)
            return false;
    return true;
}

} // namespace

std::int32_t size_by_mirrors(const std::uint8_t* w, SizeRule& rule) {
    const auto window = static_cast<std::size_t>(kUnknownCardSize);
    rule = SizeRule::Mirror;
    // The smallest period first: a card that repeats every 128 KiB also
    // repeats every 256 KiB.
    for (std::size_t period = 0x8000; period <= 0x40000; period *= 2)
        if (repeats(w, period, window, period))
            return static_cast<std::int32_t>(period);
    // 384 KiB: its first 256 KiB twice, then its last 128 KiB four times.
    if (repeats(w, 0x40000, 0x80000, 0x40000) && repeats(w, 0xA0000, window, 0x20000)) {
        rule = SizeRule::Split384;
        return kSplitCardSize;
    }
    if (repeats(w, 0x80000, window, 0x80000))
        return 0x80000;
    // 768 KiB: its last 256 KiB chip shows again at 0xC0000.
    if (std::memcmp(w + 0xC0000, w + 0x80000, 0x40000) == 0) {
        rule = SizeRule::Repeat768;
        return 0xC0000;
    }
    rule = SizeRule::NoRepeat;
    return kUnknownCardSize;
}

std::int32_t flash_image_size(const std::uint8_t* rom, std::int32_t read, SizeRule& rule) {
    rule = SizeRule::FlashErasedTail;
    std::int32_t end = read;
    while (end > 0 && rom[end - 1] == 0xFF)
        --end;
    if (end == 0)
        return 0;
    for (std::int32_t size : kFlashSizes) {
        if (size < end)
            continue;
        // The flash writes a 384 KiB image as 1 MiB: its first 256 KiB
        // twice, then its last 128 KiB four times.
        if (size == kUnknownCardSize && repeats(rom, 0x40000, 0x80000, 0x40000) &&
            repeats(rom, 0xA0000, kUnknownCardSize, 0x20000)) {
            rule = SizeRule::Split384;
            return kSplitCardSize;
        }
        return size;
    }
    return read;
}

std::int32_t other_flash_size(const std::uint8_t* rom, std::int32_t read, std::int32_t size,
                              SizeRule rule) {
    if (rule == SizeRule::Split384)
        return kUnknownCardSize; // a 1 MiB image in that layout
    if (rule != SizeRule::FlashErasedTail || size <= 0)
        return 0;
    // A 384 KiB image whose last 128 KiB are erased: its layout's first
    // 512 KiB are its first 256 KiB twice, the rest erased.
    if (size == 0x80000 && read >= kUnknownCardSize && repeats(rom, 0x40000, 0x80000, 0x40000))
        return kSplitCardSize;
    std::int32_t end = std::min(read, size);
    while (end > 0 && rom[end - 1] == 0xFF)
        --end;
    // The flash writes in 8 KiB pieces.
    const std::int32_t pieces = (end + 0x1FFF) / 0x2000 * 0x2000;
    return pieces < size ? pieces : 0;
}

std::int32_t cut_window(std::uint8_t* window, SizeRule& rule) {
    const std::int32_t size = size_by_mirrors(window, rule);
    if (rule == SizeRule::Split384)
        std::memmove(window + kSplitLow, window + kUpperHalf, 0x20000);
    return size;
}

const char* size_rule_text(SizeRule rule) {
    switch (rule) {
    case SizeRule::ListFirstBlock:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size: that of the card the first block names, whose known dump "
                                 "the whole card matches.");
    case SizeRule::ListContents:
        return QT_TRANSLATE_NOOP("DumpThread", "Size: that of the known dump the data match.");
    case SizeRule::BankedMark:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size: 2.5 MiB, the banked layout the card announces.");
    case SizeRule::Mirror:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size found by mirrors: the 1 MiB window repeats the card "
                                 "exactly at this size.");
    case SizeRule::Split384:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size found by mirrors: the 384 KiB layout (256 KiB twice, then "
                                 "128 KiB four times).");
    case SizeRule::Repeat768:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size found by mirrors: 768 KiB, its last 256 KiB repeat at "
                                 "0xC0000.");
    case SizeRule::DatContents:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size: that of the good dump in your DAT that the data match.");
    case SizeRule::NoRepeat:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size: the whole 1 MiB window; it does not repeat exactly at any "
                                 "smaller size.");
    case SizeRule::FullWindow:
        return QT_TRANSLATE_NOOP("DumpThread", "Size: the whole 1 MiB window, as asked.");
    case SizeRule::FlashErasedTail:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size found on the flash card: the smallest card size that holds "
                                 "every byte that is not erased (0xFF); the erased space after "
                                 "the image is not part of it.");
    case SizeRule::FlashRecord:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size: that of the image record the flash wrote at the card's "
                                 "end; the image's bytes have the CRC32 it names.");
    case SizeRule::FlashGameTable:
        return QT_TRANSLATE_NOOP("DumpThread",
                                 "Size found on the flash card: where the last game of its "
                                 "multi-game table ends.");
    }
    return "";
}

const char* record_use_name(RecordUse use) {
    switch (use) {
    case RecordUse::Used:
        return "used";
    case RecordUse::Damaged:
        return "damaged";
    case RecordUse::Mismatch:
        return "mismatch";
    case RecordUse::None:
        break;
    }
    return "none";
}

const char* size_rule_name(SizeRule rule) {
    switch (rule) {
    case SizeRule::ListFirstBlock:
        return "list";
    case SizeRule::ListContents:
        return "list-contents";
    case SizeRule::BankedMark:
        return "banked-mark";
    case SizeRule::Mirror:
        return "mirror";
    case SizeRule::Split384:
        return "split-384";
    case SizeRule::Repeat768:
        return "repeat-768";
    case SizeRule::NoRepeat:
        return "no-repeat";
    case SizeRule::DatContents:
        return "dat-contents";
    case SizeRule::FullWindow:
        return "full-window";
    case SizeRule::FlashErasedTail:
        return "flash-erased-tail";
    case SizeRule::FlashRecord:
        return "flash-record";
    case SizeRule::FlashGameTable:
        return "flash-game-table";
    }
    return "";
}

bool read_by_plan(const ReadPlan& plan, std::uint8_t* image, Reporter& r, bool stoppable,
                  const std::function<void(std::int32_t, std::int32_t)>& each) {
    CardReader card(r, stoppable);
    read_segments(card, plan, image, each);
    return card.ok() && !card.stopped();
}

bool reread_range(const ReadPlan& plan, std::uint8_t* dst, std::int32_t offset, std::int32_t length,
                  Reporter& r, bool stoppable, std::int32_t lead, std::int32_t split) {
    CardReader card(r, stoppable);
    bool windowed = false;
    std::vector<std::uint8_t> led;
    for (const ReadSegment& s : plan) {
        const std::int32_t from = std::max(offset, s.image_offset);
        const std::int32_t to = std::min(offset + length, s.image_offset + s.length);
        if (from >= to)
            continue;
        if (s.bank >= 0)
            card.select_bank(s.bank);
        if (s.window >= 0) {
            card.select_window(s.window);
            windowed = true;
        }
        const std::uint32_t card_from =
            s.card_offset + static_cast<std::uint32_t>(from - s.image_offset);
        // The pieces of this segment's part: the first may start early, and
        // a split starts a second one.
        std::int32_t cut = to;
        if (split > 0 && offset + split > from && offset + split < to)
            cut = offset + split;
        const std::int32_t early =
            from == offset
                ? std::min<std::int32_t>(std::max(lead, 0), static_cast<std::int32_t>(card_from))
                : 0;
        if (early > 0) {
            led.resize(static_cast<std::size_t>(early + (cut - from)));
            if (card.read(led.data(), led.size(), card_from - static_cast<std::uint32_t>(early)))
                std::memcpy(dst + (from - offset), led.data() + early,
                            static_cast<std::size_t>(cut - from));
        } else {
            card.read(dst + (from - offset), static_cast<std::size_t>(cut - from), card_from);
        }
        if (cut < to)
            card.read(dst + (cut - offset), static_cast<std::size_t>(to - cut),
                      card_from + static_cast<std::uint32_t>(cut - from));
    }
    if (windowed)
        card.select_window(0);
    return card.ok() && !card.stopped();
}

std::int64_t card_address_of(const ReadPlan& plan, std::int32_t image_offset) {
    for (const ReadSegment& s : plan)
        if (image_offset >= s.image_offset && image_offset < s.image_offset + s.length)
            return static_cast<std::int64_t>(s.card_offset) + (image_offset - s.image_offset);
    return -1;
}

bool card_size_listed(std::int32_t size) {
    return listed_size(size);
}

ReadPlan plan_for_size(std::int32_t size, bool flash) {
    return plan_for(size, flash);
}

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

namespace {

// A flash card read on past its first window, window after window, up to
// its capacity. Returns the bytes of the card read from its start.
std::int32_t read_further_windows(CardReader& card, std::uint8_t* rom, Reporter& r,
                                  std::int32_t capacity) {
    // One plan: the window goes back to the card's start once, at its end.
    ReadPlan windows;
    for (std::int32_t at = kUnknownCardSize; at < capacity; at += kUnknownCardSize)
        windows.push_back(
            ReadSegment{-1, 0, at, std::min(kUnknownCardSize, capacity - at), at / kWindowUnit});
    read_segments(card, windows, rom, [&](std::int32_t done, std::int32_t) {
        r.progress(kUnknownCardSize + done, capacity);
    });
    return card.go_on() ? std::max(capacity, kUnknownCardSize) : kUnknownCardSize;
}

// The image an image record names, read by its plan, when the card's bytes
// have its CRC-32 (result.record says what became of the record). The size,
// 0 when the record gives none.
std::int32_t size_by_record(CardReader& card, std::uint8_t* rom, Reporter& r,
                            std::uint32_t capacity, CardRead& result) {
    if (capacity < 2 * kImageRecordSector)
        return 0;
    alignas(4096) std::uint8_t block[kBlockSize];
    card.select_window(image_record_window(capacity));
    card.read(block, kBlockSize, image_record_address(capacity));
    card.select_window(0);
    if (!card.go_on())
        return 0;
    ImageRecord record;
    switch (decode_image_record(block, record)) {
    case RecordState::None:
        return 0;
    case RecordState::Damaged:
        result.record = RecordUse::Damaged;
        return 0;
    case RecordState::Valid:
        break;
    }
    const std::int32_t size = static_cast<std::int32_t>(record.size);
    if (record.size == 0 || !record_fits(card_range(record.size), capacity)) {
        result.record = RecordUse::Damaged;
        return 0;
    }
    result.record_size = size;
    read_segments(card, plan_for(size, true), rom,
                  [&](std::int32_t done, std::int32_t total) { r.progress(done, total); });
    if (!card.go_on())
        return 0;
    if (crc32(static_cast<std::size_t>(size), rom) != record.crc32) {
        result.record = RecordUse::Mismatch;
        return 0;
    }
    result.record = RecordUse::Used;
    return size;
}

// A multi-game image's size by its game table, in place at the start of
// `rom` (its first window read), or 0 when the card has no table or its
// games do not fit the chip. The rest of the image is read on.
std::int32_t size_by_game_table(CardReader& card, std::uint8_t* rom, Reporter& r,
                                std::int32_t capacity) {
    const std::vector<GameTableEntry> table =
        readGameTable(rom + kGameTableOffset, static_cast<std::size_t>(kIdentifyBytes));
    const std::int32_t end = gameTableImageLength(table);
    if (table.empty() || end > capacity)
        return 0;
    if (end == kSplitCardSize) {
        // The flash holds a 384 KiB image in its 1 MiB layout.
        if (!repeats(rom, 0x40000, 0x80000, 0x40000) ||
            !repeats(rom, 0xA0000, kUnknownCardSize, 0x20000))
            return 0;
        std::memmove(rom + kSplitLow, rom + kUpperHalf, 0x20000);
        return end;
    }
    if (end > kUnknownCardSize && read_further_windows(card, rom, r, end) < end)
        return 0;
    return end;
}

// A card on a flash chip the first block did not name (see the header): its
// record, its game table, a known dump or a DAT's, else what it holds before
// its erased tail. Returns the size; the image is at the start of `rom`.
std::int32_t size_flash_card(CardReader& card, std::uint8_t* rom, Reporter& r,
                             const ReadOptions& options, std::int32_t capacity, CardRead& result) {
    if (const std::int32_t end =
            options.full_window ? 0 : size_by_game_table(card, rom, r, capacity);
        end > 0) {
        result.size_rule = SizeRule::FlashGameTable;
        return end;
    }
    if (!card.go_on())
        return kUnknownCardSize;
    std::int32_t matched = 0;
    result.match = match_by_contents(rom, kUnknownCardSize, matched);
    if (result.match.row >= 0) {
        if (matched == kSplitCardSize)
            std::memcpy(rom + kSplitLow, rom + kUpperHalf, 0x20000);
        result.size_rule = SizeRule::ListContents;
        return matched;
    }
    if (options.dats) {
        const DatWindowMatch dat = match_dats_in_window(*options.dats, rom, kUnknownCardSize);
        if (dat.size > 0) {
            if (dat.split)
                std::memcpy(rom + kSplitLow, rom + kUpperHalf, 0x20000);
            result.size_rule = SizeRule::DatContents;
            result.dat_match = dat.match;
            return dat.size;
        }
    }
    if (options.full_window) {
        result.size_rule = SizeRule::FullWindow;
        return kUnknownCardSize;
    }
    // Every window up to the capacity: a known dump or a DAT's larger than
    // one window, else the erased tail.
    const std::int32_t read = capacity > kUnknownCardSize
                                  ? read_further_windows(card, rom, r, capacity)
                                  : kUnknownCardSize;
    if (!card.go_on())
        return kUnknownCardSize;
    if (read > kUnknownCardSize) {
        result.match = match_by_contents(rom, read, matched);
        if (result.match.row >= 0 && matched > kUnknownCardSize) {
            result.size_rule = SizeRule::ListContents;
            return matched;
        }
        result.match = {};
        if (options.dats) {
            const DatWindowMatch dat = match_dats_in_window(*options.dats, rom, read);
            if (dat.size > kUnknownCardSize) {
                result.size_rule = SizeRule::DatContents;
                result.dat_match = dat.match;
                return dat.size;
            }
        }
    }
    SizeRule rule = SizeRule::FlashErasedTail;
    const std::int32_t size = flash_image_size(rom, read, rule);
    result.size_rule = rule;
    if (size == 0) {
        result.flash_blank = true;
        return kUnknownCardSize;
    }
    result.other_size = other_flash_size(rom, read, size, rule);
    if (rule == SizeRule::Split384)
        std::memmove(rom + kSplitLow, rom + kUpperHalf, 0x20000);
    if (size > kUnknownCardSize) {
        // Beyond the window: the list's larger cards (2.5 MiB) by their CRC-32.
        DualCrc crc;
        crc.update(rom, static_cast<std::size_t>(size));
        result.match = crc.lookup(size);
        if (result.match.row >= 0)
            result.size_rule = SizeRule::ListContents;
    }
    return size;
}

} // namespace

namespace {

// The first read: the first block, read into place, names the card when the
// table knows it. Its size then (the unknown size when it names none).
std::int32_t read_first_block(CardReader& card, std::uint8_t* rom, const std::uint8_t* known,
                              CardRead& result) {
    if (known)
        std::memcpy(rom, known, static_cast<std::size_t>(kIdentifyBytes));
    else if (!card.read(rom, static_cast<std::size_t>(kIdentifyBytes), 0))
        return 0;
    // identify_card judges the first 1 KiB and may turn its bytes around:
    // it gets a copy.
    std::uint8_t header[kIdentifyBytes] = {};
    std::memcpy(header, rom, kHeaderRead);
    result.identified = identify_card(header, result.info);
    std::int32_t size = result.identified ? result.info.size : kUnknownCardSize;
    if (size <= 0 || size > kBankedCardSize)
        size = kUnknownCardSize;
    return size;
}

// A card the first block named but whose whole image the list does not
// know: its first 1 MiB as it lies on the card, from what its plan read.
void read_on_as_unknown(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r) {
    if (size == kSplitCardSize) {
        // Card bytes 0..0x3FFFF are in place; the part read from 0x80000
        // goes back to its card address, and the rest is read around it.
        std::memcpy(rom + kUpperHalf, rom + kSplitLow, 0x20000);
        std::int32_t shown = 0;
        read_range(card, rom, kSplitLow, static_cast<std::int32_t>(kUpperHalf), kUnknownCardSize,
                   shown, r);
        read_range(card, rom, kUpperHalf + 0x20000, kUnknownCardSize, kUnknownCardSize, shown, r);
    } else if (size < kUnknownCardSize) {
        read_linear(card, rom, kUnknownCardSize, r, size);
    }
}

// The banks of an unknown card that carries the 2.5 MiB mark, assembled at
// `scratch`: its first 512 KiB are those of the window already read.
void read_announced_banks(CardReader& card, const std::uint8_t* rom, std::uint8_t* scratch) {
    std::memcpy(scratch, rom, kUpperHalf);
    read_banked(card, scratch, static_cast<std::int32_t>(kUpperHalf), [](int) {});
}

// Sizes a mask-ROM card the first block did not name (or the whole card
// disproved) from its 1 MiB window at the start of `rom`. Returns the size.
std::int32_t size_unknown_card(CardReader& card, std::uint8_t* rom, Reporter& r,
                               const ReadOptions& options, CardRead& result) {
    std::int32_t size = kUnknownCardSize;
    result.banked_announced = announces_banked_card(rom);
    if (result.banked_announced) {
        r.show(QT_TRANSLATE_NOOP(
            "DumpThread", "The card announces the 2.5 MiB banked layout; reading its banks."));
        std::uint8_t* scratch = rom + kScratch;
        read_announced_banks(card, rom, scratch);
        if (card.go_on()) {
            DualCrc crc;
            crc.update(scratch, kBankedCardSize);
            result.match = crc.lookup(kBankedCardSize);
            if (result.match.row >= 0) {
                std::memcpy(rom, scratch, kBankedCardSize);
                size = kBankedCardSize;
                result.size_rule = SizeRule::ListContents;
            }
        }
    }
    if (!card.go_on() || result.match.row >= 0)
        return size;
    std::int32_t matched = 0;
    result.match = match_by_contents(rom, kUnknownCardSize, matched);
    if (result.match.row >= 0 && matched == kSplitCardSize)
        std::memcpy(rom + kSplitLow, rom + kUpperHalf, 0x20000);
    DatWindowMatch dat;
    if (result.match.row < 0 && options.dats)
        dat = match_dats_in_window(*options.dats, rom, kUnknownCardSize);
    if (result.match.row >= 0) {
        size = matched;
        result.size_rule = SizeRule::ListContents;
    } else if (dat.size > 0) {
        // A card only the user's DAT knows, proven by its checksums.
        if (dat.split)
            std::memcpy(rom + kSplitLow, rom + kUpperHalf, 0x20000);
        size = dat.size;
        result.size_rule = SizeRule::DatContents;
        result.dat_match = dat.match;
    } else if (result.banked_announced) {
        // Not a card of the list, but it carries the mark and its banks
        // were read: kept whole, never cut to its first 1 MiB.
        std::memcpy(rom, rom + kScratch, kBankedCardSize);
        size = kBankedCardSize;
        result.banked_kept = true;
        result.size_rule = SizeRule::BankedMark;
    } else if (options.full_window) {
        result.size_rule = SizeRule::FullWindow;
    } else if (options.keep_window) {
        result.window_uncut = true;
    } else {
        size = cut_window(rom, result.size_rule);
    }
    return size;
}

} // namespace

namespace {

// The read of a flash card its image record sized: the list names the card
// only when its first block and its whole image agree with the record.
CardRead finish_by_record(CardReader& card, const std::uint8_t* rom, std::int32_t size,
                          CardRead& result) {
    if (result.identified && (result.info.size != size || !proven_by_list(rom, size))) {
        result.identified = false;
        result.first_block_disproved = true;
    }
    if (result.identified) {
        result.size_rule = SizeRule::ListFirstBlock;
    } else {
        result.size_rule = SizeRule::FlashRecord;
        DualCrc crc;
        crc.update(rom, static_cast<std::size_t>(size));
        result.match = crc.lookup(size);
    }
    result.plan = plan_for(size, true);
    result.ok = card.ok() && !card.stopped();
    if (result.ok)
        result.first_crc32 = crc32(static_cast<std::size_t>(kIdentifyBytes), rom);
    result.stopped = card.stopped();
    result.size = size;
    return result;
}

} // namespace

CardRead read_card(std::uint8_t* rom, Reporter& r, const ReadOptions& options) {
    CardRead result;
    CardReader card(r, options.stoppable);
    std::int32_t size = read_first_block(card, rom, options.first_block, result);
    result.stopped = card.stopped();
    if (size == 0)
        return result;

    // A flash card's image record names its image exactly.
    const bool flash = options.flash_type != 0;
    const std::int32_t capacity =
        !flash ? 0
               : static_cast<std::int32_t>(options.flash_capacity > 0
                                               ? options.flash_capacity
                                               : usable_capacity(options.flash_type, 0));
    if (flash && !options.full_window && card.go_on()) {
        if (const std::int32_t recorded =
                size_by_record(card, rom, r, static_cast<std::uint32_t>(capacity), result);
            recorded > 0)
            return finish_by_record(card, rom, recorded, result);
    }

    // The rest of the card by the plan of that size.
    if (size == kSplitCardSize) {
        read_split(card, rom, size, r, kIdentifyBytes);
    } else if (flash && size > kUnknownCardSize) {
        // The first block is read again here: a flash card's plan opens its
        // windows itself.
        read_segments(card, plan_for(size, true), rom,
                      [&](std::int32_t done, std::int32_t total) { r.progress(done, total); });
    } else if (size == kBankedCardSize) {
        r.progress(0x10000, size);
        read_banked(card, rom, kIdentifyBytes, [&](int done) { r.progress(done, size); });
    } else {
        read_linear(card, rom, size, r, 0, kIdentifyBytes);
    }

    if (result.identified && card.go_on() && !proven_by_list(rom, size)) {
        // Read on as a card the list does not know (the banked plan read its
        // first 1 MiB so already).
        result.identified = false;
        result.first_block_disproved = true;
        read_on_as_unknown(card, rom, size, r);
        size = kUnknownCardSize;
    }

    if (!result.identified && card.go_on())
        size = flash ? size_flash_card(card, rom, r, options, std::max(capacity, kUnknownCardSize),
                                       result)
                     : size_unknown_card(card, rom, r, options, result);
    else if (result.identified)
        result.size_rule = SizeRule::ListFirstBlock;
    result.plan = plan_for(size, flash);
    result.ok = card.ok() && !card.stopped();
    if (result.ok)
        result.first_crc32 = crc32(static_cast<std::size_t>(kIdentifyBytes), rom);
    result.stopped = card.stopped();
    result.size = size;
    return result;
}

} // namespace quelpa
