#pragma once
// The two process-wide buffers the device operations share. Only one device
// operation runs at a time (the window's busy state, the CLI's single
// command), so they need no lock.

#include <cstdint>

namespace quelpa {

// The card image: what a dump reads (a flash card up to its 8 MiB, and
// behind it its second pass) and what a flash writes.
constexpr int kRomBufferSize = 16 * 1024 * 1024;
// The most a flash writes: the largest chip's bytes.
constexpr int kFlashImageMax = 8 * 1024 * 1024;
// Card headers, the empty pattern behind them, the info reply and each
// write piece.
constexpr int kWorkBufferSize = 16 * 1024;

std::uint8_t* rom_buffer();
std::uint8_t* work_buffer();

} // namespace quelpa
