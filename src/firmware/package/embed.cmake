# Writes a firmware package file as a C++ array: cmake -DIN=.. -DOUT=.. -P
file(SIZE ${IN} size)
if(NOT size EQUAL 24648)
  message(FATAL_ERROR "${IN} is ${size} bytes; a firmware package is 24648")
endif()
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" hex "${hex}")
file(WRITE ${OUT}.tmp "// Generated at build time from ${IN}.
#include \"firmware/firmware_package.h\"

namespace quelpa {

const std::uint8_t kBuiltinFirmwarePackage[kFirmwarePackageFileSize] = {
${hex}};

} // namespace quelpa
")
file(RENAME ${OUT}.tmp ${OUT})
