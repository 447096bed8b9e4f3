#pragma once
// The words of the table of a run of cards, one writer for the command
// line's table and JSON rows and the window's lines: the chip, the verify
// as one word, the CRC-32 read back.

#include <string>

#include "operations/card_run.h"
#include "romtools/text.h"

namespace quelpa {

// "V1", "V3" or "none" (flash_chip_name).
const char* card_chip_word(int type);

// A card's verify as one word: verified, differs (read back, not the
// image), not-read (the read-back failed), not-verified (the run does not
// verify), stopped (a stop ended the card's flash once its erase had begun:
// the card is partly written), or not-reached (the card's flash ended
// before the verify otherwise).
// Marked for translation under "CardTable"; the command line prints them as
// they are.
const char* card_verify_word(const FlashOutcome& outcome, bool verify);

// The CRC-32 of what the verify read back, as 8 hex digits; "-" when the
// card was not read back.
std::string card_crc_text(const FlashOutcome& outcome);

// The window's table: a head line naming the columns, then one line a card
// ("2, V3, 2, 2, 0, verified, 1.4 s, 0a1b2c3d").
Text card_table_head();
Text card_table_line(const CardRow& row, bool verify);

} // namespace quelpa
