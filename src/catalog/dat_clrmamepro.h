#pragma once
// clrmamepro text DATs: the older format that emulator front ends and many
// packs still ship, the same lists as the Logiqx XML in another form:
//
//   clrmamepro (
//       name "NEC - PC Engine - TurboGrafx-16"
//       description "NEC - PC Engine - TurboGrafx-16"
//       version 20240101-000000
//   )
//   game (
//       name "Some Game (Japan)"
//       rom ( name "Some Game (Japan).pce" size 262144 crc 1A2B3C4D md5 ... sha1 ... )
//   )
//
// How it is read:
// - tokens are separated by white space; "(" and ")" outside quotes are
//   tokens of their own, also where no space sets them apart;
// - a value is a word, or a text in double quotes that may hold spaces and
//   parentheses and ends on its own line. There are no escapes: a backslash
//   is kept as it is (DATs use it in folder names), so a quoted text cannot
//   hold a double quote;
// - keys are read whatever their case ("crc" and "CRC");
// - "clrmamepro ( ... )" (or the oldest files' "emulator ( ... )") is the
//   header: its name, description and version are read as the XML header's;
//   "game", "machine" and "resource" blocks are games as in the XML, their
//   "rom" blocks entries with the same rules (size decimal or 0x hex; a
//   status "baddump" or "nodump", given as "status" or as "flags"); other
//   keys and other blocks are skipped with everything nested in them;
// - a line that starts with "#" or "//" is a comment, and a ^Z at the end of
//   the file (as old DOS tools wrote) is the end.
// As with the XML, a file that is not UTF-8 text (or holds control bytes
// other than tabs and line ends), has a quoted text or block left open, a
// ")" that closes nothing, blocks nested deeper than kMaxClrmameproDepth or
// more than kMaxEntries games is refused with one line.

#include <cstddef>
#include <string>

#include "catalog/user_dats.h"

namespace quelpa {

// Blocks nest no deeper than this (a ROM in a game is 2).
constexpr int kMaxClrmameproDepth = 16;

// Reads a clrmamepro text DAT from memory. `fallback_name` names a DAT whose
// header has no name.
DatReadResult parse_dat_clrmamepro(const char* data, std::size_t size,
                                   const std::string& fallback_name = "DAT");

// Whether the text starts as a clrmamepro DAT does: a BOM, blank lines and
// comment lines aside, its first word is "clrmamepro", "emulator", "game",
// "machine" or "resource", and a "(" follows it.
bool looks_like_clrmamepro(const char* data, std::size_t size);

} // namespace quelpa
