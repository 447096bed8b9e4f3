// The region check in quelpa-cli: identify names it, convert and multirom
// patch it with --region-free.
#include "../support/cli_test.h"
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using quelpa::testing::Bytes;
using quelpa::testing::Outcome;

const Bytes kCheck = {0xAD, 0x00, 0x10, 0x29, 0x40, 0xF0, 0x0C};
constexpr std::size_t kCheckAt = 0x40;
constexpr std::size_t kBranch = kCheckAt + 5;

// A 128 KiB plain-form game (reset vector 0xE000, SEI at 0), with the region
// check at kCheckAt when `withCheck`.
Bytes game(bool withCheck) {
    Bytes v(0x20000, 0xEA);
    v[0] = 0x78;
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    if (withCheck)
        std::copy(kCheck.begin(), kCheck.end(), v.begin() + kCheckAt);
    return v;
}

Bytes patched(Bytes v) {
    v[kBranch] = 0x80;
    return v;
}

Bytes reversed(Bytes v) {
    quelpa::reverseBits(v.data(), static_cast<std::int32_t>(v.size()));
    return v;
}

class CliRegion : public quelpa::testing::CliTest {};

} // namespace

TEST_F(CliRegion, IdentifyNamesTheCheckInEitherForm) {
    put("us.pce", game(true));
    put("us-tgx.pce", reversed(game(true)));
    put("jp.pce", game(false));
    for (const char* name : {"us.pce", "us-tgx.pce"}) {
        const Outcome r = run({"identify", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  region: region check at 0x000040\n"), std::string::npos) << r.out;
    }
    Outcome r = run({"identify", "jp.pce"});
    EXPECT_NE(r.out.find("  region: no region check\n"), std::string::npos) << r.out;

    r = run({"identify", "--json", "us-tgx.pce"});
    EXPECT_NE(r.out.find("\"region_checks\": [64], \"region_check_count\": 1}"), std::string::npos)
        << r.out;
    r = run({"identify", "--json", "jp.pce"});
    EXPECT_NE(r.out.find("\"region_checks\": [], \"region_check_count\": 0}"), std::string::npos)
        << r.out;
}

TEST_F(CliRegion, ConvertPatchesInTheTargetForm) {
    put("us.pce", game(true));
    put("us-tgx.pce", reversed(game(true)));
    put("jp.pce", game(false));
    const struct {
        const char* in;
        const char* to;
        Bytes out;
        const char* says;
    } cases[] = {
        // Already plain: the form stays, the check is patched all the same.
        {"us.pce", "pce", patched(game(true)), "region check patched at 1 place)"},
        {"us-tgx.pce", "pce", patched(game(true)), "region check patched at 1 place)"},
        {"us.pce", "tgx", reversed(patched(game(true))), "region check patched at 1 place)"},
        {"jp.pce", "pce", game(false), "no region check found)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " --to " + c.to);
        const Outcome r = run({"convert", c.in, "out.pce", "--to", c.to, "--region-free", "--force"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(bytes("out.pce"), c.out);
    }
    // Without the option the check stays.
    EXPECT_EQ(run({"convert", "us-tgx.pce", "out.pce", "--force"}).status, 0);
    EXPECT_EQ(bytes("out.pce"), game(true));
    const Outcome j = run({"convert", "us.pce", "out.pce", "--region-free", "--json", "--force"});
    EXPECT_NE(j.out.find("\"region_checks_patched\": 1}"), std::string::npos) << j.out;
}

TEST_F(CliRegion, MultiRomPatchesEachGameThatHasACheck) {
    fs::create_directory(dir / "g");
    put("g/a-us.pce", reversed(game(true)));
    put("g/b-jp.pce", game(false));

    Outcome r = run({"multirom", "g", "out.pce", "--region-free"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("  1  A-US                        0x020000  128 KiB  (region check patched)\n"
                   "  2  B-JP                        0x040000  128 KiB\n"),
        std::string::npos)
        << r.out;
    Bytes out = bytes("out.pce");
    ASSERT_EQ(out.size(), 0x60000u);
    EXPECT_TRUE(
        std::equal(out.begin() + 0x20000, out.begin() + 0x40000, patched(game(true)).begin()));
    EXPECT_TRUE(std::equal(out.begin() + 0x40000, out.end(), game(false).begin()));

    r = run({"multirom", "g", "out.pce", "--region-free", "--json", "--force"});
    EXPECT_NE(r.out.find("\"size\": 131072, \"region_checks_patched\": 1}"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"size\": 131072, \"region_checks_patched\": 0}"), std::string::npos)
        << r.out;

    // Without the option every game keeps its bytes.
    EXPECT_EQ(run({"multirom", "g", "out.pce", "--force"}).status, 0);
    out = bytes("out.pce");
    EXPECT_TRUE(std::equal(out.begin() + 0x20000, out.begin() + 0x40000, game(true).begin()));
}
