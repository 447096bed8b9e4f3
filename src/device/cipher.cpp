/*
 * Keeps one Blowfish context for the whole process, so a key set here applies to every later
 * cipher_encipher call.
 */
#include "device/cipher.h"

#include "device/blowfish.h"
#include "device/protocol.h"

namespace quelpa {

namespace {
// Built on first use.
Blowfish& context() {
    static Blowfish bf;
    return bf;
}
} // namespace

void cipher_set_key(const std::uint8_t* key) {
    context().set_key(key, kDeviceKeySize);
}

void cipher_encipher(std::uint8_t* data, long length) {
    context().encipher(data, length);
}

} // namespace quelpa
