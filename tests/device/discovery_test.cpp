#include "device/discovery.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

namespace quelpa {
namespace {

using test::FakePlatform;
using test::info_file;
using test::ScopedPlatform;

struct Drive {
    const char* root;
    bool removable;
    const char* label;
    const char* identity; // nullptr: no VARNOKIO.DMP
};

struct Case {
    const char* name;
    std::vector<Drive> drives;
    bool found;
    const char* root;
    const char* identity;
};

class DiscoveryCases : public ::testing::TestWithParam<Case> {};

TEST_P(DiscoveryCases, FindsTheFirstQualifyingVolume) {
    const Case& c = GetParam();
    FakePlatform fake;
    for (const Drive& d : c.drives) {
        fake.add_volume(d.root, d.removable, d.label);
        if (d.identity)
            fake.files[std::string(d.root) + "/VARNOKIO.DMP"] = info_file(d.identity);
    }
    ScopedPlatform use(fake);
    testing::internal::CaptureStdout();
    const bool found = find_device("PCE");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, c.found);
    if (c.found) {
        EXPECT_EQ(device_root(), c.root);
        EXPECT_STREQ(device_identity(), c.identity);
        EXPECT_NE(out.find(std::string("FW:") + c.identity + "\n"), std::string::npos) << out;
    } else {
        EXPECT_EQ(device_root(), "");
    }
}

const std::string k40 = "PCE_PCB02_FW301_and_a_good_deal_more_text";

INSTANTIATE_TEST_SUITE_P(
    Discovery, DiscoveryCases,
    ::testing::Values(
        Case{"LowerRootWins",
             {{"/m/a", true, "PCE1", "PCE_PCB02_FW301"}, {"/m/b", true, "PCE2", "PCE_OTHER"}},
             true, "/m/a", "PCE_PCB02_FW301"},
        Case{"GenericLabelWithDeviceIdentity", {{"/m/a", true, "GENERIC", "PCE_PCB02_FW301"}},
             true, "/m/a", "PCE_PCB02_FW301"},
        Case{"DeviceLabelWithGenericIdentity", {{"/m/a", true, "PCE", "GENX"}}, true, "/m/a",
             "GENX"},
        Case{"LowerCaseLabelRejected", {{"/m/a", true, "pce", "PCE_PCB02_FW301"}}, false, "", ""},
        Case{"LowerCaseIdentityRejected", {{"/m/a", true, "PCE", "pce_PCB02"}}, false, "", ""},
        Case{"ShortLabelRejected", {{"/m/a", true, "PC", "PCE_PCB02_FW301"}}, false, "", ""},
        Case{"IdentityCutTo16", {{"/m/a", true, "PCE", k40.c_str()}}, true, "/m/a",
             "PCE_PCB02_FW301_"},
        Case{"WrongIdentityGoesOn",
             {{"/m/a", true, "PCE", "XYZ"}, {"/m/b", true, "PCE", "PCE_B"}}, true, "/m/b",
             "PCE_B"},
        Case{"WrongIdentityOnlyDrive", {{"/m/a", true, "PCE", "XYZ"}}, false, "", ""},
        Case{"UnreadableIdentityGoesOn",
             {{"/m/a", true, "PCE", nullptr}, {"/m/b", true, "GEN", "PCE_B"}}, true, "/m/b",
             "PCE_B"},
        Case{"FixedVolumeNeverOpened",
             {{"/fixed", false, "PCE_FIXED", "PCE_FIXED"}, {"/m/b", true, "PCE", "PCE_B"}}, true,
             "/m/b", "PCE_B"},
        Case{"OnlyFixedVolume", {{"/fixed", false, "PCE_FIXED", "PCE_FIXED"}}, false, "", ""},
        Case{"NoVolumes", {}, false, "", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Discovery, ReadsTheIdentityAreaAndPrintsOneLinePerLabelMatch) {
    FakePlatform fake;
    fake.add_volume("/m/a", true, "PCE");
    fake.add_volume("/m/b", true, "OTHER");
    fake.add_volume("/m/c", true, "GEN");
    fake.files["/m/a/VARNOKIO.DMP"] = info_file("XYZ");
    fake.files["/m/c/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    ScopedPlatform use(fake);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(find_device("PCE"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FW:XYZ\nFW:PCE_PCB02_FW301\n");
    ASSERT_EQ(fake.reads.size(), 2u);
    for (const auto& r : fake.reads) {
        EXPECT_EQ(r.length, 1024u);
        EXPECT_EQ(r.offset, 0x8000u);
    }
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"/m/a/VARNOKIO.DMP", "/m/c/VARNOKIO.DMP"}));
}

TEST(Discovery, AVolumeThatCannotBeReadDoesNotInheritAnEarlierIdentity) {
    FakePlatform fake;
    fake.add_volume("/m/a", true, "PCE");
    fake.files["/m/a/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    ScopedPlatform use(fake);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(find_device("PCE"));
    fake.files.clear(); // unplugged: the identity file is gone
    EXPECT_FALSE(find_device("PCE"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(device_root(), "");
    EXPECT_STREQ(device_identity(), "PCE_PCB02_FW301"); // kept from the last success
}

TEST(Discovery, RefusesAShortId) {
    FakePlatform fake;
    ScopedPlatform use(fake);
    EXPECT_FALSE(find_device("PC"));
    EXPECT_FALSE(find_device(nullptr));
}

TEST(ReadFileUnbuffered, ReadsIn32KiBPieces) {
    FakePlatform fake;
    fake.files["/f"] = std::vector<std::uint8_t>(0x50000, 0x11);
    ScopedPlatform use(fake);
    std::vector<std::uint8_t> dst(0x40000);
    EXPECT_EQ(read_file_unbuffered("/f", dst.data(), 0x40000, 0x8000), 0x40000u);
    ASSERT_EQ(fake.reads.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(fake.reads[i].length, 32768u);
        EXPECT_EQ(fake.reads[i].offset, 0x8000u + 32768u * i);
    }
}

TEST(ReadFileUnbuffered, LastPieceIsTheRemainder) {
    FakePlatform fake;
    fake.files["/f"] = std::vector<std::uint8_t>(0x10000, 0x11);
    ScopedPlatform use(fake);
    std::vector<std::uint8_t> dst(0x9000);
    EXPECT_EQ(read_file_unbuffered("/f", dst.data(), 0x9000, 0), 0x9000u);
    ASSERT_EQ(fake.reads.size(), 2u);
    EXPECT_EQ(fake.reads[1].length, 0x1000u);
    EXPECT_EQ(fake.reads[1].offset, 0x8000u);
}

TEST(ReadFileUnbuffered, ShortFileYieldsItsLength) {
    FakePlatform fake;
    std::vector<std::uint8_t> content(40000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    fake.files["/f"] = content;
    ScopedPlatform use(fake);
    std::vector<std::uint8_t> dst(0x40000, 0xEE);
    EXPECT_EQ(read_file_unbuffered("/f", dst.data(), 0x40000, 0), 40000u);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), dst.begin()));
    EXPECT_EQ(dst[40000], 0xEE);
}

TEST(ReadFileUnbuffered, AShortPieceEndsTheReadSoNothingLandsOutOfPlace) {
    FakePlatform fake;
    fake.files["/f"] = std::vector<std::uint8_t>(0x40000, 0x22);
    fake.read_limit = 1000; // a device that delivers less than asked
    ScopedPlatform use(fake);
    std::vector<std::uint8_t> dst(0x40000, 0);
    EXPECT_EQ(read_file_unbuffered("/f", dst.data(), 0x40000, 0), 1000u);
    EXPECT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(dst[32768], 0);
}

TEST(ReadFileUnbuffered, MissingFileGivesZero) {
    FakePlatform fake;
    ScopedPlatform use(fake);
    std::uint8_t dst[512] = {1};
    EXPECT_EQ(read_file_unbuffered("/missing", dst, sizeof dst, 0), 0u);
    EXPECT_EQ(dst[0], 1);
}

} // namespace
} // namespace quelpa
