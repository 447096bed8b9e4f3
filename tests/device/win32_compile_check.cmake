# Compiles the Qt-free device sources for Windows, with the Win32 platform
# layer in place of the Linux one, and links them (with the command line's
# child process, whose Windows side is not built on Linux either), so a change
# that breaks the Windows build fails the tests. Run by CTest:
#   cmake -DCOMPILER=... -DSOURCE_DIR=<repo>/src -DWORK_DIR=... -P win32_compile_check.cmake
if(NOT COMPILER OR NOT EXISTS "${COMPILER}")
  message(FATAL_ERROR "x86_64-w64-mingw32-g++ was not found when the build was configured; "
                      "install it with scripts/deps.sh (package g++-mingw-w64-x86-64-win32)")
endif()

file(GLOB sources ${SOURCE_DIR}/device/*.cpp)
list(APPEND sources ${SOURCE_DIR}/device/platform/platform.cpp
                    ${SOURCE_DIR}/device/platform/mountinfo.cpp
                    ${SOURCE_DIR}/device/platform/win32.cpp
                    ${SOURCE_DIR}/device/platform/file_lock_win32.cpp
                    ${SOURCE_DIR}/cli/child_process.cpp
                    ${SOURCE_DIR}/cli/child_process_win32.cpp
                    ${SOURCE_DIR}/romtools/transforms.cpp
                    ${SOURCE_DIR}/romtools/utf8_path.cpp
                    ${SOURCE_DIR}/romtools/utf8_text.cpp)
file(MAKE_DIRECTORY ${WORK_DIR})
set(main ${WORK_DIR}/main.cpp)
file(WRITE ${main} "#include \"device/discovery.h\"\nint main() { return quelpa::find_device(\"PCE\") ? 0 : 1; }\n")

execute_process(
  COMMAND ${COMPILER} -std=c++17 -Wall -Wextra -Werror -I${SOURCE_DIR} ${sources} ${main}
          -o ${WORK_DIR}/device_check.exe -static -lgcrypt -lgpg-error -lz -lws2_32
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the device sources do not compile for Windows")
endif()
message(STATUS "device sources compile and link for Windows")
