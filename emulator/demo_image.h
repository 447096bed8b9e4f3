#pragma once
// A small PC Engine program image, generated the same way every time, for a
// card that should hold something real: it starts at 0xE000 through its
// reset vector, sets the CPU up and idles. 32 KiB, PC Engine byte form.

#include <cstdint>
#include <vector>

namespace quelpa::emu {

std::vector<std::uint8_t> make_demo_image();

} // namespace quelpa::emu
