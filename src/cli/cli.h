#pragma once
// The frame of quelpa-cli: a table of subcommands, each in its own file
// (cmd_<name>.cpp) that registers itself with a static CommandRegistrar, plus
// the helpers every subcommand shares: argument parsing, usage errors (exit
// status 2), failures (exit status 1), a progress bar for terminals and JSON
// output. No Qt here.

#include "romtools/json_writer.h"
#include "romtools/transforms.h"
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kProgram = "quelpa-cli";

struct Command {
    const char* name;
    // One line for the tool's own --help.
    const char* summary;
    // The subcommand's --help text: a usage line, a blank line, a description
    // and its options. Ends with a line feed.
    const char* help;
    // Runs with the arguments that follow the subcommand's name; returns the
    // exit status.
    int (*run)(const Command& self, const std::vector<std::string>& args);
};

// The table, sorted by name.
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

struct CommandRegistrar {
    explicit CommandRegistrar(const Command& command);
};

// An option a subcommand accepts: "--to" with a value, "--mirror" without.
struct OptionSpec {
    const char* name;
    bool takesValue;
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool help = false;
    bool version = false;
    // Set when the arguments do not fit the options; the text for a usage error.
    std::string error;

    bool has(const std::string& name) const { return flags.count(name) || values.count(name); }
    std::string value(const std::string& name, const std::string& fallback = {}) const;
};

// Parses options (--name, --name=value, --name value; -h, --help and
// --version always)
// and positional arguments; "--" ends the options.
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);

// quelpa::visibleText: `text` as it may go to a terminal.
std::string shown(const std::string& text, bool keepLineFeeds = false);

// Prints a --json result (one line) on stdout. With --json given, a command
// that ends without one prints {"error": message} there instead: usageError
// and failure with their message, any other failure with the last message
// noted (noteMessage); the exit status stays what it is.
void printJson(const std::string& json);
// Whether --json is among the running command's options.
bool jsonWanted();
// Keeps `message` as the error a --json failure reports when the command
// fails without calling failure().
void noteMessage(const std::string& message);

// Prints "quelpa-cli NAME: message" (shown) and a hint to --help on stderr; returns 2.
// With --json, also {"error": message} on stdout.
int usageError(const Command& command, const std::string& message);
// Prints "quelpa-cli NAME: message" on stderr; returns 1. With --json, also
// {"error": message} on stdout.
int failure(const Command& command, const std::string& message);
// Prints "quelpa-cli NAME: warning: message" on stderr.
void warning(const Command& command, const std::string& message);
// Prints the subcommand's help on stdout; returns 0.
int printHelp(const Command& command);
// Prints "quelpa-cli VERSION" on stdout; returns 0.
int printVersion();

// The checks a subcommand makes first: --help, --version, option errors and the number
// of positional arguments. `missing[k]` names what is missing when only k
// arguments were given ("input and output file", then "output file"), so
// missing.size() arguments are wanted. Returns -1 when the subcommand goes
// on, otherwise its exit status.
int checkArgs(const Command& command, const ParsedArgs& args, const std::vector<std::string>& missing);

// The rule of every command that writes a file: an existing `path` (a link
// too) is replaced only with --force. Without it, prints "quelpa-cli NAME:
// 'PATH' exists; give --force to replace it" (`what` before the name when not
// empty: "the report ") and returns 1; -1 when the command goes on.
int keepExisting(const Command& command, const ParsedArgs& args, const std::string& path,
                 const std::string& what = {});

// Reads --to pce|tgx (default pce). Returns -1 when it is valid, otherwise
// the usage error's exit status.
int targetForm(const Command& command, const ParsedArgs& args, bool& toPce);

// The form's name in the command line and in --json output: pce, tgx, unknown.
const char* formName(quelpa::RomForm form);

// Runs the tool: dispatches argv to a subcommand.
int runMain(int argc, char** argv);

// A progress bar on stderr, drawn only when stderr is a terminal, so scripts
// and logs never see carriage returns.
class ProgressBar {
  public:
    explicit ProgressBar(std::string label, std::FILE* out = stderr);
    ~ProgressBar();
    void update(std::int64_t done, std::int64_t total);
    // Ends the line the bar was drawn on.
    void finish();

  private:
    std::string label_;
    std::FILE* out_;
    bool drawing_;
    int lastPercent_ = -1;
};

bool isTerminal(std::FILE* stream);

// While one lives, Ctrl-C, SIGTERM and SIGHUP ask the running operation to
// stop at its next check (stopRequested() turns true); the same signal again
// ends the program at once.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    void (*previous_[3])(int) = {};
};
bool stopRequested();

// With several reader/writers attached and none named (--device,
// QUELPA_DEVICE), lists them (mount and label) on stderr with a hint to
// --device and returns the usage error's status; -1 when the command goes on.
// Nothing is sent to any reader.
int oneReader(const Command& command);

// The readers given with --device (each once, in order); several only for
// flash, which then runs on each of them (as with --all-readers).
const std::vector<std::string>& namedReaders();
bool allReadersWanted();
bool severalReaders();

// Adds "reader" to a --json object: the reader the last device operation
// used, {"mount": ..., "label": ...}, or null when none was found.
quelpa::JsonObject& addReader(quelpa::JsonObject& json);

// When the last search saw a reader/writer only in its boot loader, says so
// on stderr and that 'quelpa-cli update' finishes the update.
void bootLoaderHint();

// --json results are written by the program's one JSON writer.
using quelpa::JsonArray;
using quelpa::JsonObject;

} // namespace cli
