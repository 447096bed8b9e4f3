#pragma once
// libgcrypt wants its version checked once before first use; that also
// initialises it. Safe to call from any thread, any number of times.

namespace quelpa {

void init_gcrypt();

} // namespace quelpa
