#pragma once
// quelpa-cli flash on several reader/writers at once: one quelpa-cli per
// reader (flash IMAGE --device MOUNT --json, with the options given), all
// started together. Their lines are shown as they come, each after its
// reader's mount; their rows become one table with a reader column (with
// --json one array, a "reader" key in every row). A stop request is passed
// on to every one of them. A reader that is busy or absent is a row that
// says why.

#include "cli/cli.h"

#include <string>
#include <vector>

namespace cli {

// `args` are flash's own arguments (the image and its options) as given.
// Exit status 0 only when every card on every reader verified.
int flashOnReaders(const Command& self, const std::vector<std::string>& args, bool json,
                   bool cardsGiven);

} // namespace cli
