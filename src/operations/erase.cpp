#include "erase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/commands.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/flash_chip.h"

namespace quelpa {

namespace {

enum class Look { Empty, NotEmpty, Unreadable };

// The work buffer holds the 1 KiB read from the card and, right behind it,
// the empty pattern it is compared with.
// `offset` is a card address of the open window.
Look look_at_card(std::uint64_t offset = 0) {
    std::uint8_t* read = work_buffer();
    std::uint8_t* empty = work_buffer() + kEmptyCheckSize;
    std::memset(empty, 0xFF, kEmptyCheckSize);
    if (read_dump(read, kEmptyCheckSize, offset) != static_cast<std::size_t>(kEmptyCheckSize))
        return Look::Unreadable;
    return std::memcmp(read, empty, kEmptyCheckSize) == 0 ? Look::Empty : Look::NotEmpty;
}

bool card_reads_empty() {
    return look_at_card() == Look::Empty;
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

// True when all `size` bytes the image will take read 0xFF. A programmed
// first 1 KiB decides at once; behind an empty one the rest is read window
// by window, because programming only clears bits: writing over bytes left
// from an earlier image (an erase stopped half-way leaves such a card) would
// corrupt the new one. A read that fails counts as not empty.
bool image_area_reads_empty(int size) {
    if (!card_reads_empty())
        return false;
    if (size <= kEmptyCheckSize)
        return true;
    constexpr int kWindow = 1048576; // the card's address space
    std::vector<std::uint8_t> window(kWindow);
    bool empty = true;
    for (int base = 0; base < size && empty; base += kWindow) {
        const int length = std::min(kWindow, size - base);
        const std::size_t aligned =
            (static_cast<std::size_t>(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
        empty =
            sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(base / kWindowUnit)), 1) &&
            read_dump(window.data(), aligned, 0) == aligned &&
            std::all_of(window.begin(), window.begin() + length,
                        [](std::uint8_t b) { return b == 0xFF; });
    }
    bus_write(kRegisterWindow, 0x00);
    return empty;
}

// True when the card reads 0xFF from card offset `from` up to
// kChipCheckEnd: a chip erase then loses nothing that a sector-by-sector
// erase would keep. A read that fails counts as data. A chip smaller than
// that repeats its start past its end, which counts as data too: its
// sectors are erased one by one. Leaves the window at 0.
bool reads_empty_past(int from) {
    constexpr int kWindow = 1048576; // the card's address space
    std::vector<std::uint8_t> window(kWindow);
    bool empty = true;
    for (int base = from / static_cast<int>(kWindowUnit) * static_cast<int>(kWindowUnit);
         base < kChipCheckEnd && empty; base += kWindow) {
        const int length = std::min(kWindow, kChipCheckEnd - base);
        const int skip = std::max(0, from - base);
        empty =
            sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(base / kWindowUnit)), 1) &&
            read_dump(window.data(), static_cast<std::size_t>(length), 0) ==
                static_cast<std::size_t>(length) &&
            std::all_of(window.begin() + skip, window.begin() + length,
                        [](std::uint8_t b) { return b == 0xFF; });
    }
    bus_write(kRegisterWindow, 0x00);
    return empty;
}

} // namespace

void delay_ms(Clock& clock, int ms) {
    clock.wait_ms(ms);
}

const char* const kEraseTimeoutText = QT_TRANSLATE_NOOP("FlashThread", "Erase chip time out...");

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

// Erases the sectors `sectors` marks Erase (all of them for the chip erase,
// which V1 chips and more than 4 MiB of sectors get). `size` is the range
// the progress covers.
EraseOutcome erase_marked(int type, const std::vector<SectorAction>& sectors, int size,
                          Reporter& reporter, Clock& clock, bool& chip_erased) {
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
    const auto to_erase =
        static_cast<int>(std::count(sectors.begin(), sectors.end(), SectorAction::Erase));

    GoneWatch watch;
    // A chip erase is quicker for many sectors, but takes everything past
    // the image with it: only a chip that holds nothing there gets one (a
    // V1 chip knows no other erase).
    const int range_end = static_cast<int>(sectors.size()) * kEraseSectorSize;
    if (type == FLASH_TYPE_V1 ||
        (to_erase > kChipEraseThreshold / kEraseSectorSize && reads_empty_past(range_end))) {
        if (!sent(erase_chip(type), 7))
            return EraseOutcome::SendFailed;
        chip_erased = true;
        for (;;) {
            const int t = elapsed();
            reporter.progress(t, kEraseTimeoutMs);
            // A chip still busy at the limit has not been erased: writing
            // now would be lost.
            if (t > kEraseTimeoutMs)
                return timed_out();
            delay_ms(clock, erase_poll_step_ms(t, kChipErasePollMs));
            const Look look = look_at_card();
            if (look == Look::Empty)
                break;
            if (watch.gone(look == Look::Unreadable))
                return report_gone(reporter);
            if (reporter.cancelled())
                return cancelled();
        }
    } else {
        int window = -1;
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
                const Look look = look_at_card(static_cast<std::uint64_t>(in_window));
                if (look == Look::Empty)
                    break;
                if (watch.gone(look == Look::Unreadable))
                    return report_gone(reporter);
                if (reporter.cancelled())
                    return cancelled();
            }
            if (reporter.cancelled())
                return cancelled();
        }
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

} // namespace

int erase_poll_step_ms(std::int64_t elapsed_ms, int cap_ms) {
    const std::int64_t step = elapsed_ms / kErasePollFraction;
    return static_cast<int>(std::clamp<std::int64_t>(step, kErasePollMinMs, cap_ms));
}

EraseOutcome erase_flash(int type, int size, Reporter& reporter, Clock& clock,
                         bool* chip_erased) {
    if (const EraseOutcome ready = wait_chip_ready(reporter, clock); ready != EraseOutcome::Erased)
        return ready;
    if (image_area_reads_empty(size))
        return EraseOutcome::Erased;
    bool chip = false;
    const EraseOutcome outcome =
        erase_marked(type, std::vector<SectorAction>(sectors_of(size), SectorAction::Erase), size,
                     reporter, clock, chip);
    if (chip_erased)
        *chip_erased = chip;
    return outcome;
}

SectorAction sector_action(const std::uint8_t* card, const std::uint8_t* image, int n) {
    bool same = true;
    for (int i = 0; i < n; ++i) {
        if (card[i] == image[i])
            continue;
        // Programming only clears bits.
        if ((card[i] & image[i]) != image[i])
            return SectorAction::Erase;
        same = false;
    }
    return same ? SectorAction::Keep : SectorAction::Write;
}

int ReflashPlan::count(SectorAction action) const {
    return static_cast<int>(std::count(sectors.begin(), sectors.end(), action));
}

ReflashPlan plan_reflash(const std::uint8_t* image, int size) {
    ReflashPlan plan;
    plan.sectors.assign(static_cast<std::size_t>(sectors_of(size)), SectorAction::Erase);
    constexpr int kWindow = 1048576; // the card's address space
    std::vector<std::uint8_t> window(kWindow);
    bool read = true;
    for (int base = 0; base < size && read; base += kWindow) {
        const int length = std::min(kWindow, size - base);
        const std::size_t aligned =
            (static_cast<std::size_t>(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
        read =
            sent(bus_write(kRegisterWindow, static_cast<std::uint8_t>(base / kWindowUnit)), 1) &&
            read_dump(window.data(), aligned, 0) == aligned;
        for (int off = 0; off < length && read; off += kEraseSectorSize)
            plan.sectors[static_cast<std::size_t>((base + off) / kEraseSectorSize)] =
                sector_action(window.data() + off, image + base + off,
                              std::min(kEraseSectorSize, length - off));
    }
    bus_write(kRegisterWindow, 0x00);
    if (!read)
        std::fill(plan.sectors.begin(), plan.sectors.end(), SectorAction::Erase);
    plan.read = read;
    return plan;
}

EraseOutcome erase_sectors(int type, ReflashPlan& plan, Reporter& reporter, Clock& clock) {
    if (plan.count(SectorAction::Erase) == 0)
        return EraseOutcome::Erased;
    return erase_marked(type, plan.sectors,
                        static_cast<int>(plan.sectors.size()) * kEraseSectorSize, reporter, clock,
                        plan.chip_erased);
}

} // namespace quelpa
