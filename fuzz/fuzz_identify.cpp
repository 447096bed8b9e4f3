// Card identification on whatever a card (or a file) holds in its first
// 8 KiB, and the checksums it rests on.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "catalog/identify.h"

using namespace quelpa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2 * kIdentifyBytes)
        return 0;
    // identify_card reads kIdentifyBytes; a short input is padded as an
    // erased card reads.
    std::vector<std::uint8_t> image(data, data + size);
    if (image.size() < static_cast<std::size_t>(kIdentifyBytes))
        image.resize(kIdentifyBytes, 0xFF);

    CardInfo info;
    info.title = "unchanged";
    const bool found = identify_card(image.data(), info);
    if (found && (info.title.empty() || info.year.size() != 4))
        std::abort();
    if (!found && info.title != "unchanged")
        std::abort();

    // A CRC-32 continued over two parts equals the CRC-32 of the whole.
    const std::size_t half = size / 2;
    const std::uint32_t whole = crc32(size, data);
    const std::uint32_t parts = crc32_update(crc32_update(0, data, half), data + half, size - half);
    if (whole != parts)
        std::abort();
    (void)sha1(data, size);
    return 0;
}
