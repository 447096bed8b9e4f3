#pragma once
// The region check of American cards and its patch. At start-up such a card
// reads the I/O port at $1000 and tests bit 6, which is set on a PC Engine
// and clear on a TurboGrafx-16:
//     AD 00 10   LDA $1000
//     29 40      AND #$40
//     F0 xx      BEQ game        (not taken on a PC Engine: the card stops)
// Turning BEQ into BRA (F0 -> 80) lets the card run on both consoles. In the
// bit-reversed TurboGrafx-16 form the same bytes appear bit-reversed, and the
// patch is written in that form too. No allocation, no I/O.

#include <cstdint>

namespace quelpa {

// Bytes of one check, from LDA to the BEQ's operand.
constexpr std::int32_t kRegionCheckLength = 7;
// Offset of the branch opcode within a check.
constexpr std::int32_t kRegionBranchOffset = 5;

// Finds the region checks of an image in either form: writes the offset of
// each check's first byte (in ascending order) to `offsets`, at most `max` of
// them, and returns how many the image holds (which may be more than `max`).
// Only whole sequences count: one cut off by the end of the image does not.
std::int32_t findRegionChecks(const std::uint8_t* data, std::int32_t length, std::int32_t* offsets,
                              std::int32_t max);

// Turns every region check's BEQ into BRA, in the form the check was found
// in, and returns how many were patched. A patched image has no checks left,
// so patching twice changes nothing more.
std::int32_t patchRegionChecks(std::uint8_t* data, std::int32_t length);

} // namespace quelpa
