// quelpa-cli: the ROM tools and device operations for the terminal and for
// scripts. The subcommands register themselves (see cli.h).
#include "cli/cli.h"

#ifdef _WIN32
#include "romtools/utf8_path.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// Windows hands main() its arguments in the ANSI code page, which loses the
// characters of a file name that lie outside it; the wide command line has
// them all, and the program works in UTF-8.
int main() {
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wide)
        return cli::kExitFailed;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(quelpa::narrow(wide[i]));
    LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A console shows the UTF-8 output as such; files and pipes get the bytes.
    const UINT oldOutputPage = GetConsoleOutputCP();
    const bool console = oldOutputPage != 0 && SetConsoleOutputCP(CP_UTF8);
    const int status = cli::runMain(argc, argv.data());
    if (console)
        SetConsoleOutputCP(oldOutputPage);
    return status;
}

#else

int main(int argc, char** argv) {
    return cli::runMain(argc, argv);
}

#endif
