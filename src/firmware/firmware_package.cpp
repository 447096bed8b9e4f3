/*
 * Splits a package image into its fields by moving one pointer through them in file order, and
 * keeps one shared copy of the embedded package.
 */
#include "firmware/firmware_package.h"

#include "device/protocol.h"
#include "firmware/identity.h"

#include <cstring>

namespace quelpa {

int FirmwarePackage::version() const {
    return identity_version(model_id.c_str(), model_id.size());
}

FirmwarePackage parse_firmware_package(const std::uint8_t* file) {
    FirmwarePackage p;
    const std::uint8_t* at = file;
    for (std::uint16_t& v : p.boot_check) {
        v = get_le16(at);
        at += 2;
    }
    const char* model = reinterpret_cast<const char*>(at);
    // Stops at the padding or after 16 bytes, so a text that fills the field needs no terminator.
    p.model_id.assign(model, strnlen(model, kFirmwareModelIdSize));
    at += kFirmwareModelIdSize;
    for (std::uint16_t& v : p.page_check) {
        v = get_le16(at);
        at += 2;
    }
    std::memcpy(p.payload.data(), at, kFirmwarePayloadSize);
    return p;
}

FirmwarePackage& builtin_firmware_package() {
    // The language makes this first initialization thread-safe, but not later changes to the
    // payload.
    static FirmwarePackage package = parse_firmware_package(kBuiltinFirmwarePackage);
    return package;
}

} // namespace quelpa
