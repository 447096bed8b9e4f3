/*
 * Hands out the version and commit macros, and joins them, leaving out the bracketed part without
 * a commit.
 */
#include "version/version.h"

#include "quelpa_version.h"

namespace quelpa {

const char* version_number() {
    return QUELPA_VERSION;
}

const char* version_commit() {
    return QUELPA_COMMIT;
}

std::string version_text() {
    std::string text = QUELPA_VERSION;
    if (*QUELPA_COMMIT)
        text += std::string(" (commit ") + QUELPA_COMMIT + ")";
    return text;
}

} // namespace quelpa
