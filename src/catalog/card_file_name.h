#pragma once
// The file name a dump proposes for a card: "Alien Crush (USA).pce" for a card
// of the list ("1941 - Counter Attack (Japan).sgx" for a SuperGrafx card, the
// extension emulators run SuperGrafx mode by), "Unknown card 256 KiB
// 1a2b3c4d.pce" for one it does not know (its size and the CRC-32 of its
// image). Characters a file system refuses
// (Windows' <>:"/\|?*, control characters) become '_', and trailing dots and
// spaces go.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelpa {

// The name for card-table row `row`: .sgx for a SuperGrafx card, else .pce.
std::string card_file_name(int row);

// The name for an unknown card of `size` bytes whose image has this CRC-32.
std::string unknown_card_file_name(std::int32_t size, std::uint32_t crc32);

// `name` with the characters a file system refuses replaced.
std::string safe_file_name(const std::string& name);

// `name` cut to at most `max_bytes` at a UTF-8 character boundary; a name
// with an extension (a dot and up to 7 letters or digits, with a letter
// among them) keeps it whole and loses bytes before it.
std::string cut_keeping_extension(const std::string& name, std::size_t max_bytes);

// A name from a DAT (a ROM's or a game's) made fit to save a dump under on
// every system: safe_file_name's characters replaced; ending in .pce (.sgx
// when `supergrafx`), an existing .pce or .sgx kept and any other extension
// replaced; never starting with a dot or a space, never "." or "..", never
// a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, in any case and with any extension: "CON_.pce"), and at most
// 200 bytes, its extension kept.
std::string dat_rom_file_name(const std::string& name, bool supergrafx);

} // namespace quelpa
