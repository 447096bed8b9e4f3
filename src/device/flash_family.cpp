#include "device/flash_family.h"

#include <algorithm>

#include "device/flash_write.h"
#include "device/protocol.h"

namespace quelpa {

namespace {

// V1: an x8 JEDEC chip of 1 MiB (one window, no bank mapper), erased only
// whole. V3: an x16 chip in byte mode of 8 MiB, 64 KiB sectors, with the
// card's bank mapper for the 2.5 MiB layout.
constexpr FlashFamily kFamilies[] = {
    {FLASH_TYPE_V1, "V1", 'A', 0x555, 0x2AA, OP_WRITE_V1, flash_write_v1, kWriteV1MaxData, 0x01,
     0x7E, 0x100000, 1, false, false, CfiAddressing::X8, 0x55},
    {FLASH_TYPE_V3, "V3", 'B', 0xAAA, 0x555, OP_WRITE_V3, flash_write_v3, kWriteV3MaxData, 0xC2,
     0xCB, 0x800000, 8, true, true, CfiAddressing::ByteMode, 0xAA},
};

} // namespace

const FlashFamily* flash_families_begin() {
    return std::begin(kFamilies);
}

const FlashFamily* flash_families_end() {
    return std::end(kFamilies);
}

const FlashFamily* flash_family(int type) {
    for (const FlashFamily& f : kFamilies)
        if (f.type == type)
            return &f;
    return nullptr;
}

const char* flash_chip_name(int type) {
    const FlashFamily* f = flash_family(type);
    return f ? f->name : "none";
}

std::uint32_t usable_capacity(int type, std::uint32_t cfi_bytes) {
    const FlashFamily* f = flash_family(type);
    if (!f)
        return 0;
    if (cfi_bytes == 0)
        return f->capacity;
    return std::min<std::uint32_t>(cfi_bytes,
                                   static_cast<std::uint32_t>(f->windows) * kFlashWindowBytes);
}

} // namespace quelpa
