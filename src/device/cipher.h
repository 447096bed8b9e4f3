#pragma once
// The payload cipher of flash writes: one process-wide Blowfish context keyed
// with the 8-byte device key of the flash run (the first bytes of the reply
// to OP_REQUEST_INFO). Unguarded: one flash run at a time uses it.

#include <cstdint>

namespace quelpa {

// Keys the process-wide context with 8 bytes (kDeviceKeySize).
void cipher_set_key(const std::uint8_t* key);

// Enciphers (length - 1) / 8 + 1 blocks of `data` in place, in the device's
// byte order; a length below 1 does nothing.
void cipher_encipher(std::uint8_t* data, long length);

} // namespace quelpa
