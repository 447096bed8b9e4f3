// Reading back the rows the JSON writer emits: what one quelpa-cli reads of
// another's --json output.
#include <gtest/gtest.h>

#include "romtools/json_rows.h"
#include "romtools/json_writer.h"

namespace quelpa {
namespace {

TEST(JsonRows, ReadsBackWhatTheWriterWrote) {
    JsonArray rows;
    rows.add(JsonObject()
                 .add("card", 1)
                 .add("ok", true)
                 .add("chip", "V3")
                 .add("crc32", nullptr)
                 .add("nested", JsonObject().add("x", 1)));
    rows.add(JsonObject().add("card", 2).add("ok", false));
    std::vector<JsonRow> read;
    ASSERT_TRUE(read_json_rows(rows.str(), read));
    ASSERT_EQ(read.size(), 2u);
    // Members in their order; the nested object is skipped.
    ASSERT_EQ(read[0].size(), 4u);
    EXPECT_EQ(read[0][0].first, "card");
    EXPECT_EQ(read[0][0].second.number, 1);
    // json_field returns a null pointer for a name the row lacks, so these lines rely on the
    // member having been read.
    EXPECT_TRUE(json_field(read[0], "ok")->flag);
    EXPECT_EQ(json_field(read[0], "chip")->text, "V3");
    // A JSON null stays in the row as a field of kind Null, unlike the skipped nested object, for
    // which the lookup itself gives a null pointer.
    EXPECT_EQ(json_field(read[0], "crc32")->kind, JsonField::Kind::Null);
    EXPECT_EQ(json_field(read[0], "nested"), nullptr);
    EXPECT_FALSE(json_field(read[1], "ok")->flag);
}

TEST(JsonRows, OneObjectIsOneRowAndAnythingElseIsRefused) {
    std::vector<JsonRow> read;
    ASSERT_TRUE(read_json_rows("{\"error\": \"busy\"}\n", read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(json_field(read[0], "error")->text, "busy");
    // The vector still holds the "busy" row when the first bad text is read, so a refusal must
    // also clear it. The unclosed array shows that a complete row before the error is not kept
    // either.
    for (const char* text : {"", "[{\"card\": 1}", "42", "\"text\"", "not json"}) {
        EXPECT_FALSE(read_json_rows(text, read)) << text;
        EXPECT_TRUE(read.empty()) << text;
    }
}

} // namespace
} // namespace quelpa
