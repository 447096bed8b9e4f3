#include "operations/card_check.h"

#include <algorithm>
#include <array>

#include "device/commands.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "operations/clock.h"
#include "operations/flash_chip.h"
#include "operations/info_report.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"

namespace quelpa {

namespace {

bool all_erased(const std::uint8_t* data, std::size_t length) {
    return std::all_of(data, data + length, [](std::uint8_t b) { return b == 0xFF; });
}

} // namespace

bool slot_reads_empty() {
    std::array<std::uint8_t, kEmptySlotWindow> first{};
    return read_dump(first.data(), first.size(), 0) == first.size() &&
           all_erased(first.data(), first.size());
}

CardCheck check_reader_and_card(Reporter& r) {
    // The run names the reader it uses; this look does not.
    if (const ReaderSearch found = find_reader(r, false); found != ReaderSearch::Found) {
        if (found == ReaderSearch::Missing) {
            InfoReport report;
            report_missing_reader(r, report);
        }
        return CardCheck::NoReader;
    }
    ReaderLock lock;
    SystemClock clock;
    if (!claim_reader(lock, device_root(), r, clock))
        return CardCheck::NoReader;
    // As few commands and reads as tell a card from none: one card start and
    // one block. Anything but erased bytes is a card (or a chip still
    // erasing), and a reader that cannot be read is left to the run, which
    // says what it finds in its own words.
    std::array<std::uint8_t, kBlockSize> block{};
    if (!card_start().complete(kBlockSize) ||
        read_dump(block.data(), block.size(), 0) != block.size() ||
        !all_erased(block.data(), block.size()))
        return CardCheck::Ready;
    // Erased bytes: an erased flash card answers the chip's identify probe,
    // an empty slot does not (Info's rule).
    const int type = probe_flash_type();
    card_start();
    if (type != FLASH_TYPE_NONE || !slot_reads_empty())
        return CardCheck::Ready;
    r.show(QT_TRANSLATE_NOOP("Gui", "No card answers: the reader reads only erased bytes. Is a "
                                    "card inserted?"));
    return CardCheck::NoCard;
}

} // namespace quelpa
