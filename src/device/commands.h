#pragma once
// The normal-mode senders and readers of the command-file protocol. Every
// call needs a successful find_device() first; without one nothing is sent
// and nothing is read.
//
// Senders return what the platform reported for the CMD.CMD write, so a
// caller can refuse to report success when the blocks never reached the
// device; WriteResult::complete(bytes) says whether all of them did.

#include "device/platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelpa {

using platform::WriteResult;

// Stamps every 512-byte block of `blocks` (marker 'Z', CRC in bytes 510 and
// 511), then creates or truncates CMD.CMD on the device and writes the whole
// buffer in one write. `size` is a multiple of 512.
WriteResult send_commands(std::uint8_t* blocks, std::size_t size);

// Reads `length` bytes of DUMP.ROM (the card's address space) from `offset`.
std::size_t read_dump(std::uint8_t* dst, std::size_t length, std::uint64_t offset);

// Creates or truncates a host file and writes `size` bytes in one write.
// Returns the bytes written; 0 when the file cannot be created or the data
// did not reach the disk.
std::size_t write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// One OP_CARD_START block.
WriteResult card_start();

// One OP_BUS_WRITE block: `value` to card address `address` (24 bits).
WriteResult bus_write(std::uint32_t address, std::uint8_t value);

// `count` OP_BUS_WRITE blocks in one CMD.CMD, entry i in block i, so the
// device carries them out in this order. The callers send at most 10.
WriteResult bus_write_batch(const std::uint32_t* addresses, const std::uint8_t* values, int count);

// Sends OP_REQUEST_INFO and reads the 2048-byte reply at offset 0 of
// VARNOKIO.DMP into `dst` (at least kInfoReplySize bytes). Returns the bytes
// read; 0, with `dst` unchanged, when the request could not be sent (the
// file would hold an older reply) or the reply cannot be read.
std::size_t request_info(std::uint8_t* dst);

} // namespace quelpa
