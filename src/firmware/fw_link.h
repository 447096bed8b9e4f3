#pragma once
// The firmware-mode link: the device seen from the firmware update, in its
// normal firmware and in its boot loader. It has its own drive scan, reader
// and sender, separate from the normal-mode link, and builds the same
// command blocks (device/protocol.h).
//
// Where it differs from the normal-mode link:
//   - the scan walks the removable volumes in discovery's order, skipping
//     drives A..C where there are drive letters, with no label test; the
//     identity read is 16 bytes and is tested only when an id is given;
//   - every read of fewer than 1024 bytes is one 2048-byte read at the
//     offset rounded down to 1024, from which the wanted bytes are copied;
//   - senders give the bytes written (0 on failure) and build their blocks
//     in buffers of their own.
// The operations report nothing; the update decides what to say. Only one
// user at a time: the state below is not guarded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/platform/platform.h"

namespace quelpa {

// Scans for the device (letter 0) or tests only the drive with that letter
// ('D'..'Z'). With an id, the identity's first three characters must equal
// it. On success fw_root() names the device's volume and fw_identity()
// holds its identity; on failure fw_root() is empty, so nothing is sent to
// a wrong drive.
bool fw_find_device(char letter = 0, const char* id = nullptr);

// The volumes fw_find_device scans, in its order (drives A..C left out).
// With `chosen_only` false, a reader chosen in the window does not cut the
// list down (a reader that restarts may come back on another mount), but
// --device and QUELPA_DEVICE still do.
std::vector<platform::Volume> fw_volumes(bool chosen_only = true);
// Makes `volume` the device when its identity can be read and (with an id)
// begins with it, as fw_find_device does for each volume it scans.
bool fw_use_volume(const platform::Volume& volume, const char* id);
// Forgets the device: nothing is sent until a scan finds one again.
void fw_forget_device();

// The drive letter of the device or of the last drive tried ('A'..'Z'), 0
// where volumes have no letters.
char fw_drive();
// The root of the device's volume; empty when no scan has succeeded.
const std::string& fw_root();
// The label of the device's volume.
const std::string& fw_label();
// The identity text of the last scan: 16 bytes followed by a zero byte.
const char* fw_identity();
// The path of a file on the device's volume.
std::string fw_path(const char* name);

constexpr std::size_t kFwReadSize = 2048;
constexpr std::size_t kFwReadAlign = 1024;
constexpr std::size_t kFwIdentitySize = 16;

// Reads `count` bytes of the file at `path` from `offset` into `dst`,
// uncached. Below 1024 bytes this is one 2048-byte read at `offset` rounded
// down to a multiple of 1024. Gives the bytes read, 0 on failure (also when
// the file ends before the wanted bytes).
std::size_t fw_read_file(const std::string& path, std::uint8_t* dst, std::size_t count,
                         std::uint64_t offset);

// Stamps every 512-byte block (marker, CRC) and writes them all as CMD.CMD
// in one write. Gives the bytes written, 0 when not all of them were.
std::size_t fw_send_commands(std::uint8_t* blocks, std::size_t size);

enum class BootTarget { BootLoader, Firmware };

// OP_SET_BOOT_TARGET with "BOOT" (boot loader) or four 0xFF (firmware).
std::size_t fw_set_boot_target(BootTarget target);
// OP_RESTART.
std::size_t fw_restart();
// OP_UPDATE_BEGIN; 512 when it was written, 0 when not.
std::size_t fw_update_begin();
// OP_PAGE_ERASE of the page at `address`.
std::size_t fw_page_erase(std::uint32_t address);
// OP_PAGE_CHECK of the page at `address`, then the 2-byte little-endian
// reply. 0 when the request could not be sent or the reply read (a page
// whose check value is 0 looks the same).
std::uint16_t fw_page_check(std::uint32_t address);
// `length` bytes (a multiple of 256) as OP_PAGE_WRITE blocks of 256 bytes,
// the address advancing by 256 per block, all in one command file. Gives the
// bytes written, 0 on failure or a bad length.
std::size_t fw_page_write(std::uint32_t address, const std::uint8_t* data, std::size_t length);
// OP_REQUEST_INFO, then `count` bytes of the reply. False when the request
// was not sent or the reply could not be read.
bool fw_request_info(std::uint8_t* dst, std::size_t count);

} // namespace quelpa
