// The program's one JSON writer: members in the order they were added, and
// the UTF-8 rule for texts that are not valid UTF-8.

#include <gtest/gtest.h>

#include "romtools/json_writer.h"

namespace quelpa {
namespace {

// Each byte that is not part of valid UTF-8 becomes one U+FFFD (ef bf bd), so the cut-off e5 8d
// gives two. The original bytes then follow in hex under the member's name plus "_hex". Valid text
// gets no such member, even when a character in it is escaped.
TEST(JsonWriter, TextValuesFollowTheUtf8Rule) {
    const struct {
        const char* name;
        std::string text;
        std::string json;
    } rows[] = {
        {"plain", "Alien Crush", R"({"t": "Alien Crush"})"},
        {"quotes and controls", "a\"b\\c\n\x1b", R"({"t": "a\"b\\c\n\u001b"})"},
        {"UTF-8 as it is", "\xe5\x8d\xa1", "{\"t\": \"\xe5\x8d\xa1\"}"},
        {"a byte that starts no character", "caf\xe9.pce",
         "{\"t\": \"caf\xef\xbf\xbd.pce\", \"t_hex\": \"636166e92e706365\"}"},
        {"a character cut short", "x\xe5\x8d",
         "{\"t\": \"x\xef\xbf\xbd\xef\xbf\xbd\", \"t_hex\": \"78e58d\"}"},
        {"a bidirectional control, escaped", "a\xe2\x80\xae" "b", R"({"t": "a\u202eb"})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonObject().add("t", row.text).str(), row.json);
    }
}

TEST(JsonWriter, KeepsOrderAndTypesAndNestsObjectsAndArrays) {
    JsonArray names;
    // One invalid element gives the whole array a "_hex" partner that also lists the valid "ok" as
    // 6f6b, so both arrays keep the same indexes.
    names.add("ok").add("b\xff");
    JsonObject game;
    game.add("number", 1).add("name", "A");
    JsonObject j;
    // 5000000000 does not fit in 32 bits, so this value shows that integers are written at full
    // 64-bit width.
    j.add("z", std::int64_t{5000000000})
        .add("a", true)
        .add("games", JsonArray().add(game))
        .add("offsets", JsonArray().add(64).add(128))
        .add("names", names)
        .add("empty", JsonArray());
    EXPECT_EQ(j.str(), "{\"z\": 5000000000, \"a\": true, \"games\": [{\"number\": 1, \"name\": "
                       "\"A\"}], \"offsets\": [64, 128], \"names\": [\"ok\", \"b\xef\xbf\xbd\"], "
                       "\"names_hex\": [\"6f6b\", \"62ff\"], \"empty\": []}");
}

} // namespace
} // namespace quelpa
