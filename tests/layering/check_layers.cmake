# Each folder of src/ below the programs may include only itself and the
# folders below it, from the bottom up:
#   version, romtools, device (the link to the reader), catalog (what the
#   program knows about cards), operations, firmware.
# Of the device link the catalog uses only what needs no reader: the
# platform's data folder and file locks, libgcrypt's set-up and the lock
# holder's text. Run with -DSOURCE_DIR=<checkout>.
cmake_minimum_required(VERSION 3.21)

set(allowed_version version)
set(allowed_romtools romtools)
set(allowed_device device romtools)
set(allowed_catalog catalog device romtools)
set(allowed_operations operations catalog device romtools version)
set(allowed_firmware firmware operations catalog device romtools version)
set(catalog_device_files "device/platform/[a-z_0-9]+\\.h" "device/gcrypt_init\\.h"
                         "device/lock_holder\\.h")

set(problems "")
foreach(layer version romtools device catalog operations firmware)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp
       ${SOURCE_DIR}/src/${layer}/*.inc)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_0-9]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_0-9]+)/([^\"]*)\".*" "\\1" folder "${line}")
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      if(NOT folder IN_LIST allowed_${layer})
        string(REPLACE ";" ", " below "${allowed_${layer}}")
        string(APPEND problems "  ${shown}: ${header} (${layer} may include ${below})\n")
      elseif(layer STREQUAL "catalog" AND folder STREQUAL "device")
        set(device_free FALSE)
        foreach(pattern ${catalog_device_files})
          if(header MATCHES "^${pattern}$")
            set(device_free TRUE)
          endif()
        endforeach()
        if(NOT device_free)
          string(APPEND problems "  ${shown}: ${header} (the catalog uses no reader code)\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "includes across the layers:\n${problems}")
endif()
