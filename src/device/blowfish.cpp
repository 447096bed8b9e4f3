#include "device/blowfish.h"

#include "device/gcrypt_init.h"

#include <gcrypt.h>

#include <cstdlib>
#include <cstdio>
#include <utility>

namespace quelpa {

namespace {

// The device's block and the standard one differ by the order of the bytes
// of each 4-byte half; the same turn takes either to the other.
void turn_halves(std::uint8_t* block) {
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
}

// Fails loudly: a cipher that cannot be opened or keyed would send the
// device payloads it deciphers into garbage.
[[noreturn]] void give_up(const char* what, gcry_error_t error) {
    std::fprintf(stderr, "quelpa: Blowfish %s: %s\n", what, gcry_strerror(error));
    std::abort();
}

} // namespace

Blowfish::Blowfish() {
    init_gcrypt();
    gcry_cipher_hd_t handle = nullptr;
    if (const gcry_error_t e =
            gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0))
        give_up("open", e);
    handle_ = handle;
    (void)gcry_cipher_ctl(handle_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    set_key(nullptr, 0);
}

Blowfish::~Blowfish() {
    gcry_cipher_close(handle_);
}

void Blowfish::set_key(const std::uint8_t* key, std::size_t length) {
    static const std::uint8_t zero[1] = {0};
    if (length == 0)
        key = zero, length = 1;
    std::lock_guard<std::mutex> hold(lock_);
    if (const gcry_error_t e = gcry_cipher_setkey(handle_, key, length))
        give_up("key", e);
}

void Blowfish::run(std::uint8_t* data, long length, bool encipher) const {
    if (length < 1)
        return;
    const long blocks = (length - 1) / 8 + 1;
    std::lock_guard<std::mutex> hold(lock_);
    for (long i = 0; i < blocks; ++i) {
        std::uint8_t* block = data + i * 8;
        turn_halves(block);
        const gcry_error_t e = encipher ? gcry_cipher_encrypt(handle_, block, 8, nullptr, 0)
                                        : gcry_cipher_decrypt(handle_, block, 8, nullptr, 0);
        if (e)
            give_up(encipher ? "encipher" : "decipher", e);
        turn_halves(block);
    }
}

void Blowfish::encipher_block(std::uint8_t* block) const {
    run(block, 8, true);
}

void Blowfish::decipher_block(std::uint8_t* block) const {
    run(block, 8, false);
}

void Blowfish::encipher(std::uint8_t* data, long length) const {
    run(data, length, true);
}

void Blowfish::decipher(std::uint8_t* data, long length) const {
    run(data, length, false);
}

} // namespace quelpa
