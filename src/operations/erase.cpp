#include "erase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "device/commands.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/flash_chip.h"
#include "operations/image_record.h"

namespace quelpa {

namespace {

enum class Look { Empty, NotEmpty, Unreadable };

// The work buffer holds the 1 KiB read from the card and, right behind it,
// the empty pattern it is compared with.
// `offset` is a card address of the open window.
Look look_at_card(std::uint64_t offset) {
    std::uint8_t* read = work_buffer();
    std::uint8_t* empty = work_buffer() + kEmptyCheckSize;
    std::memset(empty, 0xFF, kEmptyCheckSize);
    if (read_dump(read, kEmptyCheckSize, offset) != static_cast<std::size_t>(kEmptyCheckSize))
        return Look::Unreadable;
    return std::memcmp(read, empty, kEmptyCheckSize) == 0 ? Look::Empty : Look::NotEmpty;
}

// Counts reads that fail in a row; a successful one starts again.
class GoneWatch {
  public:
    // True once kGoneAfterFailedReads reads in a row failed.
    bool gone(bool read_failed) {
        failed_ = read_failed ? failed_ + 1 : 0;
        return failed_ >= kGoneAfterFailedReads;
    }

  private:
    int failed_ = 0;
};

EraseOutcome report_gone(Reporter& reporter) {
    reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                    "The device went away (the card can no longer be read); "
                                    "the card is not completely erased."));
    reporter.progress(100, 100);
    return EraseOutcome::Gone;
}

bool sent(const WriteResult& result, std::size_t blocks) {
    return result.complete(blocks * kBlockSize);
}

bool all_empty(const std::uint8_t* bytes, int n) {
    return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0xFF; });
}

// True when the card reads 0xFF from card offset `from` up to `end`
// (kChipCheckEnd, or the chip's end): a chip erase then loses nothing that a
// sector-by-sector erase would keep. A read that fails counts as data. A chip
// smaller than that repeats its start past its end, which counts as data too:
// its sectors are erased one by one. Leaves the window at 0.
bool reads_empty_past(int from, int end) {
    const int first = from / static_cast<int>(kWindowUnit) * static_cast<int>(kWindowUnit);
    bool empty = true;
    const bool read =
        read_card_windows(first, end, [&](const std::uint8_t* bytes, int base, int length) {
            const int skip = std::max(0, from - base);
            empty = all_empty(bytes + skip, length - skip);
            return empty;
        });
    bus_write(kRegisterWindow, 0x00);
    return read && empty;
}

} // namespace

void delay_ms(Clock& clock, int ms) {
    clock.wait_ms(ms);
}

const char* const kEraseTimeoutText = QT_TRANSLATE_NOOP("FlashThread", "Erase chip time out...");

int chip_erase_timeout_ms(int type) {
    return type == FLASH_TYPE_V3 ? kV3ChipEraseTimeoutMs : kEraseTimeoutMs;
}

EraseOutcome wait_chip_ready(Reporter& reporter, Clock& clock, const char* timeout_text) {
    const std::int64_t start = clock.now_ms();
    GoneWatch watch;
    bool said = false;
    for (;;) {
        const ChipActivity activity = chip_activity();
        if (activity == ChipActivity::Idle)
            return EraseOutcome::Erased;
        if (watch.gone(activity == ChipActivity::Unreadable))
            return report_gone(reporter);
        if (activity == ChipActivity::Busy && !said) {
            reporter.show(QT_TRANSLATE_NOOP("FlashThread",
                                            "The flash chip is still busy (an erase that was "
                                            "stopped goes on); waiting for it..."));
            said = true;
        }
        if (clock.now_ms() - start > kEraseTimeoutMs) {
            reporter.show(timeout_text);
            reporter.progress(100, 100);
            return EraseOutcome::TimedOut;
        }
        if (reporter.cancelled()) {
            reporter.progress(100, 100);
            return EraseOutcome::Cancelled;
        }
        delay_ms(clock, kSectorErasePollMs);
    }
}

namespace {

// Erases the sectors `sectors` marks Erase one by one, or with `chip` the
// whole chip. `size` is the range the progress covers.
EraseOutcome erase_marked(int type, const std::vector<SectorAction>& sectors, bool chip, int size,
                          Reporter& reporter, Clock& clock, bool& chip_erased, EraseTook& took) {
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Cartridge is not empty,please wait erase..."));
    const std::int64_t start = clock.now_ms();
    auto elapsed = [&] { return static_cast<int>(clock.now_ms() - start); };
    auto timed_out = [&] {
        reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Erase chip time out..."));
        reporter.progress(100, 100);
        return EraseOutcome::TimedOut;
    };
    auto cancelled = [&] {
        reporter.progress(100, 100);
        return EraseOutcome::Cancelled;
    };
    GoneWatch watch;
    // One look at the card while it erases: Erased once card offset
    // `offset` reads empty, Gone or Cancelled to end the erase, nothing to
    // look again.
    auto poll = [&](std::uint64_t offset) -> std::optional<EraseOutcome> {
        const Look look = look_at_card(offset);
        if (look == Look::Empty)
            return EraseOutcome::Erased;
        if (watch.gone(look == Look::Unreadable))
            return report_gone(reporter);
        if (reporter.cancelled())
            return cancelled();
        return std::nullopt;
    };
    if (chip) {
        if (!sent(erase_chip(type), 7))
            return EraseOutcome::SendFailed;
        chip_erased = true;
        const int limit = chip_erase_timeout_ms(type);
        for (;;) {
            const int t = elapsed();
            reporter.progress(t, limit);
            // A chip still busy at the limit has not been erased: writing
            // now would be lost.
            if (t > limit)
                return timed_out();
            delay_ms(clock, erase_poll_step_ms(t, kChipErasePollMs));
            if (const std::optional<EraseOutcome> end = poll(0)) {
                if (*end != EraseOutcome::Erased)
                    return *end;
                break;
            }
        }
        took.chip_ms = elapsed();
    } else {
        int window = -1;
        std::int64_t sectors_ms = 0;
        int erased = 0;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            if (sectors[i] != SectorAction::Erase)
                continue;
            const int off = static_cast<int>(i) * kEraseSectorSize;
            const int unit = off / kEraseWindowSize * 4;
            if (unit != window) {
                if (!sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(unit)), 1) ||
                    !sent(bus_write(kRegisterPrepare, 0x07), 1))
                    return EraseOutcome::SendFailed;
                window = unit;
            }
            const int in_window = off & (kEraseWindowSize - 1);
            if (!sent(erase_sector(in_window), 7))
                return EraseOutcome::SendFailed;
            const std::int64_t began = clock.now_ms();
            for (;;) {
                delay_ms(clock, erase_poll_step_ms(clock.now_ms() - began, kSectorErasePollMs));
                const int t = elapsed();
                reporter.progress(off + kEraseSectorSize / 2, size);
                if (t > kEraseTimeoutMs)
                    return timed_out();
                // The sector itself reads empty once its erase is done (a
                // busy chip answers status bytes, never 0xFF).
                if (const std::optional<EraseOutcome> end =
                        poll(static_cast<std::uint64_t>(in_window))) {
                    if (*end != EraseOutcome::Erased)
                        return *end;
                    break;
                }
            }
            sectors_ms += clock.now_ms() - began;
            ++erased;
            if (reporter.cancelled())
                return cancelled();
        }
        if (erased > 0)
            took.sector_ms = static_cast<int>(sectors_ms / erased);
    }

    reporter.progress(100, 100);
    reporter.show_text(
        joined(Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "Erase finish. Time: ")),
               Text("FlashThread", QT_TRANSLATE_NOOP("FlashThread", "%1s"),
                    {std::to_string(elapsed() / 1000)})));
    return EraseOutcome::Erased;
}

int sectors_of(int size) {
    return (size + kEraseSectorSize - 1) / kEraseSectorSize;
}

// Reads the `size` bytes from card offset 0 into `bytes`; with
// `while_empty`, stops after the first window that is not all 0xFF.
bool read_range(std::vector<std::uint8_t>& bytes, int size, bool while_empty) {
    bytes.clear();
    return read_card_windows(0, size, [&](const std::uint8_t* window, int, int length) {
        bytes.insert(bytes.end(), window, window + length);
        return !while_empty || all_empty(window, length);
    });
}

// The chip sector at `offset` (kEraseSectorSize bytes); empty when it could
// not be read.
std::vector<std::uint8_t> read_sector(int offset) {
    std::vector<std::uint8_t> sector;
    const int first = offset / static_cast<int>(kWindowUnit) * static_cast<int>(kWindowUnit);
    const bool read = read_card_windows(
        first, offset + kEraseSectorSize, [&](const std::uint8_t* bytes, int base, int length) {
            if (base + length >= offset + kEraseSectorSize)
                sector.assign(bytes + (offset - base), bytes + (offset - base) + kEraseSectorSize);
            return true;
        });
    if (!read)
        sector.clear();
    return sector;
}

// Which sectors from `from` (a sector's offset) up to `end` hold data, read
// window by window into card.past_data (from `index` on), and the last
// sector's bytes when it is the chip's last. False when a read failed.
bool scan_past(CardContents& card, int from, int end, int capacity, std::size_t index) {
    const int first = from / static_cast<int>(kWindowUnit) * static_cast<int>(kWindowUnit);
    return read_card_windows(first, end, [&](const std::uint8_t* bytes, int base, int length) {
        for (int at = std::max(from, base); at + kEraseSectorSize <= base + length;
             at += kEraseSectorSize) {
            const std::uint8_t* sector = bytes + (at - base);
            card.past_data[index + static_cast<std::size_t>((at - from) / kEraseSectorSize)] =
                !all_empty(sector, kEraseSectorSize);
            if (at + kEraseSectorSize == capacity)
                card.last_sector.assign(sector, sector + kEraseSectorSize);
        }
        return true;
    });
}

// The image an earlier flash recorded on the card, when the card still
// holds it (the record's CRC-32 over its bytes) and the record says that
// flash cleared what lay past it: then only the sectors up to its end and the
// record's sector may hold data. `head` has the card's first bytes as read
// (the image's range); the rest of the old image's range is read into it.
// Its range, 0 when there is no such record.
std::uint32_t recorded_range(std::vector<std::uint8_t>& head, int capacity,
                             std::vector<std::uint8_t>& record_block) {
    record_block.assign(kBlockSize, 0xFF);
    ImageRecord old;
    if (!read_image_record(static_cast<std::uint32_t>(capacity), record_block.data()) ||
        decode_image_record(record_block.data(), old) != RecordState::Valid || !old.cleared_past)
        return 0;
    const std::uint32_t range = card_range(old.size);
    if (old.size == 0 || !record_fits(range, static_cast<std::uint32_t>(capacity)))
        return 0;
    if (head.size() < range) {
        // The rest of the old image's range, past what was read of the new one.
        const int have = static_cast<int>(head.size());
        const int start = have / static_cast<int>(kWindowUnit) * static_cast<int>(kWindowUnit);
        head.resize(range);
        if (!read_card_windows(start, static_cast<int>(range),
                               [&](const std::uint8_t* bytes, int base, int length) {
                                   const int skip = std::max(0, have - base);
                                   std::copy(bytes + skip, bytes + length,
                                             head.begin() + base + skip);
                                   return true;
                               }))
            return 0;
    }
    return image_crc_on_card(head.data(), old.size) == old.crc32 ? range : 0;
}

// Whether the card reads blank over the image's range (as read), the first
// sector past it and its last sector (read now into card.last_sector): an
// image begins at the card's start, so such a card holds none past the
// range either, and the rest of the chip is not read. A chip erase, and a
// card never written, leave it so.
bool blank_start(CardContents& card, int size, int from, int capacity) {
    if (!card.read || static_cast<int>(card.bytes.size()) < size ||
        !all_empty(card.bytes.data(), size))
        return false;
    const std::vector<std::uint8_t> next = read_sector(from);
    if (next.empty() || !all_empty(next.data(), kEraseSectorSize))
        return false;
    card.last_sector = read_sector(capacity - kEraseSectorSize);
    return !card.last_sector.empty() && all_empty(card.last_sector.data(), kEraseSectorSize);
}

// What lies past the image's sectors up to the chip's end (see
// read_card_contents). A read that fails leaves the past unread: every
// sector of it is then erased.
void read_past(CardContents& card, int size, int capacity) {
    const int from = sectors_of(size) * kEraseSectorSize;
    const std::size_t n = static_cast<std::size_t>((capacity - from) / kEraseSectorSize);
    card.past_data.assign(n, true);
    std::vector<std::uint8_t> head =
        card.read && !card.bytes.empty() && static_cast<int>(card.bytes.size()) >= size
            ? card.bytes
            : std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> record_block;
    const std::uint32_t range = recorded_range(head, capacity, record_block);
    bool read = false;
    if (range > 0) {
        // The old image's sectors past the new image, as read; past them
        // the card is blank up to the record's piece.
        card.past_by_record = true;
        std::fill(card.past_data.begin(), card.past_data.end(), false);
        for (int at = from; at < static_cast<int>(range); at += kEraseSectorSize)
            card.past_data[static_cast<std::size_t>((at - from) / kEraseSectorSize)] = !all_empty(
                head.data() + at, std::min(kEraseSectorSize, static_cast<int>(range) - at));
        card.last_sector.assign(kEraseSectorSize, 0xFF);
        std::copy(record_block.begin(), record_block.end(),
                  card.last_sector.begin() + (kEraseSectorSize - kImageRecordPiece));
        card.past_data.back() = true;
        read = true;
    } else if (blank_start(card, size, from, capacity)) {
        // No earlier image: what lies past the range is taken as blank.
        card.past_by_blank_start = true;
        std::fill(card.past_data.begin(), card.past_data.end(), false);
        read = true;
    } else {
        card.last_sector.clear();
        read = scan_past(card, from, capacity, capacity, 0);
        if (!read) {
            std::fill(card.past_data.begin(), card.past_data.end(), true);
            card.last_sector.clear();
        }
    }
    // Empty when nothing past the image holds data, an image record alone in
    // the last sector aside.
    const int record_at = kEraseSectorSize - static_cast<int>(kImageRecordPiece);
    card.empty_past =
        read &&
        std::none_of(card.past_data.begin(), card.past_data.end() - 1, [](bool d) { return d; }) &&
        card.last_sector.size() == static_cast<std::size_t>(kEraseSectorSize) &&
        only_record_or_blank(card.last_sector.data(), record_at);
}

} // namespace

bool read_card_windows(int from, int to,
                       const std::function<bool(const std::uint8_t*, int, int)>& each) {
    constexpr int kWindow = 1048576; // the card's address space
    std::vector<std::uint8_t> window(kWindow);
    for (int base = from; base < to; base += kWindow) {
        const int length = std::min(kWindow, to - base);
        const std::size_t aligned =
            (static_cast<std::size_t>(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
        if (!sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(base / kWindowUnit)), 1) ||
            read_dump(window.data(), aligned, 0) != aligned)
            return false;
        if (!each(window.data(), base, length))
            break;
    }
    return true;
}

int erase_poll_step_ms(std::int64_t elapsed_ms, int cap_ms) {
    const std::int64_t step = elapsed_ms / kErasePollFraction;
    return static_cast<int>(std::clamp<std::int64_t>(step, kErasePollMinMs, cap_ms));
}

CardContents read_card_contents(const std::uint8_t* image, int type, int size, bool full_erase,
                                const EraseTimes* times, const PastPlan& past) {
    CardContents card;
    if (full_erase) {
        // A programmed first 1 KiB decides at once; behind an empty one the
        // rest is read, because programming only clears bits: writing over
        // bytes left from an earlier image (an erase stopped half-way leaves
        // such a card) would corrupt the new one.
        card.bytes.resize(kEmptyCheckSize);
        card.read = read_dump(card.bytes.data(), kEmptyCheckSize, 0) ==
                    static_cast<std::size_t>(kEmptyCheckSize);
        if (card.read && all_empty(card.bytes.data(), kEmptyCheckSize) && size > kEmptyCheckSize) {
            card.read = read_range(card.bytes, size, true);
            bus_write(kRegisterWindow, 0x00);
        }
    } else {
        card.read = read_range(card.bytes, size, false);
        bus_write(kRegisterWindow, 0x00);
    }
    if (!card.read)
        card.bytes.clear();
    const int from = sectors_of(size) * kEraseSectorSize;
    if (past.capacity > 0 && static_cast<std::uint32_t>(from) < past.capacity) {
        if (!past.keep_past)
            read_past(card, size, static_cast<int>(past.capacity));
        else if (past.record_piece)
            card.last_sector = read_sector(static_cast<int>(past.capacity) - kEraseSectorSize);
        bus_write(kRegisterWindow, 0x00);
        if (!past.keep_past)
            return card;
    }
    const int end = past.capacity > 0 ? static_cast<int>(past.capacity) : kChipCheckEnd;
    const FlashPlan plan = plan_flash(image, size, type, card, full_erase,
                                      times ? *times : datasheet_erase_times(type), past);
    if (erase_choice_looks_past(type, plan.sector_erases, plan.estimate, bytes_past(size, end)))
        card.empty_past = reads_empty_past(from, end);
    return card;
}

ReflashPlan plan_reflash(const std::uint8_t* image, int size) {
    const CardContents card = read_card_contents(image, FLASH_TYPE_V3, size, false);
    return plan_flash(image, size, FLASH_TYPE_V3, card, false);
}

EraseOutcome erase_planned(const FlashPlan& plan, Reporter& reporter, Clock& clock,
                           bool& chip_erased, EraseTook* took) {
    if (plan.erase == EraseChoice::None)
        return EraseOutcome::Erased;
    EraseTook timed;
    const std::vector<SectorAction> sectors = plan.all_sectors();
    const EraseOutcome outcome = erase_marked(plan.type, sectors, plan.erase == EraseChoice::Chip,
                                              static_cast<int>(sectors.size()) * kEraseSectorSize,
                                              reporter, clock, chip_erased, timed);
    if (took && outcome == EraseOutcome::Erased)
        *took = timed;
    return outcome;
}

EraseOutcome erase_flash(int type, int size, Reporter& reporter, Clock& clock, bool* chip_erased) {
    if (const EraseOutcome ready = wait_chip_ready(reporter, clock); ready != EraseOutcome::Erased)
        return ready;
    const FlashPlan plan =
        plan_flash(nullptr, size, type, read_card_contents(nullptr, type, size, true), true);
    bool chip = false;
    const EraseOutcome outcome = erase_planned(plan, reporter, clock, chip);
    if (chip_erased)
        *chip_erased = chip;
    return outcome;
}

} // namespace quelpa
