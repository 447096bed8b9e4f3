#pragma once
// Card images for the operation tests: made-up bytes in the PC Engine form
// (reset vector 0xE000), with CRCs forced where a test needs a card-table
// row to match. No game data.

#include <cstdint>
#include <string>
#include <vector>

#include "../catalog/forge_crc.h"
#include "catalog/card_database.h"
#include "operations/reporter.h"

namespace quelpa::test {

using Image = std::vector<std::uint8_t>;

inline Image made_up_image(std::size_t size, std::uint32_t seed) {
    Image image(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : image) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    if (size >= 0x2000) {
        image[0x1FFE] = 0x00;
        image[0x1FFF] = 0xE0;
    }
    return image;
}

// The first 512 bytes get the CRC-32 `head_crc` (bytes 508..511 change).
inline void force_head_crc(Image& image, std::uint32_t head_crc) {
    force_crc(image.data(), 512, head_crc);
}

// The whole image gets the full-image CRC-32 of card-table row `row`.
inline void force_image_crc(Image& image, int row) {
    force_crc(image.data(), image.size(), card_record(row).image_crc32);
}

// A row of this size, one whose first-512-byte CRC is unknown when there is
// one (made-up bytes never hit a known one anyway).
inline int row_of_size(std::int32_t size) {
    int any = -1;
    for (int r = 0; r < kCardCount; ++r)
        if (card_record(r).size == size) {
            if (!card_head_crc_known(r))
                return r;
            any = any < 0 ? r : any;
        }
    return any;
}

// Records what an operation reports, one string per line.
struct RecordingReporter : Reporter {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> progress_calls;
    std::vector<std::string> readers; // every reader_used, apart from the lines
    void show(const char* source, const std::string& tail) override {
        lines.push_back(source + tail);
    }
    void reader_used(const std::string& name) override { readers.push_back(name); }
    void show_raw(const std::string& text) override { lines.push_back(text); }
    void show_joined(const char* first, const char* second) override {
        lines.push_back(std::string(first) + second);
    }
    void progress(int ile, int max) override { progress_calls.emplace_back(ile, max); }
    bool cancelled() override { return false; }
};

} // namespace quelpa::test
