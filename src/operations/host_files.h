#pragma once
// Files on the host computer (images the user reads and writes), as opposed to
// the device's files. Plain C++17, no Qt.

#include <cstdint>
#include <string>

namespace quelpa {

struct HostFileResult {
    bool ok = false;
    // Bytes read or written.
    std::int64_t count = 0;
    // Reading: the file holds more than the maximum asked for.
    bool truncated = false;
    // What went wrong, for people: "No such file or directory", "is a directory".
    std::string error;
};

// Reads at most `maximum` bytes from the start of the file at `path` into
// `buffer`. A longer file contributes its first `maximum` bytes. Fails on a
// path that cannot be opened, on a directory and on a read error; an empty
// file is read successfully with count 0.
HostFileResult readHostFile(const std::string& path, std::uint8_t* buffer, std::int64_t maximum);

// Writes `length` bytes to `path` so that the file either ends up with exactly
// these bytes or is left as it was: the data goes to a temporary file in the
// same folder and is renamed over `path`; when a file exists at `path` the
// data is flushed to the disk before the rename, so a crash leaves either the
// old or the new content (a new file is not flushed: nothing is lost if a
// crash cuts it short). When
// anything fails the temporary file is removed and an existing file at `path`
// is untouched. A file that existed keeps its permissions.
HostFileResult writeHostFileAtomic(const std::string& path, const std::uint8_t* data,
                                   std::int64_t length);

// True when both paths name the same existing file (also through links).
bool sameHostFile(const std::string& a, const std::string& b);

} // namespace quelpa
