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
Look look_at_card() {
    std::uint8_t* read = work_buffer();
    std::uint8_t* empty = work_buffer() + kEmptyCheckSize;
    std::memset(empty, 0xFF, kEmptyCheckSize);
    if (read_dump(read, kEmptyCheckSize, 0) != static_cast<std::size_t>(kEmptyCheckSize))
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

EraseOutcome erase_flash(int type, int size, Reporter& reporter, Clock& clock) {
    if (const EraseOutcome ready = wait_chip_ready(reporter, clock); ready != EraseOutcome::Erased)
        return ready;
    if (image_area_reads_empty(size))
        return EraseOutcome::Erased;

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
    if (type == FLASH_TYPE_V1 || size > kChipEraseThreshold) {
        if (!sent(erase_chip(type), 7))
            return EraseOutcome::SendFailed;
        bool empty = false;
        for (int poll = 0; poll < kChipErasePolls && !empty; ++poll) {
            const int t = elapsed();
            reporter.progress(t, kEraseTimeoutMs);
            if (t > kEraseTimeoutMs)
                return timed_out();
            delay_ms(clock, kChipErasePollMs);
            const Look look = look_at_card();
            empty = look == Look::Empty;
            if (watch.gone(look == Look::Unreadable))
                return report_gone(reporter);
            if (!empty && reporter.cancelled())
                return cancelled();
        }
        // A chip still busy after the last poll has not been erased: writing
        // now would be lost, so this is a time-out too.
        if (!empty)
            return timed_out();
    } else {
        for (int off = 0; off < size; off += kEraseSectorSize) {
            if (off % kEraseWindowSize == 0) {
                const auto unit = static_cast<std::uint8_t>(off / kEraseWindowSize * 4);
                if (!sent(bus_write(kRegisterWindow, unit), 1) ||
                    !sent(bus_write(kRegisterPrepare, 0x07), 1))
                    return EraseOutcome::SendFailed;
            }
            if (!sent(erase_sector(off & (kEraseWindowSize - 1)), 7))
                return EraseOutcome::SendFailed;
            for (;;) {
                delay_ms(clock, kSectorErasePollMs);
                const int t = elapsed();
                reporter.progress(off + kEraseSectorSize / 2, size);
                if (t > kEraseTimeoutMs)
                    return timed_out();
                const Look look = look_at_card();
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
    reporter.show(QT_TRANSLATE_NOOP("FlashThread", "Erase finish. Time: "),
                  std::to_string(elapsed() / 1000) + "s");
    return EraseOutcome::Erased;
}

} // namespace quelpa
