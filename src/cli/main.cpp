// quelpa-cli: the ROM tools and device operations for the terminal and for
// scripts. The subcommands register themselves (see cli.h).
#include "cli/cli.h"

int main(int argc, char** argv) {
    return cli::runMain(argc, argv);
}
