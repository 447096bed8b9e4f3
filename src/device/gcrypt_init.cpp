#include "device/gcrypt_init.h"

#include <gcrypt.h>

namespace quelpa {

void init_gcrypt() {
    // A function-local static is initialised exactly once, also when two
    // threads get here together.
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

} // namespace quelpa
