# Writes the two menu images as C++ arrays: cmake -DPCE=.. -DTGX=.. -DOUT=.. -P
function(as_array file var)
  file(SIZE ${file} size)
  if(NOT size EQUAL 16384)
    message(FATAL_ERROR "${file} is ${size} bytes, a menu must be 16384")
  endif()
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()
as_array(${PCE} pce)
as_array(${TGX} tgx)
file(WRITE ${OUT}.tmp "// Generated from menu/ at build time.
#include \"romtools/multirom.h\"

namespace quelpa {

const std::uint8_t kBuiltinPceMenu[kMenuImageLength] = {
${pce}};

const std::uint8_t kBuiltinTgxMenu[kMenuImageLength] = {
${tgx}};

} // namespace quelpa
")
file(RENAME ${OUT}.tmp ${OUT})
