#include "firmware/identity.h"

namespace quelpa {

int identity_version(const char* identity, std::size_t length) {
    int version = 0;
    for (std::size_t i = kIdentityModelLength; i < length; ++i) {
        const char c = identity[i];
        if (c < '0' || c > '9')
            break;
        // Four digits at most fit the identity; stop growing long before overflow.
        if (version < 100000000)
            version = version * 10 + (c - '0');
    }
    return version;
}

} // namespace quelpa
