#include "demo_image.h"

#include <cstring>

namespace quelpa::emu {

std::vector<std::uint8_t> make_demo_image() {
    std::vector<std::uint8_t> image(0x8000, 0xFF);
    // Bank 0 is mapped at 0xE000 at reset; the program sits at its start.
    static const std::uint8_t program[] = {
        0x78,       // sei
        0xD4,       // csh        high-speed CPU
        0xD8,       // cld
        0xA2, 0xFF, // ldx #$FF
        0x9A,       // txs
        0x80, 0xFE, // bra *     idle forever
    };
    std::memcpy(image.data(), program, sizeof program);
    static const char text[] = "QUELPA EMULATED CARD";
    std::memcpy(image.data() + 0x10, text, sizeof text);
    // Vectors at 0xFFF6..0xFFFF (IRQ2, IRQ1, timer, NMI, reset): the idle
    // loop for the interrupts, the program start for reset.
    for (int v = 0; v < 4; ++v) {
        image[0x1FF6 + 2 * v] = 0x06;
        image[0x1FF7 + 2 * v] = 0xE0;
    }
    image[0x1FFE] = 0x00;
    image[0x1FFF] = 0xE0;
    return image;
}

} // namespace quelpa::emu
