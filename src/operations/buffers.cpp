#include "buffers.h"

#include <memory>

namespace quelpa {

std::uint8_t* rom_buffer() {
    // Reserved on first use, so programs that never touch a device (the ROM
    // tools, most of the CLI) do not pay for 8 MiB.
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kRomBufferSize]());
    return buffer.get();
}

std::uint8_t* work_buffer() {
    static std::uint8_t buffer[kWorkBufferSize];
    return buffer;
}

} // namespace quelpa
