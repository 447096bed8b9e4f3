// quelpa-fwpack OUT: writes the built-in firmware package, the firmware of
// the emulated reader/writer, in the package file layout of
// firmware/firmware_package.h. The build embeds the file it writes unless
// QUELPA_FIRMWARE_PACKAGE names another one.

#include "firmware/package/recipe.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace quelpa::firmware_recipe;

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quelpa-fwpack OUT\n");
        return 2;
    }
    const std::vector<std::uint8_t> boot = boot_loader_image(kBootLoaderIdentity);
    const std::vector<std::uint8_t> payload = firmware_image(kPackageIdentity);

    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < kBootPages; ++i)
        put16(out, page_check(boot.data() + i * kPageSize));
    char model[kIdentityField] = {};
    std::memcpy(model, kPackageIdentity, std::strlen(kPackageIdentity));
    out.insert(out.end(), model, model + kIdentityField);
    for (std::size_t k = 0; k < kFirmwarePages; ++k)
        put16(out, page_check(payload.data() + k * kPageSize));
    out.insert(out.end(), payload.begin(), payload.end());

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "quelpa-fwpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
