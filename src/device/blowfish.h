#pragma once
// Blowfish (ECB, 16 rounds), as the reader/writer uses it for flash payloads,
// from libgcrypt. The device reads the halves of an 8-byte block least
// significant byte first, where the standard cipher reads them most
// significant byte first: a block b0..b7 of the device is the standard block
// b3 b2 b1 b0 b7 b6 b5 b4, and its output is turned back the same way. The
// program enciphers with it and the emulated reader/writer deciphers with it.

#include <cstddef>
#include <cstdint>
#include <mutex>

struct gcry_cipher_handle;

namespace quelpa {

class Blowfish {
public:
    static constexpr std::size_t kBlockBytes = 8;

    // A context keyed with one zero byte until set_key is called (the device
    // key is always set before a payload is enciphered).
    Blowfish();
    ~Blowfish();
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    // The standard key schedule from the initial tables, whatever key came
    // before. `length` is 1 to 56 bytes (0 is taken as one zero byte); the
    // device key has 8. Every key is taken, also those the library calls
    // weak: the device does not refuse them either.
    void set_key(const std::uint8_t* key, std::size_t length);

    // One 8-byte block in place, in the device's byte order.
    void encipher_block(std::uint8_t* block) const;
    void decipher_block(std::uint8_t* block) const;

    // (length - 1) / 8 + 1 blocks in place: a length that is not a multiple
    // of 8 is rounded up to whole blocks, so the buffer must hold them.
    // A length below 1 does nothing.
    void encipher(std::uint8_t* data, long length) const;
    void decipher(std::uint8_t* data, long length) const;

private:
    void run(std::uint8_t* data, long length, bool encipher) const;

    gcry_cipher_handle* handle_ = nullptr;
    // One handle is used from one thread at a time.
    mutable std::mutex lock_;
};

} // namespace quelpa
