#pragma once
// The rows of the card table that carry the CRC-32 of the card's first 512
// bytes, as they must read.

#include <cstdint>

struct KnownRow {
    int row;
    std::uint32_t head_crc;
    const char* title;
    const char* year;
    const char* company;
    const char* title_local;
    std::int32_t size;
};

inline constexpr KnownRow kKnownRows[] = {
    {0, 0xEA24571B, "1943 Kai", "1991", "Naxat", "1943改", 0x80000},
    {2, 0x129D13B5, "Adventure Island", "1991", "Hudson", "HC91035", 0x40000},
    {3, 0xA5286446, "Aero Blasters", "1990", "Hudson", "エアロブラスターズ", 0x80000},
    {21, 0xC0CB86D2, "Bikkuriman World", "1987", "Hudson", "ビックリマンワールド", 0x40000},
    {22, 0xC0CB86D2, "Bikkuriman World (Alt)", "1987", "Hudson", "ビックリマンワールド", 0x40000},
    {264, 0x5FEF923F, "Street Fighter II' - Champion Edition", "1993", "NEC Home Electronics",
     "ストリートファイターIIダッシュ", 0x280000},
    {319, 0xC3DC6F4F, "Games Express CD Card", "19??", "Games Express", "", 0x8000},
    {320, 0x36D2958C, "Super CD-Rom System Card (v3.0)", "19??", "Hudson", "", 0x40000},
};
