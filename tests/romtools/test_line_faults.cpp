// The marks a faulty line at the card's edge leaves in an image, found from
// the bytes alone: each line made dead or stuck each way on a made-up card
// and on the demo program, a floating bus, and clean, padded and sparse
// images that must raise nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo_image.h"
#include "romtools/line_faults.h"

namespace quelpa {
namespace {

using Image = std::vector<std::uint8_t>;

Image random_card(std::size_t size, std::uint32_t seed) {
    Image image(size);
    std::uint32_t x = seed * 2654435761u + 7;
    for (auto& b : image) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 7);
    }
    return image;
}

// The card as a reader with data line `n` dead at `level` reads it.
Image dead_data_line(Image image, int n, int level) {
    for (auto& b : image)
        b = static_cast<std::uint8_t>(level ? b | (1u << n) : b & ~(1u << n));
    return image;
}

// The card as a reader with address line `n` held at `level` reads it.
Image stuck_address_line(const Image& image, int n, int level) {
    Image read(image.size());
    const std::size_t bit = std::size_t(1) << n;
    for (std::size_t a = 0; a < image.size(); ++a)
        read[a] = image[level ? a | bit : a & ~bit];
    return read;
}

std::string describe(const std::vector<LineFault>& faults) {
    std::string out;
    for (const LineFault& f : faults)
        out += std::string(line_fault_kind_name(f.kind)) + " " +
               (f.line < 0                              ? std::string("-")
                : f.kind == LineFaultKind::DeadDataLine ? data_line(f.line).name
                                                        : address_line(f.line).name) +
               " level " + std::to_string(f.level) + " value " + std::to_string(f.value) + "; ";
    return out;
}

TEST(LineFaults, TheEdgePinout) {
    // The rows the fault lines name, and no pin twice.
    EXPECT_STREQ(data_line(0).name, "D0");
    EXPECT_EQ(data_line(0).pin, 15);
    EXPECT_EQ(data_line(3).pin, 19);
    EXPECT_EQ(data_line(7).pin, 23);
    EXPECT_STREQ(address_line(19).name, "A19");
    EXPECT_EQ(address_line(0).pin, 14);
    EXPECT_EQ(address_line(19).pin, 3);
    std::vector<int> pins;
    for (int n = 0; n < kDataLines; ++n)
        pins.push_back(data_line(n).pin);
    for (int n = 0; n < kAddressLines; ++n)
        pins.push_back(address_line(n).pin);
    std::sort(pins.begin(), pins.end());
    EXPECT_EQ(std::adjacent_find(pins.begin(), pins.end()), pins.end());
    EXPECT_GE(pins.front(), 1);
    EXPECT_LE(pins.back(), 38);
}

// Every line, dead or stuck each way, is named with nothing else, on a
// made-up 1 MiB card and on the emulator's small demo program (32 KiB, 39
// bytes of code, text and vectors in 0xFF padding) but for its address
// lines A6..A14 held high: they leave only the vectors' four values (A13 and
// A14 not even those: all 0xFF, which the dump calls an empty slot), too few
// to tell from padding.
TEST(LineFaults, EachLineDeadOrStuckEachWayIsNamed) {
    const struct {
        const char* what;
        Image card;
    } cards[] = {{"made-up 1 MiB", random_card(0x100000, 3)},
                 {"demo program", emu::make_demo_image()}};
    for (const auto& card : cards) {
        SCOPED_TRACE(card.what);
        ASSERT_TRUE(find_line_faults(card.card.data(), static_cast<std::int32_t>(card.card.size()))
                        .empty());
        for (int level : {0, 1}) {
            for (int n = 0; n < kDataLines; ++n) {
                SCOPED_TRACE("D" + std::to_string(n) + " at " + std::to_string(level));
                const Image read = dead_data_line(card.card, n, level);
                const auto faults =
                    find_line_faults(read.data(), static_cast<std::int32_t>(read.size()));
                ASSERT_EQ(faults.size(), 1u) << describe(faults);
                EXPECT_EQ(faults[0].kind, LineFaultKind::DeadDataLine);
                EXPECT_EQ(faults[0].line, n);
                EXPECT_EQ(faults[0].level, level);
                EXPECT_EQ(faults[0].compared, static_cast<std::int64_t>(read.size()));
            }
            // The lines below the card's top one (for the top one, see
            // below); those above it change nothing on a card its window
            // repeats anyway.
            for (int n = 0; (std::size_t(4) << n) <= card.card.size(); ++n) {
                SCOPED_TRACE("A" + std::to_string(n) + " at " + std::to_string(level));
                const Image read = stuck_address_line(card.card, n, level);
                const auto faults =
                    find_line_faults(read.data(), static_cast<std::int32_t>(read.size()));
                if (card.card.size() < 0x100000 && level == 1 && n >= 6) {
                    for (const LineFault& f : faults)
                        EXPECT_NE(f.kind, LineFaultKind::StuckAddressLine) << describe(faults);
                    continue;
                }
                ASSERT_EQ(faults.size(), 1u) << describe(faults);
                EXPECT_EQ(faults[0].kind, LineFaultKind::StuckAddressLine);
                EXPECT_EQ(faults[0].line, n);
                EXPECT_EQ(faults[0].level, -1) << "which way it is held, the image cannot tell";
                EXPECT_EQ(faults[0].compared, static_cast<std::int64_t>(read.size() / 2));
            }
        }
    }
}

// An image that is its first half twice (or quarter four times ...) is what
// a smaller card in a larger window looks like, or an image flashed doubled:
// its top lines are not called stuck, the line below them still is.
TEST(LineFaults, AnImageOfOnePartRepeatedIsNoStuckTopLine) {
    Image card = random_card(0x40000, 9);
    std::copy(card.begin(), card.begin() + 0x10000, card.begin() + 0x10000);
    std::copy(card.begin(), card.begin() + 0x20000, card.begin() + 0x20000);
    EXPECT_TRUE(find_line_faults(card.data(), 0x40000).empty()) << "a 64 KiB card four times";
    const Image read = stuck_address_line(card, 9, 0);
    const auto faults = find_line_faults(read.data(), 0x40000);
    ASSERT_EQ(faults.size(), 1u) << describe(faults);
    EXPECT_EQ(faults[0].line, 9);
}

// Lines that the read plan puts in other parts of the image: the 384 KiB
// card's last 128 KiB lie at card address 0x80000, so A19 held low reads
// its first 128 KiB there; the 2.5 MiB card's banks are each a space of
// their own.
TEST(LineFaults, PairsFollowTheCardAddressesOfTheImage) {
    const std::vector<ImagePart> split = {{0, 0, 0x40000, 0}, {0x40000, 0x80000, 0x20000, 0}};
    Image card = random_card(0x60000, 5);
    Image read = card;
    std::copy(card.begin(), card.begin() + 0x20000, read.begin() + 0x40000);
    auto faults = find_line_faults(read.data(), 0x60000, split);
    ASSERT_EQ(faults.size(), 1u) << describe(faults);
    EXPECT_EQ(faults[0].line, 19);
    EXPECT_EQ(faults[0].compared, 0x20000);
    EXPECT_TRUE(find_line_faults(card.data(), 0x60000, split).empty());

    // A 2.5 MiB card read with A19 held low: bank 0 (read with the first
    // 512 KiB) repeats them; the other banks were read with banks selected.
    std::vector<ImagePart> banked = {{0, 0, 0x100000, 0}};
    for (int k = 1; k <= 3; ++k)
        banked.push_back({0x80000 + k * 0x80000, 0x80000, 0x80000, k});
    card = random_card(0x280000, 6);
    read = card;
    for (int k = 0; k <= 3; ++k)
        std::copy(card.begin(), card.begin() + 0x80000, read.begin() + 0x80000 + k * 0x80000);
    faults = find_line_faults(read.data(), 0x280000, banked);
    ASSERT_EQ(faults.size(), 1u) << describe(faults);
    EXPECT_EQ(faults[0].line, 19);
    EXPECT_EQ(faults[0].compared, 0x80000) << "bank 0 only: the others have no partner read";
    EXPECT_TRUE(find_line_faults(card.data(), 0x280000, banked).empty());
}

TEST(LineFaults, AFloatingBus) {
    const Image card = random_card(0x40000, 8);
    const struct {
        const char* what;
        std::function<void(Image&)> make;
        int value;                                                 // -2: nothing found
        std::vector<std::pair<std::int32_t, std::int32_t>> ranges; // of the banks
    } cases[] = {
        {"two banks of 0x5a",
         [](Image& i) { std::fill(i.begin() + 0x8000, i.begin() + 0xC000, 0x5A); },
         0x5A,
         {{0x8000, 0xBFFF}}},
        {"banks that echo their address's low byte",
         [](Image& i) {
             for (std::size_t a = 0x10000; a < 0x18000; ++a)
                 i[a] = static_cast<std::uint8_t>(a);
         },
         -1,
         {{0x10000, 0x17FFF}}},
        {"banks that echo their address's high byte",
         [](Image& i) {
             for (std::size_t a = 0x3C000; a < 0x40000; ++a)
                 i[a] = static_cast<std::uint8_t>(a >> 8);
         },
         -1,
         {{0x3C000, 0x3FFFF}}},
        {"a whole image of zeros",
         [](Image& i) { std::fill(i.begin(), i.end(), 0); },
         0,
         {{0, 0x3FFFF}}},
        {"one bank of 0x5a: a table of the card's own",
         [](Image& i) { std::fill(i.begin() + 0x8000, i.begin() + 0xA000, 0x5A); },
         -2,
         {}},
        {"banks of 0xf7: 0xff padding read through D3 dead low",
         [](Image& i) {
             i = dead_data_line(i, 3, 0);
             std::fill(i.begin() + 0x8000, i.begin() + 0x10000, 0xF7);
         },
         -2,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image read = card;
        c.make(read);
        std::vector<LineFault> floating;
        for (const LineFault& f : find_line_faults(read.data(), 0x40000))
            if (f.kind == LineFaultKind::FloatingBus)
                floating.push_back(f);
        if (c.value == -2) {
            EXPECT_TRUE(floating.empty()) << describe(floating);
            continue;
        }
        ASSERT_EQ(floating.size(), 1u) << describe(floating);
        EXPECT_EQ(floating[0].value, c.value);
        EXPECT_EQ(floating[0].ranges, c.ranges);
    }
}

// No false alarm: 100 made-up cards of the usual sizes, read by their plans,
// each also padded with 0xFF past its first quarter and with zero-filled
// banks, and small programs in a sea of padding.
TEST(LineFaults, CleanAndSparseCardsRaiseNothing) {
    const std::int32_t sizes[] = {0x8000,  0x10000, 0x20000,  0x40000, 0x60000,
                                  0x80000, 0xC0000, 0x100000, 0x280000};
    int cards = 0, alarms = 0;
    std::string seen;
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        const std::int32_t size = sizes[seed % (sizeof sizes / sizeof sizes[0])];
        std::vector<ImagePart> parts;
        if (size == 0x60000)
            parts = {{0, 0, 0x40000, 0}, {0x40000, 0x80000, 0x20000, 0}};
        if (size == 0x280000) {
            parts = {{0, 0, 0x100000, 0}};
            for (int k = 1; k <= 3; ++k)
                parts.push_back({0x80000 + k * 0x80000, 0x80000, 0x80000, k});
        }
        const Image clean = random_card(static_cast<std::size_t>(size), seed);
        Image padded = clean;
        std::fill(padded.begin() + size / 4, padded.end(), 0xFF);
        Image zeroed = clean;
        std::fill(zeroed.begin() + 0x2000, zeroed.begin() + 0x6000, 0x00);
        for (const Image* image : std::vector<const Image*>{&clean, &padded, &zeroed}) {
            ++cards;
            const auto faults = find_line_faults(image->data(), size, parts);
            alarms += !faults.empty();
            if (!faults.empty())
                seen += std::to_string(size) + "/" + std::to_string(seed) + ": " +
                        describe(faults) + "\n";
        }
    }
    // A few bytes of program, from 1 to 64, in 32 KiB of 0xFF or 0x00.
    for (int length : {1, 8, 15, 64})
        for (std::uint8_t fill : {std::uint8_t(0xFF), std::uint8_t(0x00)}) {
            Image image(0x8000, fill);
            const Image program = random_card(static_cast<std::size_t>(length), 77);
            std::copy(program.begin(), program.end(), image.begin());
            ++cards;
            const auto faults = find_line_faults(image.data(), 0x8000);
            alarms += !faults.empty();
            if (!faults.empty())
                seen += "program of " + std::to_string(length) + ": " + describe(faults) + "\n";
        }
    EXPECT_EQ(alarms, 0) << "of " << cards << " images:\n" << seen;
}

} // namespace
} // namespace quelpa
