#pragma once
// Test fixtures with a chosen CRC-32, so that card-table rows can be hit
// without any game data.

#include "catalog/identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Rewrites the last four of `length` bytes so that their CRC-32 is `target`.
// CRC-32 steps backwards uniquely: the top byte of each table entry differs,
// so the four table indices follow from the target alone.
inline void force_crc(std::uint8_t* data, std::size_t length, std::uint32_t target) {
    ASSERT_GE(length, 4u);
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::uint8_t index[4];
    std::uint32_t s = ~target;
    for (int i = 3; i >= 0; --i) {
        const auto j =
            std::find_if(table, table + 256, [&](std::uint32_t t) { return t >> 24 == s >> 24; }) -
            table;
        index[i] = static_cast<std::uint8_t>(j);
        s = (s ^ table[j]) << 8;
    }
    std::uint8_t* tail = data + length - 4;
    std::uint32_t state = ~quelpa::crc32(length - 4, data);
    for (int i = 0; i < 4; ++i) {
        tail[i] = static_cast<std::uint8_t>(index[i] ^ (state & 0xFF));
        state = (state >> 8) ^ table[index[i]];
    }
    ASSERT_EQ(quelpa::crc32(length, data), target);
}
