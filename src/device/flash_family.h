#pragma once
// The flash chip families a rewritable card carries, as one table: a row per
// family with what the program needs to know of it to probe, erase, write
// and read it. The flash, the dump, Info and the emulated card all look a
// family up here rather than comparing types where they need a fact.

#include <cstddef>
#include <cstdint>

#include "device/platform/platform.h"

namespace quelpa {

constexpr int FLASH_TYPE_V1 = 5;   // answers at address set A (0x555 / 0x2AA)
constexpr int FLASH_TYPE_V3 = 3;   // answers at address set B (0xAAA / 0x555)
constexpr int FLASH_TYPE_NONE = 0; // no flash chip answered

// The card's address space: one window of the chip.
constexpr std::uint32_t kFlashWindowBytes = 0x100000;

// How the chip is addressed for the CFI query: an x8 chip takes the query at
// 0x55 and answers byte k of the query structure at card address k; an x16
// chip wired in byte mode takes it at 0xAA and answers byte k at 2k (and
// again at 2k + 1).
enum class CfiAddressing { X8, ByteMode };

using FlashWriter = platform::WriteResult (*)(std::uint32_t address, std::uint8_t* data,
                                              long length);

struct FlashFamily {
    int type;         // FLASH_TYPE_V1 or FLASH_TYPE_V3
    const char* name; // in logs, tables, reports and the kept erase times
    // The JEDEC unlock addresses ("set A" or "set B").
    char address_set;
    std::uint32_t first;
    std::uint32_t second;
    // How images are written: the command block's opcode, the writer that
    // makes its blocks (device/flash_write.h) and the data bytes a block carries.
    std::uint16_t write_opcode;
    FlashWriter writer;
    std::size_t block_data;
    // The identify answer the emulated chip gives at card addresses 0 and 1.
    std::uint8_t manufacturer;
    std::uint8_t device;
    // The chip's size when it gives no CFI answer, and how many 1 MiB windows
    // the card's register block opens on it: the most the program uses of it.
    std::uint32_t capacity;
    int windows;
    // The card maps the upper 2 MiB of a 2.5 MiB image in banks, as the
    // 2.5 MiB card does; without it such an image is cut to its first 1 MiB.
    bool bank_mapper;
    // The chip takes a sector erase; without it only the whole chip is erased.
    bool sector_erase;
    CfiAddressing cfi;
    // Where the CFI query command (0x98) goes.
    std::uint32_t cfi_query_address;
};

// Every family, V1 first.
const FlashFamily* flash_families_begin();
const FlashFamily* flash_families_end();

// The row of `type`; null for FLASH_TYPE_NONE or an unknown type.
const FlashFamily* flash_family(int type);

// The family's name: "V1", "V3", or "none" for any other type.
const char* flash_chip_name(int type);

// The bytes of a family's chip the program uses: what the chip's CFI answer
// says (`cfi_bytes`, 0 when it gave none), at most the family's windows;
// the family's capacity when it gave none. 0 for no family.
std::uint32_t usable_capacity(int type, std::uint32_t cfi_bytes);

} // namespace quelpa
