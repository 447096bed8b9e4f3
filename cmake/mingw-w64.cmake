# Cross-builds the layers, quelpa-cli, the window and their tests for 64-bit
# Windows with MinGW-w64. The compiler of the POSIX thread model (Debian:
# g++-mingw-w64-x86-64-posix): GCC 12 of the win32 thread model has no
# std::mutex or std::thread. The programs need the static expat and libzip
# that scripts/windows-deps.sh builds, the window also its Qt; the folders,
# one a line, are joined with ';':
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DQUELPA_BUILD_EMULATOR=OFF \
#         -DCMAKE_PREFIX_PATH="$(scripts/windows-deps.sh --prefix | paste -sd';')"
# (or, without Qt, -DQUELPA_BUILD_GUI=OFF and scripts/windows-deps.sh --no-qt --prefix).
# The programs run under wine (scripts/test-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELPA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELPA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELPA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELPA_MINGW_PREFIX}-windres)

# Libraries built for Windows outside the system (expat, libzip and Qt from
# scripts/windows-deps.sh, given in CMAKE_PREFIX_PATH) are roots as well.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELPA_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the compiler's runtime, so they run without MinGW DLLs
# beside them (with the window they share Qt's: see CMakeLists.txt).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Run the Windows programs (e.g. gtest_discover_tests) through wine, and list
# test cases only when CTest runs, not after every link.
find_program(QUELPA_WINE NAMES wine wine64)
if(QUELPA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELPA_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Debian ships googletest as source; it is built with the cross compiler.
set(QUELPA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest sources built for the target")
