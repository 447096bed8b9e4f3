#pragma once
// The libraries the programs link, for About and the notices: each with the
// version in use, asked of the library itself, and its licence.

#include <string>
#include <vector>

namespace quelpa {

struct LinkedLibrary {
    std::string name;
    std::string version;
    std::string licence; // an SPDX identifier
};

// expat, libzip, zlib, libgcrypt and libgpg-error (the window adds Qt).
std::vector<LinkedLibrary> linked_libraries();

} // namespace quelpa
