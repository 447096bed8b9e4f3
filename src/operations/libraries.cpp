/*
 * Builds a list of the libraries used, each with its name, the version it reports at run time and
 * its licence identifier.
 */
#include "libraries.h"

#include <expat.h>
#include <gcrypt.h>
#include <zip.h>
#include <zlib.h>

namespace quelpa {

std::vector<LinkedLibrary> linked_libraries() {
    // expat answers "expat_2.5.0".
    std::string expat = XML_ExpatVersion();
    const std::string prefix = "expat_";
    if (expat.compare(0, prefix.size(), prefix) == 0)
        expat.erase(0, prefix.size());
    // Null asks for the version without requiring a minimum; if null comes back, the table uses
    // the version from the headers compiled against.
    const char* gcrypt = gcry_check_version(nullptr);
    const char* gpg_error = gpg_error_check_version(nullptr);
    return {
        {"expat", expat, "MIT"},
        {"libzip", zip_libzip_version(), "BSD-3-Clause"},
        {"zlib", zlibVersion(), "Zlib"},
        {"libgcrypt", gcrypt ? gcrypt : GCRYPT_VERSION, "LGPL-2.1-or-later"},
        {"libgpg-error", gpg_error ? gpg_error : GPG_ERROR_VERSION, "LGPL-2.1-or-later"},
    };
}

} // namespace quelpa
