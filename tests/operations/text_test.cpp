// A console line as one sentence with its values: the English the command
// line prints, translated words nested in it, and values kept as they are.

#include <gtest/gtest.h>

#include "romtools/text.h"

namespace quelpa {
namespace {

TEST(Text, EnglishFillsEveryValueOnce) {
    const struct {
        Text text;
        std::string english;
    } cases[] = {
        {Text(std::string("as is %1")), "as is %1"},
        {Text("C", "%1 (%2 bytes)", {std::string("Game %2.pce"), std::string("8192")}),
         "Game %2.pce (8192 bytes)"},
        {Text("C", "report: %1, %2 plan", {Text("W", "stable"), Text("W", "linear")}),
         "report: stable, linear plan"},
        {joined(Text("C", "Named: "),
                Text("D", "%1, %2", {std::string("DAT: Game"), Text("D", "verified")})),
         "Named: DAT: Game, verified"},
        {Text("C", "%1 and %3", {std::string("one")}), "one and %3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(english(c.text), c.english);
}

TEST(Text, HtmlValuesEscapesOnlyTheValues) {
    const Text text = html_values(
        Text("C", "<b>%1</b> %2", {std::string("A & B"), Text("W", "<%1>", {std::string("<x>")})}));
    EXPECT_EQ(english(text), "<b>A &amp; B</b> <&lt;x&gt;>");
    EXPECT_TRUE(empty(Text(std::string())));
    EXPECT_FALSE(empty(Text("C", "")));
}

} // namespace
} // namespace quelpa
