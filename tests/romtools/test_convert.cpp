// One conversion and the words that say what it did.
#include "romtools/convert.h"
#include "romtools/tool_text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quelpa;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer is kMirrorMaxLength long whatever n is, because convertImage works in place and
// mirroring lengthens the image; n must not exceed that size.
Bytes plain(std::size_t n) {
    Bytes v(kMirrorMaxLength, 0);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7);
    v[0] = 0x78;
    // The reset vector lies low byte first at the end of the first 8 KiB, so these two bytes read
    // 0xE000. They are set after the loop, which would overwrite them.
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    return v;
}

} // namespace

TEST(Convert, SaysWhatItDid) {
    const struct {
        ConvertOptions options;
        bool header;
        std::int32_t length;
        const char* summary;
    } cases[] = {
        {{true, false, false},
         false,
         0x20000,
         "in.pce (131072 bytes, PC Engine form) -> out.pce (131072 bytes, PC Engine form, no "
         "header)"},
        {{false, false, false},
         true,
         0x20000,
         "in.pce (131584 bytes, PC Engine form) -> out.pce (131072 bytes, TurboGrafx-16 form, "
         "512-byte header stripped)"},
        {{true, true, true},
         false,
         0x60000,
         "in.pce (393216 bytes, PC Engine form) -> out.pce (1048576 bytes, PC Engine form, no "
         "header, mirrored, no region check found)"},
    };
    for (const auto& c : cases) {
        Bytes image = plain(static_cast<std::size_t>(c.length));
        // The buffer holds no header; only the file size counts it, as in 131072 + 512 = 131584
        // for the second case.
        const ConvertResult r = convertImage(image.data(), c.length,
                                             c.length + (c.header ? 512 : 0), c.header, c.options);
        ASSERT_TRUE(r.converted);
        EXPECT_EQ(convertSummary(r, "in.pce", "out.pce"), c.summary);
        // Checks the bytes as well as the words, over r.length because the third case grows from
        // 393216 to 1048576 bytes.
        EXPECT_EQ(detectRomForm(image.data(), r.length),
                  c.options.toPce ? RomForm::Pce : RomForm::Tgx);
    }
}

// Without a reset vector nothing is converted and the bytes stay as they were.
TEST(Convert, UnknownFormConvertsNothing) {
    Bytes image(kMirrorMaxLength, 0x00);
    // A nonzero mark, so that mirroring the 0x20000 bytes would show as a copy further up; the
    // comparison below covers the whole buffer.
    image[5] = 0x42;
    const Bytes before = image;
    const ConvertResult r =
        convertImage(image.data(), 0x20000, 0x20000, false, {false, true, true});
    EXPECT_FALSE(r.converted);
    EXPECT_EQ(r.inForm, RomForm::Unknown);
    EXPECT_EQ(image, before);
    EXPECT_EQ(nothingConverted("in.pce"),
              "Nothing converted: the byte form of in.pce is unknown (no reset vector in its first "
              "8 KiB); no file was written.");
}

TEST(ToolText, FillsEachPlaceOnce) {
    const struct {
        const char* text;
        std::vector<std::string> args;
        const char* filled;
    } cases[] = {
        {"%1 -> %2", {"a", "b"}, "a -> b"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1", {"100%2"}, "100%2"}, // a file name holding %2 stays as it is
        {"%1 %3 50%", {"a"}, "a %3 50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillText(c.text, c.args), c.filled) << c.text;
    // The callback's result is filled, not its input: "%1" becomes "<%1>" and then "<x>". Filling
    // first would leave "<%1>".
    EXPECT_EQ(toolText([](const char*) { return std::string("<%1>"); }, "%1", {"x"}), "<x>");
}
