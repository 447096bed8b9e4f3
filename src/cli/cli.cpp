/*
 * Runs the command line tool: runMain() takes the global options out of the words, finds the
 * command in a table that registrars fill, and calls it with the rest. Commands use the helpers
 * here to parse and check their arguments, report errors, print JSON, draw progress and notice a
 * request to stop. The chosen readers and the JSON state are kept in file-level variables that
 * runMain() sets before the command runs. Checks that may end a command return -1 for "go on" and
 * an exit status otherwise.
 */
#include "cli.h"

#include "device/platform/platform.h"
#include "romtools/utf8_path.h"
#include "romtools/utf8_text.h"
#include "device/reader_lock.h"

#include "device/discovery.h"
#include "version/version.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

// Function-local, so registrars in other files may run before or after main's
// translation unit is initialised.
std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}

void printToolHelp(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s COMMAND [OPTIONS] [ARGS]\n"
                 "\n"
                 "ROM image tools and the HuCard reader/writer from the command line.\n"
                 "\n"
                 "Commands:\n",
                 kProgram);
    for (const Command& c : commands())
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "Global options: --device MOUNTPOINT  use the reader/writer mounted there\n"
                 "(as does the environment variable QUELPA_DEVICE); --wait  when another\n"
                 "program uses the reader/writer, wait for it instead of failing at once.\n"
                 "One program at a time uses a reader/writer. With several attached, the\n"
                 "device commands (info, dump, flash, update) need --device: without it\n"
                 "they list the readers and end with exit status 2, sending nothing.\n"
                 "Every device command names the reader it used (mount and label).\n"
                 "flash alone takes several readers at once: --device more than once, or\n"
                 "--all-readers for every attached one (see 'flash --help').\n"
                 "\n"
                 "Run '%s COMMAND --help' for a command's options; --version, also after\n"
                 "any command, prints the version.\n"
                 "\n"
                 "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n",
                 kProgram);
}

} // namespace

const std::vector<Command>& commands() {
    return table();
}

const Command* findCommand(const std::string& name) {
    for (const Command& c : table())
        if (name == c.name)
            return &c;
    return nullptr;
}

CommandRegistrar::CommandRegistrar(const Command& command) {
    auto& t = table();
    t.push_back(command);
    // Sorted again after each registration, so the help lists commands by name whatever order the
    // registrars run in. Both steps can move entries: a pointer from findCommand() holds only
    // until the next registration.
    std::sort(t.begin(), t.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
}

std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    // An option given with an empty value counts as given; the fallback is for a missing one.
    return it == values.end() ? fallback : it->second;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options) {
    // Errors do not end the parsing: the first one is kept and the rest of the words are still
    // read, so a --help after a mistake is seen and checkArgs() can let it win.
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty word and a lone "-" are too short to be options and count as positionals, as
        // does everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (arg == "--version") {
            parsed.version = true;
            continue;
        }
        // "--to=tgx" has its '=' at 4 and splits into "--to" and "tgx". Without one, eq is npos
        // and the name is the whole word.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        auto spec = std::find_if(options.begin(), options.end(),
                                 [&](const OptionSpec& o) { return name == o.name; });
        if (spec == options.end()) {
            if (parsed.error.empty())
                parsed.error = "unknown option '" + name + "'";
            continue;
        }
        if (!spec->takesValue) {
            if (eq != std::string::npos && parsed.error.empty())
                parsed.error = "option '" + name + "' takes no value";
            parsed.flags.insert(name);
        } else if (eq != std::string::npos) {
            // A repeated option keeps its last value.
            parsed.values[name] = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next word is the value even when it starts with '-'; stepping i keeps it from
            // being parsed again.
            parsed.values[name] = args[++i];
        } else if (parsed.error.empty()) {
            parsed.error = "option '" + name + "' needs a value";
        }
    }
    return parsed;
}

namespace {

// The readers named on the command line, in order and each once.
std::vector<std::string> g_devices;
bool g_allReaders = false;

// With --json, whatever happens, stdout gets one JSON object: the result, or
// {"error": ...} with the message that ended the command.
bool g_json = false;
// Set by printJson() and checked by jsonError(), so an error adds no second object after a result
// or an earlier error.
bool g_jsonPrinted = false;
std::string g_lastMessage;

void jsonError(const std::string& message) {
    if (!g_json || g_jsonPrinted)
        return;
    quelpa::JsonObject j;
    j.add("error", message);
    printJson(j.str());
}

} // namespace

void printJson(const std::string& json) {
    std::printf("%s\n", json.c_str());
    g_jsonPrinted = true;
}

bool jsonWanted() { return g_json; }

const std::vector<std::string>& namedReaders() {
    return g_devices;
}

bool allReadersWanted() {
    return g_allReaders;
}

bool severalReaders() {
    // Repeated names are dropped while they are collected, so the same --device given twice is
    // still one reader.
    return g_allReaders || g_devices.size() > 1;
}

void noteMessage(const std::string& message) {
    // An empty message must not displace the last one that said something, which may become the
    // JSON error.
    if (!message.empty())
        g_lastMessage = message;
}

int usageError(const Command& command, const std::string& message) {
    // The JSON answer goes to standard output and the readable message to standard error, so the
    // two do not mix.
    jsonError(message);
    std::fprintf(stderr, "%s %s: %s\nTry '%s %s --help' for more information.\n", kProgram,
                 command.name, shown(message).c_str(), kProgram, command.name);
    return kExitUsage;
}

int failure(const Command& command, const std::string& message) {
    jsonError(message);
    std::fprintf(stderr, "%s %s: %s\n", kProgram, command.name, shown(message).c_str());
    return kExitFailed;
}

void warning(const Command& command, const std::string& message) {
    std::fprintf(stderr, "%s %s: warning: %s\n", kProgram, command.name, shown(message).c_str());
}

std::string shown(const std::string& text, bool keepLineFeeds) {
    return quelpa::visibleText(text, keepLineFeeds);
}

int printHelp(const Command& command) {
    std::fputs(command.help, stdout);
    return kExitOk;
}

int printVersion() {
    std::printf("%s %s\n", kProgram, quelpa::version_text().c_str());
    return kExitOk;
}

int runMain(int argc, char** argv) {
    // The global --device may stand before or after the command name, up to
    // a "--" that ends the options.
    std::vector<std::string> words;
    // Held back until the command is known, so that the message can name it.
    std::string deviceError;
    bool optionsEnded = false;
    g_devices.clear();
    g_allReaders = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The "--" itself is passed on with the words, because parseArgs() has to see it too.
        optionsEnded = optionsEnded || arg == "--";
        if (!optionsEnded && arg == "--wait") {
            quelpa::set_wait_for_reader(true);
            continue;
        }
        if (!optionsEnded && arg == "--all-readers") {
            g_allReaders = true;
            continue;
        }
        if (optionsEnded || (arg != "--device" && arg.rfind("--device=", 0) != 0)) {
            words.push_back(arg);
            continue;
        }
        // "--device" has 8 characters, so a value after '=' starts at 9: "--device=/mnt" gives
        // "/mnt". The bare form takes the next word, and "--device=" gives an empty root, which is
        // an error.
        std::string root = arg.size() > 8 ? arg.substr(9) : std::string();
        if (arg.size() == 8 && i + 1 < argc)
            root = argv[++i];
        if (root.empty())
            deviceError = "option '--device' needs a mount point";
        else if (std::find(g_devices.begin(), g_devices.end(), root) == g_devices.end())
            g_devices.push_back(root);
    }
    // One reader: the volume list is cut down to it. Several: the flash
    // starts one program per reader, each with its --device.
    if (g_devices.size() == 1)
        quelpa::platform::restrict_to(g_devices.front());
    // No command is bad usage, so the help goes to standard error here; when asked for, it goes to
    // standard output with success.
    if (words.empty()) {
        if (!deviceError.empty())
            std::fprintf(stderr, "%s: %s\n", kProgram, deviceError.c_str());
        printToolHelp(stderr);
        return kExitUsage;
    }
    const std::string name = words[0];
    // Help and version are answered before a faulty --device is reported, so they work whatever
    // else was given.
    if (name == "--help" || name == "-h" || name == "help") {
        printToolHelp(stdout);
        return kExitOk;
    }
    if (name == "--version")
        return printVersion();
    const Command* command = findCommand(name);
    if (!command) {
        std::fprintf(stderr, "%s: unknown command '%s'\nTry '%s --help' for the commands.\n",
                     kProgram, name.c_str(), kProgram);
        return kExitUsage;
    }
    if (!deviceError.empty())
        return usageError(*command, deviceError);
    // This and the next check come before the command runs, so a refused combination of readers
    // never reaches it.
    if (g_allReaders && !g_devices.empty())
        return usageError(*command, "--all-readers and --device exclude each other");
    if (severalReaders() && name != "flash")
        return usageError(*command, "only flash works on several reader/writers at once "
                                    "(--device given more than once, --all-readers); " +
                                        name + " takes one --device");
    const std::vector<std::string> args(words.begin() + 1, words.end());
    // Only words before a "--" count: in "dump -- --json" the last word is a plain argument. Both
    // searches yield the same end position when --json is absent, which makes the comparison
    // false.
    g_json = std::find(args.begin(), std::find(args.begin(), args.end(), "--"), "--json") !=
             std::find(args.begin(), args.end(), "--");
    // Cleared together with the last message, so nothing from before this command can pass for its
    // answer.
    g_jsonPrinted = false;
    g_lastMessage.clear();
    const int status = command->run(*command, args);
    // A command that failed through its own messages (a dump's reads) still
    // answers --json: with the last thing it said.
    if (status != kExitOk)
        jsonError(g_lastMessage.empty() ? std::string(command->name) + " failed" : g_lastMessage);
    // Standard output is buffered, so a full disk may show only at this flush. It turns a success
    // into a failure, while a command that had already failed keeps its own status.
    if (std::fflush(stdout) != 0 && status == kExitOk) {
        std::fprintf(stderr, "%s %s: cannot write to standard output\n", kProgram, command->name);
        return kExitFailed;
    }
    return status;
}

namespace {

// Set by the signal handler and polled through stopRequested(); atomic because the signal can come
// at any moment.
std::atomic<bool> g_stop{false};

// The signals that ask a long operation to stop: Ctrl-C, a termination
// request (kill, a service manager) and a closed terminal.
const int kStopSignals[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// The handler only records the request. The running operation goes on until it next asks
// stopRequested() and winds up by itself.
extern "C" void onInterrupt(int signal) {
    g_stop.store(true);
    // The same signal again ends the program.
    std::signal(signal, SIG_DFL);
}

} // namespace

InterruptGuard::InterruptGuard() {
    // Cleared before the handlers go in, so that an old request does not stop the new operation
    // and one arriving during the set-up is not wiped out.
    g_stop.store(false);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        previous_[i] = std::signal(kStopSignals[i], onInterrupt);
}

InterruptGuard::~InterruptGuard() {
    // Puts back what was there before the guard, also for a signal whose handler reset itself. An
    // entry that is null or SIG_ERR is no handler to restore, so the default action is used.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        std::signal(kStopSignals[i],
                    previous_[i] && previous_[i] != SIG_ERR ? previous_[i] : SIG_DFL);
}

bool stopRequested() {
    return g_stop.load();
}

int oneReader(const Command& command) {
    const std::vector<quelpa::AttachedReader> readers = quelpa::attached_readers("PCE");
    // With none or one attached there is nothing to choose, and the command goes on.
    if (readers.size() < 2)
        return -1;
    std::fprintf(stderr,
                 "%s %s: %zu reader/writers are attached; nothing was sent to any of them. "
                 "Choose one with --device MOUNTPOINT:\n",
                 kProgram, command.name, readers.size());
    for (const quelpa::AttachedReader& reader : readers)
        std::fprintf(stderr, "  %s (%s)\n", shown(reader.root).c_str(),
                     shown(reader.label).c_str());
    std::fprintf(stderr, "Try '%s %s --device %s' for the first one.\n", kProgram, command.name,
                 shown(readers.front().root).c_str());
    return kExitUsage;
}

JsonObject& addReader(JsonObject& json) {
    // The key is present either way, as null when there is no reader, so a consumer of the JSON
    // can rely on it.
    if (quelpa::device_root().empty())
        return json.add("reader", nullptr);
    return json.add("reader", JsonObject()
                                  .add("mount", quelpa::device_root())
                                  .add("label", quelpa::device_label()));
}

void bootLoaderHint() {
    const std::string& boot = quelpa::boot_loader_seen();
    if (boot.empty())
        return;
    std::fprintf(stderr,
                 "%s: the reader/writer is in its boot loader (%s): a firmware update did not "
                 "finish; run '%s update' to finish it.\n",
                 kProgram, boot.c_str(), kProgram);
}

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(fileno(stream)) != 0;
#endif
}

// Whether to draw is settled once, here: with the stream redirected to a file or a pipe, update()
// and finish() write nothing.
ProgressBar::ProgressBar(std::string label, std::FILE* out)
    : label_(std::move(label)), out_(out), drawing_(isTerminal(out)) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(std::int64_t done, std::int64_t total) {
    // A total of zero is refused before the division below.
    if (!drawing_ || total <= 0)
        return;
    // Keeps the percentage within 0 to 100, and with it both parts of the bar at no less than
    // zero.
    done = std::clamp<std::int64_t>(done, 0, total);
    const int percent = static_cast<int>(done * 100 / total);
    // Progress calls may come far more often than the figure changes; a line is written only for a
    // new one.
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    constexpr int kWidth = 30;
    // 50 of 200 is 25 percent, and 25 * 30 / 100 rounds down to 7: seven marks and 23 spaces.
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), ' ');
    // The carriage return goes back to the start of the line. Each drawing has the same width, so
    // it covers the one before completely.
    std::fprintf(out_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
    std::fflush(out_);
}

void ProgressBar::finish() {
    // A line end is due only when a bar was drawn. The reset to -1 makes a second call, such as
    // the destructor's after an explicit finish(), write nothing, and lets the next update() draw
    // again.
    if (drawing_ && lastPercent_ >= 0) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    lastPercent_ = -1;
}

int checkArgs(const Command& command, const ParsedArgs& args, const std::vector<std::string>& missing) {
    // Help and version come first, so they are answered even when the other arguments are wrong or
    // absent.
    if (args.help)
        return printHelp(command);
    if (args.version)
        return printVersion();
    if (!args.error.empty())
        return usageError(command, args.error);
    // `missing` names the expected positionals in order, and the count given is the index of the
    // first absent one: one argument where two are expected reports missing[1]. With too many, the
    // first surplus one is reported.
    if (args.positionals.size() < missing.size())
        return usageError(command, "missing " + missing[args.positionals.size()]);
    if (args.positionals.size() > missing.size())
        return usageError(command, "unexpected argument '" + args.positionals[missing.size()] + "'");
    return -1;
}

int keepExisting(const Command& command, const ParsedArgs& args, const std::string& path,
                 const std::string& what) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone counts as existing
    // and is not replaced without --force.
    if (args.has("--force") ||
        !std::filesystem::exists(std::filesystem::symlink_status(quelpa::pathFromUtf8(path), ec)))
        return -1;
    return failure(command, what + "'" + path + "' exists; give --force to replace it");
}

int targetForm(const Command& command, const ParsedArgs& args, bool& toPce) {
    const std::string target = args.value("--to", "pce");
    if (target != "pce" && target != "tgx")
        return usageError(command, "--to takes pce or tgx, not '" + target + "'");
    // Set only for a valid form; after a usage error the caller's value is unchanged.
    toPce = target == "pce";
    return -1;
}

const char* formName(quelpa::RomForm form) {
    // Without a default label, compilers can warn when a form is added and not handled; the return
    // after the switch covers a value outside the listed ones.
    switch (form) {
    case quelpa::RomForm::Pce:
        return "pce";
    case quelpa::RomForm::Tgx:
        return "tgx";
    case quelpa::RomForm::Unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace cli
