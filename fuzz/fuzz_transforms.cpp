// Image transforms and form detection on arbitrary bytes: any file the user
// opens goes through them. The first input byte chooses the image length:
// below 0x80 the rest of the input as it is; otherwise one of the lengths
// the transforms treat apart, filled by repeating the rest of the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "romtools/region.h"
#include "romtools/transforms.h"

using namespace quelpa;

namespace {

constexpr std::int32_t kLengths[] = {0x1FFF,   0x2000,   0x2200,   0x20000,  0x20200,  0x30000,
                                     0x30200,  0x40000,  0x60000,  0x60200,  0x80000,  0xC0000,
                                     0xC0200,  0x100000, 0x100200, 0x180000, 0x280000, 0x280200,
                                     0x2FFFFF, 0x300000};

std::vector<std::uint8_t> reversed(std::vector<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes)
        b = reverseBits(b);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0x10000)
        return 0;
    std::vector<std::uint8_t> input;
    if (data[0] < 0x80) {
        input.assign(data + 1, data + size);
    } else {
        input.resize(static_cast<std::size_t>(kLengths[data[0] % (sizeof kLengths / sizeof *kLengths)]), 0xFF);
        if (size > 1)
            for (std::size_t i = 0; i < input.size(); ++i)
                input[i] = data[1 + i % (size - 1)];
    }
    const auto length = static_cast<std::int32_t>(input.size());
    std::vector<std::uint8_t> image = input;
    const RomForm form = detectRomForm(image.data(), length);

    // Reversing twice gives the bytes back.
    reverseBits(image.data(), length);
    if (image != reversed(input))
        std::abort();
    reverseBits(image.data(), length);
    if (image != input)
        std::abort();

    // Each conversion reverses exactly the images of the other form.
    toPceForm(image.data(), length);
    if (image != (form == RomForm::Tgx ? reversed(input) : input))
        std::abort();
    image = input;
    toTgxForm(image.data(), length);
    if (image != (form == RomForm::Pce ? reversed(input) : input))
        std::abort();

    // Region checks: found in order and whole; the patch changes only their
    // branch bytes, leaves none behind, and treats both forms alike.
    static std::int32_t offsets[64];
    const std::int32_t found = findRegionChecks(input.data(), length, offsets, 64);
    for (std::int32_t i = 0; i < found && i < 64; ++i)
        if (offsets[i] < (i ? offsets[i - 1] + 1 : 0) ||
            offsets[i] + kRegionCheckLength > length)
            std::abort();
    image = input;
    if (patchRegionChecks(image.data(), length) != found ||
        patchRegionChecks(image.data(), length) != 0)
        std::abort();
    std::int32_t changed = 0;
    for (std::int32_t i = 0; i < length; ++i)
        changed += image[static_cast<std::size_t>(i)] != input[static_cast<std::size_t>(i)];
    if (changed != found)
        std::abort();
    std::vector<std::uint8_t> mirrorImage = reversed(input);
    patchRegionChecks(mirrorImage.data(), length);
    if (mirrorImage != reversed(image))
        std::abort();

    image = input;
    std::int32_t stripped = length;
    stripHeader(image.data(), stripped);
    if (stripped != length &&
        (stripped != length - 512 || stripped % 4096 != 0 ||
         std::memcmp(image.data(), input.data() + 512, static_cast<std::size_t>(stripped)) != 0))
        std::abort();

    static std::vector<std::uint8_t> out(kMirrorMaxLength);
    const std::int32_t n = mirrorRom(image.data(), stripped, out.data());
    if (n <= 0 || n > kMirrorMaxLength || n < (stripped < kMirrorMaxLength ? stripped : kMirrorMaxLength))
        std::abort();
    return 0;
}
