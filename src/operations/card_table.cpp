/*
 * Turns the outcome of one card's flash into table text. card_table_line takes the chip, the
 * verify word and the CRC-32 from the helpers before it and lists them in the column order
 * card_table_head names, so a column changed in one must change in the other.
 */
#include "operations/card_table.h"

#include <cstdio>

#include "operations/flash_chip.h"

namespace quelpa {

const char* card_chip_word(int type) {
    return flash_chip_name(type);
}

// The first test that holds gives the word, so the order matters: read_back means "differs" only
// because verified was ruled out before it.
const char* card_verify_word(const FlashOutcome& o, bool verify) {
    if (o.verified)
        return QT_TRANSLATE_NOOP("CardTable", "verified");
    if (o.read_back)
        return QT_TRANSLATE_NOOP("CardTable", "differs");
    if (!verify && o.ok)
        return QT_TRANSLATE_NOOP("CardTable", "not-verified");
    if (o.stopped)
        return QT_TRANSLATE_NOOP("CardTable", "stopped");
    // With a verify asked for, bytes written but no read-back and no stop leave the read-back as
    // what failed; otherwise the flash ended before it got that far.
    return o.written_bytes > 0 && verify ? QT_TRANSLATE_NOOP("CardTable", "not-read")
                                         : QT_TRANSLATE_NOOP("CardTable", "not-reached");
}

std::string card_crc_text(const FlashOutcome& o) {
    if (!o.read_back)
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(o.readback_crc32));
    return text;
}

Text card_table_head() {
    return Text("CardTable",
                QT_TRANSLATE_NOOP("CardTable", "Card, chip, sectors erased, written, "
                                               "kept, verify, time, CRC-32 read back:"));
}

Text card_table_line(const CardRow& row, bool verify) {
    const FlashOutcome& o = row.outcome;
    char seconds[32];
    // Milliseconds become seconds with one decimal: 1449 gives "1.4".
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(row.ms) / 1000.0);
    return Text(nullptr, "%1, %2, %3, %4, %5, %6, %7, %8",
                {std::to_string(row.number), std::string(card_chip_word(o.type)),
                 std::to_string(o.sectors_erased), std::to_string(o.sectors_written),
                 std::to_string(o.sectors_kept), Text("CardTable", card_verify_word(o, verify)),
                 Text("CardTable", QT_TRANSLATE_NOOP("CardTable", "%1 s"), {std::string(seconds)}),
                 card_crc_text(o)});
}

} // namespace quelpa
