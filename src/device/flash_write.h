#pragma once
// The flash writers: they cut a stretch of card data into OP_WRITE_V1 or
// OP_WRITE_V3 blocks, encipher the parts the device expects enciphered, and
// send all blocks of one call in one CMD.CMD. The caller's data are
// enciphered in place and stay so.
//
// Both return what the platform reported for the CMD.CMD write. A call the
// blocks cannot carry safely is refused before anything is enciphered or
// sent (the result then has created == false): more than
// kFlashMaxBlocks blocks; flash_write_v1 at address 0 with fewer than 256
// bytes; flash_write_v3 whose last piece is shorter than one cipher block.

#include "device/platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace quelpa {

// The process-wide block buffer both writers share.
constexpr std::size_t kFlashBlockBufferSize = 3145728;
constexpr std::size_t kFlashMaxBlocks = kFlashBlockBufferSize / 512;

// Bytes enciphered at the start of a 1 MiB window by flash_write_v1.
constexpr long kWriteV1EncipheredBytes = 256;

// `length` bytes of `data` as OP_WRITE_V1 blocks of 502 bytes from card
// address `address` (within the current 1 MiB window). At address 0 the first
// 256 bytes are enciphered first. A length below 1 sends an empty CMD.CMD.
platform::WriteResult flash_write_v1(std::uint32_t address, std::uint8_t* data, long length);

// `length` bytes of `data` as OP_WRITE_V3 blocks of 498 bytes from
// `address`; the first 8 bytes of every piece are enciphered. A length below
// 1 sends an empty CMD.CMD.
platform::WriteResult flash_write_v3(std::uint32_t address, std::uint8_t* data, long length);

} // namespace quelpa
