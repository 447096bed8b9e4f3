/*
 * Builds the emulated reader/writer's boot loader and firmware images from an identity text alone,
 * so equal texts give identical bytes. Both builders place the text first and fill the rest from a
 * generator seeded with it; the firmware image then gets a closing CRC, which firmware_image_valid
 * recomputes.
 */
#include "firmware/package/recipe.h"

#include "device/protocol.h"

#include <algorithm>
#include <cstring>

namespace quelpa::firmware_recipe {

namespace {

class Generator {
  public:
    explicit Generator(const std::string& seed) {
        std::uint32_t hash = 0x811C9DC5u;
        for (unsigned char c : seed) {
            hash ^= c;
            hash *= 0x01000193u;
        }
        // A zero state would stay zero through every shift and XOR, giving only zero bytes.
        state_ = hash != 0 ? hash : 0x811C9DC5u;
    }
    std::uint8_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<std::uint8_t>(state_);
    }

  private:
    std::uint32_t state_;
};

} // namespace

std::uint16_t page_check(const std::uint8_t* page) {
    return crc16_xmodem(page, kPageSize);
}

std::vector<std::uint8_t> boot_loader_image(const std::string& identity) {
    std::vector<std::uint8_t> image(kPageSize * kBootPages, 0);
    const std::size_t n = std::min<std::size_t>(identity.size(), 8);
    std::memcpy(image.data(), identity.data(), n);
    Generator g(identity);
    // Starts at byte 8 even for a shorter identity, whose gap stays zero.
    for (std::size_t i = 8; i < image.size(); ++i)
        image[i] = g.next();
    return image;
}

std::vector<std::uint8_t> firmware_image(const std::string& identity) {
    std::vector<std::uint8_t> image(kFirmwareSize, 0);
    // Cut before seeding, so characters past the sixteenth change nothing in the image.
    const std::string id = identity.substr(0, kIdentityField);
    std::memcpy(image.data(), id.data(), id.size());
    Generator g(id);
    for (std::size_t i = kIdentityField; i < kImageCrcOffset; ++i)
        image[i] = g.next();
    // Computed last, since it covers the identity and all generated bytes.
    put_le16(image.data() + kImageCrcOffset, crc16_xmodem(image.data(), kImageCrcOffset));
    return image;
}

bool firmware_image_valid(const std::uint8_t* image) {
    return get_le16(image + kImageCrcOffset) == crc16_xmodem(image, kImageCrcOffset);
}

std::string firmware_image_identity(const std::uint8_t* image) {
    const char* text = reinterpret_cast<const char*>(image);
    // A 16-character identity fills its field without a zero byte, so the search is bounded.
    return std::string(text, strnlen(text, kIdentityField));
}

} // namespace quelpa::firmware_recipe
