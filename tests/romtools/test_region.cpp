#include "romtools/region.h"
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quelpa;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kCheck = {0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0, 0x12};
const Bytes kPatched = {0xAD, 0x00, 0x10, 0x29, 0x40, 0x80, 0x12};

// `length` bytes of NOP (0xEA) with `seq` placed at each of `at`.
Bytes imageWith(std::size_t length, const Bytes& seq, const std::vector<std::size_t>& at) {
    Bytes v(length, 0xEA);
    for (std::size_t o : at)
        for (std::size_t i = 0; i < seq.size() && o + i < length; ++i)
            v[o + i] = seq[i];
    return v;
}

Bytes reversed(Bytes v) {
    reverseBits(v.data(), static_cast<std::int32_t>(v.size()));
    return v;
}

std::vector<std::int32_t> find(const Bytes& v) {
    std::vector<std::int32_t> offsets(8, -1);
    const std::int32_t n =
        findRegionChecks(v.data(), static_cast<std::int32_t>(v.size()), offsets.data(),
                         static_cast<std::int32_t>(offsets.size()));
    offsets.resize(static_cast<std::size_t>(n));
    return offsets;
}

} // namespace

TEST(RegionCheck, FoundAndPatchedInEitherForm) {
    struct Case {
        const char* what;
        Bytes image;
        std::vector<std::int32_t> offsets;
        Bytes patched; // the expected image after the patch
    };
    const Bytes plain = imageWith(0x2000, kCheck, {0x10, 0x1FF9});
    const Bytes plainDone = imageWith(0x2000, kPatched, {0x10, 0x1FF9});
    const Case cases[] = {
        {"plain, one at the start and one ending the image", plain, {0x10, 0x1FF9}, plainDone},
        {"bit-reversed form, patched in that form",
         reversed(plain),
         {0x10, 0x1FF9},
         reversed(plainDone)},
        {"cut off by the end of the image",
         imageWith(0x100, kCheck, {0xFA}),
         {},
         imageWith(0x100, kCheck, {0xFA})},
        {"already patched", plainDone, {}, plainDone},
        {"one byte differs (AND #$20)",
         imageWith(0x100, {0xAD, 0x00, 0x10, 0x29, 0x20, 0xF0, 0x12}, {0}),
         {},
         imageWith(0x100, {0xAD, 0x00, 0x10, 0x29, 0x20, 0xF0, 0x12}, {0})},
        {"back to back",
         imageWith(0x20, kCheck, {0, 7}),
         {0, 7},
         imageWith(0x20, kPatched, {0, 7})},
        {"one starting on the operand of the one before",
         imageWith(0x20, kCheck, {0, 6}),
         {0, 6},
         imageWith(0x20, kPatched, {0, 6})},
        {"empty image", Bytes{}, {}, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find(c.image), c.offsets);
        Bytes v = c.image;
        EXPECT_EQ(patchRegionChecks(v.data(), static_cast<std::int32_t>(v.size())),
                  static_cast<std::int32_t>(c.offsets.size()));
        EXPECT_EQ(v, c.patched);
        EXPECT_EQ(patchRegionChecks(v.data(), static_cast<std::int32_t>(v.size())), 0);
    }
}

TEST(RegionCheck, CountsMoreThanItStores) {
    const Bytes v = imageWith(0x100, kCheck, {0x00, 0x20, 0x40});
    std::int32_t offsets[2] = {-1, -1};
    EXPECT_EQ(findRegionChecks(v.data(), static_cast<std::int32_t>(v.size()), offsets, 2), 3);
    EXPECT_EQ(offsets[0], 0x00);
    EXPECT_EQ(offsets[1], 0x20);
}
