#pragma once
// The program's version: one number for quelpa, quelpa-cli and quelpa-emu.

#include <string>

namespace quelpa {

// "2.0"
const char* version_number();
// The git commit the program was built from ("58661dc1a2"), or "" for a
// build from sources outside git.
const char* version_commit();
// "2.0 (commit 58661dc1a2)", or "2.0".
std::string version_text();

} // namespace quelpa
