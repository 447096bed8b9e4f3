#pragma once
// In-memory transforms of HuCard images: the bit-reversed TurboGrafx-16 form,
// form detection by the reset vector, header stripping and size
// normalisation. No I/O, no allocation.

#include <cstdint>
#include <string>

namespace quelpa {

// The byte form of an image. The values are stored by card identification.
enum class RomForm : int { Pce = 1, Tgx = 0, Unknown = -1 };

// Bit i of `b` becomes bit 7 - i.
std::uint8_t reverseBits(std::uint8_t b);

// Bit-reverses `length` bytes in place.
void reverseBits(std::uint8_t* data, std::int32_t length);

// Classifies an image by its reset vector in the first 8 KiB.
RomForm detectRomForm(const std::uint8_t* data, std::int32_t length);

// Bit-reverse the whole image when it is detected as the other form.
void toPceForm(std::uint8_t* data, std::int32_t length);
void toTgxForm(std::uint8_t* data, std::int32_t length);

// Drops a 512-byte leading header: when length % 4096 == 512, the rest moves
// down to offset 0 and `length` shrinks by 512.
void stripHeader(std::uint8_t* data, std::int32_t& length);

// The value of the bytes that mirrorRom leaves without image data: an erased
// flash reads 0xFF, so outputs are reproducible and match a blank card.
constexpr std::uint8_t kMirrorFill = 0xFF;

// Largest result of mirrorRom, and the least the destination must hold.
constexpr std::int32_t kMirrorMaxLength = 0x280000;

// Normalises the image to a standard card size (128 KiB, 256 KiB, 512 KiB,
// 1 MiB or 2.5 MiB) into `dst` (at least kMirrorMaxLength bytes, not
// overlapping `src`) and returns the new length. Bytes of the result that the
// image does not fill are kMirrorFill.
std::int32_t mirrorRom(const std::uint8_t* src, std::int32_t length, std::uint8_t* dst);

// Why an image file is refused for its size, for messages: "is 3146240
// bytes (3145728 without its 512-byte header), more than the 2621440 bytes
// (2.5 MiB) " + `holds`. `size` is the file's length; `header` tells
// whether a 512-byte header is left out before the limit applies.
std::string imageTooLarge(std::int64_t size, bool header, std::int64_t limit,
                          const std::string& holds);

} // namespace quelpa
