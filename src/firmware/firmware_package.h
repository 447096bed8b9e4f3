#pragma once
// The firmware package the program carries: the device firmware it brings
// a reader/writer up to, with the check values that decide which pages need
// writing and which boot loader the package fits.
//
// Package file layout (24,648 bytes, 16-bit values little-endian):
//   0      boot_check[4]   check value of boot loader page i (0x08000000 + 1024 i)
//   8      model_id[16]    model text and version, e.g. "PCE_PCB02_FW302", zero-padded
//   24     page_check[24]  check value of firmware page k (0x08004000 + 1024 k)
//   72     payload         24,576 bytes, page k at 1024 k; opaque to the program
// The build embeds one such file (see src/firmware/CMakeLists.txt).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quelpa {

constexpr std::size_t kFirmwareBootPages = 4;
constexpr std::size_t kFirmwarePages = 24;
constexpr std::size_t kFirmwarePayloadSize = 24576;
constexpr std::size_t kFirmwareModelIdSize = 16;
constexpr std::size_t kFirmwarePackageFileSize =
    2 * kFirmwareBootPages + kFirmwareModelIdSize + 2 * kFirmwarePages + kFirmwarePayloadSize;

struct FirmwarePackage {
    std::array<std::uint16_t, kFirmwareBootPages> boot_check{};
    std::string model_id;
    std::array<std::uint16_t, kFirmwarePages> page_check{};
    // Masked in place with the device key while an update runs, and always
    // restored before the update returns.
    std::array<std::uint8_t, kFirmwarePayloadSize> payload{};

    // The version: the decimal digits from character 12 of model_id.
    int version() const;
};

// Reads a package file image of kFirmwarePackageFileSize bytes.
FirmwarePackage parse_firmware_package(const std::uint8_t* file);

// The built-in package, made once on first use; process-wide and writable
// because the update masks its payload in place.
FirmwarePackage& builtin_firmware_package();

// The embedded package file.
extern const std::uint8_t kBuiltinFirmwarePackage[kFirmwarePackageFileSize];

} // namespace quelpa
