// The emulated reader/writer executing whatever CMD.CMD receives. The first
// input byte chooses the card and whether blocks get a valid marker and CRC
// (without them nearly every block would be dropped at the check); then
// actions follow, each an action byte and its arguments (big-endian): whole
// command files, raw writes at an offset, truncations, reads of the device
// files and the passing of time.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device.h"
#include "device/protocol.h"
#include "flash_card.h"

using namespace quelpa;
using namespace quelpa::emu;

namespace {

// Takes bytes from the front, so seed files read in the order written.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t byte() {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    std::uint32_t number(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | byte();
        return v;
    }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        n = n < left ? n : left;
        std::vector<std::uint8_t> v(p, p + n);
        p += n;
        left -= n;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * kBlockSize)
        return 0;
    Reader in{data, size};
    const std::uint8_t setup = in.byte();
    const bool stamp = (setup & 0x80) == 0;

    ManualClock clock;
    std::unique_ptr<Card> card;
    switch (setup & 3) {
    case 0: {
        FlashCardConfig config;
        config.family = (setup & 4) ? ChipFamily::V1 : ChipFamily::V3;
        config.capacity = 0x100000;
        config.chip_erase_ms = 50;
        config.sector_erase_ms = 5;
        config.erase_never_finishes = (setup & 8) != 0;
        card = std::make_unique<FlashCard>(config, clock);
        break;
    }
    case 1:
        card = std::make_unique<HuCard>(std::vector<std::uint8_t>(0x60000, 0x5A), HuCardLayout::Split384);
        break;
    case 2:
        card = std::make_unique<HuCard>(std::vector<std::uint8_t>(0x280000, 0xA5), HuCardLayout::Banked);
        break;
    default:
        card = std::make_unique<NoCard>();
        break;
    }
    DeviceConfig config;
    config.keep_trace = false;
    config.key = {1, 2, 3, 4, 5, 6, 7, 8};
    Device device(config, std::move(card), clock);

    std::uint8_t buffer[4096];
    while (in.left > 0) {
        const std::uint8_t action = in.byte();
        if (action < 0xC0) {
            // One command file: up to 8 blocks, stamped as the program would.
            const std::size_t blocks = 1 + (action & 7);
            std::vector<std::uint8_t> bytes = in.bytes(blocks * kBlockSize);
            if (stamp)
                for (std::size_t b = 0; b + kBlockSize <= bytes.size(); b += kBlockSize)
                    stamp_block(bytes.data() + b);
            device.write_command_file(bytes.data(), bytes.size());
        } else if (action < 0xE0) {
            // A raw write at an offset, as a file system may split one.
            const std::uint64_t offset = in.number(2);
            const std::size_t length = in.number(2) & 0x3FF;
            const std::uint8_t how = in.byte();
            if (how & 1)
                device.open_command((how & 2) != 0);
            std::vector<std::uint8_t> bytes = in.bytes(length);
            device.write_command(bytes.data(), bytes.size(), offset);
        } else if (action < 0xE8) {
            device.truncate_command(in.number(3) & 0x1FFFF);
        } else if (action < 0xF8) {
            const DeviceFile file = (action & 1) ? DeviceFile::Dump : DeviceFile::Info;
            const std::uint64_t offset = in.number(4);
            const std::size_t length = in.number(2) % (sizeof buffer + 1);
            const long n = device.read(file, buffer, length, offset);
            if (n > static_cast<long>(length))
                std::abort();
        } else {
            clock.advance(in.byte());
        }
    }
    return 0;
}
