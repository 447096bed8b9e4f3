#pragma once
// Blowfish (ECB, 16 rounds) with the published initial tables, as the
// reader/writer uses it for flash payloads: the halves of an 8-byte block are
// read least significant byte first (a reference Blowfish that reads them
// most significant byte first gives the same result on b3 b2 b1 b0 b7 b6 b5
// b4, with its output reversed the same way). The program enciphers with it
// and the emulated reader/writer deciphers with it.

#include <cstddef>
#include <cstdint>

namespace quelpa {

class Blowfish {
public:
    static constexpr std::size_t kBlockBytes = 8;

    // A context holding the initial tables, keyed with nothing yet.
    Blowfish();

    // Resets the tables to their initial values and runs the standard key
    // schedule: every P word is XORed with four key bytes taken cyclically,
    // the first as the most significant byte; then the all-zero block is
    // enciphered repeatedly into the P-array and the S-boxes (521 times).
    // `length` is 1 to 56 bytes; the device key has 8.
    void set_key(const std::uint8_t* key, std::size_t length);

    // One block as two 32-bit halves.
    void encipher(std::uint32_t& left, std::uint32_t& right) const;
    void decipher(std::uint32_t& left, std::uint32_t& right) const;

    // One 8-byte block in place, in the device's byte order.
    void encipher_block(std::uint8_t* block) const;
    void decipher_block(std::uint8_t* block) const;

    // (length - 1) / 8 + 1 blocks in place: a length that is not a multiple
    // of 8 is rounded up to whole blocks, so the buffer must hold them.
    // A length below 1 does nothing.
    void encipher(std::uint8_t* data, long length) const;
    void decipher(std::uint8_t* data, long length) const;

private:
    std::uint32_t round_function(std::uint32_t x) const;

    std::uint32_t p_[18];
    std::uint32_t s_[4][256];
};

} // namespace quelpa
