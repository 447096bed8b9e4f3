// quelpa-cli with file names outside the ANSI code page: on Windows the
// arguments must be taken from the wide command line and the files opened
// with the wide-character API.
#include "../support/cli_test.h"

#include "romtools/transforms.h"

using namespace quelpa::testing;

namespace {

const std::string kIn = "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88 \xCE\xA9.pce";
const std::string kOut = "\xE6\x94\xB9 caf\xC3\xA9.pce";

// A plain-form image: reset vector 0xE000, SEI at offset 0.
Bytes plainImage(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + (i >> 17));
    v[0] = 0x78;
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    return v;
}

class CliUtf8Names : public CliTest {};

TEST_F(CliUtf8Names, ConvertReadsAndWritesTheNamedFiles) {
    const Bytes image = plainImage(0x40000);
    put(kIn, image);
    const Outcome r = run({"convert", kIn, kOut, "--to", "tgx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kIn), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kOut), std::string::npos) << r.out;
    Bytes expected = image;
    for (auto& b : expected)
        b = quelpa::reverseBits(b);
    EXPECT_EQ(bytes(kOut), expected);
    EXPECT_EQ(names(), (std::vector<std::string>{kIn, kOut}));
}

TEST_F(CliUtf8Names, IdentifyNamesTheFile) {
    put(kIn, plainImage(0x20000));
    const Outcome r = run({"identify", kIn});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(kIn, 0), 0u) << r.out;
}

} // namespace
