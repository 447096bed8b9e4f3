// quelpa-cli's argument parsing and the JSON writer's quoting of names taken from the
// command line. The input is the argument vector, arguments separated by
// NUL bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "romtools/json_writer.h"
#include "romtools/utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(arg);

    static const std::vector<cli::OptionSpec> options = {
        {"--to", true}, {"--mirror", false}, {"--json", false}, {"--device", true}, {"--menu", true}};
    const cli::ParsedArgs parsed = cli::parseArgs(args, options);
    if (parsed.positionals.size() > args.size())
        std::abort();

    for (const std::string& a : args) {
        const std::string quoted = quelpa::JsonObject().add("arg", a).str();
        if (quoted.size() < 2 || quoted.front() != '{' || quoted.back() != '}')
            std::abort();
        // No raw control character survives quoting.
        for (char c : quoted)
            if (static_cast<unsigned char>(c) < 0x20)
                std::abort();
        // JSON is UTF-8 whatever bytes came in; a terminal never sees a
        // control character of the argument.
        if (!quelpa::isValidUtf8(quoted))
            std::abort();
        for (char c : cli::shown(a))
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
    }
    (void)cli::findCommand(args.front());
    return 0;
}
