#pragma once
// Reading a firmware identity text: model text in characters 0..11, version
// digits from character 12 ("PCE_PCB02_FW302": model PCE_PCB02_FW, version
// 302), or the boot loader's "BOOT" + "0301".

#include <cstddef>

namespace quelpa {

constexpr std::size_t kIdentityModelLength = 12;

// The decimal digits from character 12 up to the first non-digit (0 when
// there are none). `length` bounds the text.
int identity_version(const char* identity, std::size_t length);

} // namespace quelpa
