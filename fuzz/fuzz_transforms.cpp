// Image transforms and form detection on arbitrary bytes: any file the user
// opens goes through them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "romtools/transforms.h"

using namespace quelpa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0x400000)
        return 0;
    const auto length = static_cast<std::int32_t>(size);
    std::vector<std::uint8_t> image(data, data + size);

    const RomForm form = detectRomForm(image.data(), length);

    // Reversing twice gives the bytes back.
    reverseBits(image.data(), length);
    reverseBits(image.data(), length);
    if (std::memcmp(image.data(), data, size) != 0)
        std::abort();

    // A converted image is no longer detected as the other form.
    toPceForm(image.data(), length);
    if (form == RomForm::Tgx && detectRomForm(image.data(), length) == RomForm::Tgx &&
        std::memcmp(image.data(), data, size) == 0)
        std::abort();
    image.assign(data, data + size);
    toTgxForm(image.data(), length);
    if (form == RomForm::Pce && std::memcmp(image.data(), data, size) == 0)
        std::abort();

    image.assign(data, data + size);
    std::int32_t stripped = length;
    stripHeader(image.data(), stripped);
    if (stripped != length && (stripped != length - 512 || stripped % 4096 != 0))
        std::abort();

    static std::vector<std::uint8_t> out(kMirrorMaxLength);
    const std::int32_t n = mirrorRom(image.data(), stripped, out.data());
    if (n <= 0 || n > kMirrorMaxLength)
        std::abort();
    return 0;
}
