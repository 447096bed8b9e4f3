#pragma once
// The firmware of the emulated reader/writer, made by a fixed recipe so that
// the built-in firmware package and the emulator agree byte for byte.
//
// Page check value: CRC-16/XMODEM (the command blocks' CRC) over the 1024
// bytes of a page as the device stores them.
//
// Boot loader (4 pages at 0x08000000): its 8-byte identity text ("BOOT0301")
// followed by bytes of the generator below seeded with that text.
//
// Firmware image (24 pages at 0x08004000), for an identity text such as
// "PCE_PCB02_FW302":
//   bytes 0..15       the identity text the firmware reports, zero-padded
//   bytes 16..24573   generator bytes seeded with the identity text
//   bytes 24574..5    CRC-16/XMODEM of bytes 0..24573, little-endian; the
//                     boot loader starts the firmware only when it matches
//
// Generator: xorshift32 (x ^= x << 13; x ^= x >> 17; x ^= x << 5), seeded
// with the 32-bit FNV-1a hash of the seed text (0x811C9DC5 when that would be
// 0); each step gives the low byte of the new state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelpa::firmware_recipe {

constexpr std::size_t kPageSize = 1024;
constexpr std::size_t kBootPages = 4;
constexpr std::size_t kFirmwarePages = 24;
constexpr std::size_t kFirmwareSize = kPageSize * kFirmwarePages; // 24,576
constexpr std::size_t kIdentityField = 16;
constexpr std::size_t kImageCrcOffset = kFirmwareSize - 2;

// The boot loader the emulated device ships with, and the firmware the
// built-in package carries.
constexpr const char* kBootLoaderIdentity = "BOOT0301";
constexpr const char* kPackageIdentity = "PCE_PCB02_FW302";

// The check value of one 1024-byte page.
std::uint16_t page_check(const std::uint8_t* page);

// The 4096 bytes of a boot loader with this identity.
std::vector<std::uint8_t> boot_loader_image(const std::string& identity);

// The 24,576 bytes of a firmware reporting `identity` (cut to 16 characters).
std::vector<std::uint8_t> firmware_image(const std::string& identity);

// True when a firmware image's closing CRC matches its contents.
bool firmware_image_valid(const std::uint8_t* image);

// The identity text a firmware image reports (up to its first zero byte).
std::string firmware_image_identity(const std::uint8_t* image);

} // namespace quelpa::firmware_recipe
