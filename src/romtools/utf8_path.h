#pragma once
// File names inside the program are UTF-8 on every system. On Windows the
// narrow C and Win32 functions (fopen, CreateFileA, std::filesystem::path
// built from a std::string) take the ANSI code page instead, which cannot name
// every file: a Japanese name on a Western system, say. These helpers go
// through the wide-character API there.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace quelpa {

// The path named by the UTF-8 text `utf8`.
std::filesystem::path pathFromUtf8(const std::string& utf8);
// A path as UTF-8 text.
std::string pathToUtf8(const std::filesystem::path& path);
// std::fopen of a UTF-8 file name.
std::FILE* openFile(const std::string& utf8, const char* mode);

// The one way a file is opened to be read as an image or a menu: only a
// regular file (also through links) is opened, and without waiting, so a
// FIFO, a device, a socket or a folder under that name neither blocks the
// program nor feeds it endless or empty bytes. Null on failure, with `error`
// saying why ("not a regular file", or the system's text). `size`, when
// given, receives the file's length in bytes.
std::FILE* openRegularFile(const std::string& utf8, std::string& error,
                           std::int64_t* size = nullptr);

#ifdef _WIN32
// UTF-8 to UTF-16 and back; invalid UTF-8 becomes U+FFFD.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
#endif

} // namespace quelpa
