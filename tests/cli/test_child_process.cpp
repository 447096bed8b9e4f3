/*
 * Checks how a command line is quoted and how a child process is started, read and waited for. The
 * quoting test compares text alone; the others start real programs and are left out on Windows.
 * There, start() gives an empty string on success, the callback receives the child's stderr line
 * by line, and wait() gives the exit status, or -1 when the child was interrupted or not started.
 */
#include "cli/child_process.h"
#include "cli/child_process_os.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(ChildProcess, CommandLineReadsBackAsTheArgumentsGiven) {
    struct Case {
        std::string arg;
        std::string quoted;
    };
    // In x\"y the one backslash is doubled and the quote gets its own, which makes three before
    // the quote.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "a\\b"},                           // backslashes alone stay
        {"C:\\My Cards\\", "\"C:\\My Cards\\\\\""}, // doubled before the closing quote
        {"x\\\"y", "\"x\\\\\\\"y\""},               // and before an escaped quote
        {"\xE3\x82\xAB \xE3\x83\xBC\xE3\x83\x89", "\"\xE3\x82\xAB \xE3\x83\xBC\xE3\x83\x89\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::commandLine("prog", {c.arg}), "prog " + c.quoted) << c.arg;
    EXPECT_EQ(cli::commandLine("C:\\Program Files\\quelpa-cli.exe", {"a", "b c"}),
              "\"C:\\Program Files\\quelpa-cli.exe\" a \"b c\"");
}

#ifndef _WIN32
TEST(ChildProcess, CollectsOutputHandsOverLinesAndGivesTheExitStatus) {
    std::mutex lock;
    std::vector<std::string> lines;
    cli::ChildProcess child;
    ASSERT_EQ(child.start("sh",
                          {"-c", "printf 'out\\n'; printf 'one\\r\\ntwo\\n\\nlast' >&2; exit 3"},
                          [&](const std::string& line) {
                              std::lock_guard<std::mutex> hold(lock);
                              lines.push_back(line);
                          }),
              "");
    EXPECT_EQ(child.wait(), 3);
    EXPECT_TRUE(child.ended());
    EXPECT_EQ(child.output(), "out\n");
    // The carriage return is dropped, the empty line is kept, and "last" arrives though no newline
    // ends it.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
    // A second wait must give the stored status again.
    EXPECT_EQ(child.wait(), 3);
}

TEST(ChildProcess, AnInterruptedChildDidNotEndByItself) {
    cli::ChildProcess child;
    ASSERT_EQ(child.start("sleep", {"30"}, [](const std::string&) {}), "");
    EXPECT_FALSE(child.ended());
    child.interrupt();
    EXPECT_EQ(child.wait(), -1);
}

TEST(ChildProcess, AProgramThatIsNotThereIsNotStarted) {
    cli::ChildProcess child;
    EXPECT_NE(child.start("/nonexistent/quelpa-cli", {}, [](const std::string&) {}), "");
    EXPECT_TRUE(child.ended());
    EXPECT_EQ(child.wait(), -1);
}
#endif

} // namespace
