#include "buffers.h"

#include <cstdlib>
#include <memory>

namespace quelpa {

std::uint8_t* rom_buffer() {
    // Reserved on first use, so programs that never touch a device (the ROM
    // tools, most of the CLI) do not pay for 8 MiB.
    // calloc takes zeroed pages from the system as they are first touched,
    // so a 1 MiB image does not pay for clearing 8 MiB.
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    static const std::unique_ptr<std::uint8_t, Free> buffer(
        static_cast<std::uint8_t*>(std::calloc(kRomBufferSize, 1)));
    return buffer.get();
}

std::uint8_t* work_buffer() {
    static std::uint8_t buffer[kWorkBufferSize];
    return buffer;
}

} // namespace quelpa
