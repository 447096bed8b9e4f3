#pragma once
// Files on the host computer (images the user reads and writes), as opposed to
// the device's files. Plain C++17, no Qt.

#include <cstdint>
#include <string>
#include <vector>

namespace quelpa {

struct HostFileResult {
    bool ok = false;
    // Bytes read or written.
    std::int64_t count = 0;
    // Reading: the file holds more than the maximum asked for.
    bool truncated = false;
    // Reading: the file's whole length in bytes.
    std::int64_t size = 0;
    // readImageFile: a 512-byte header was left out.
    bool header = false;
    // readImageFile: the image is larger than the limit; nothing was read.
    bool too_big = false;
    // What went wrong, for people: "No such file or directory", "is a directory".
    std::string error;
};

// Reads at most `maximum` bytes from the start of the file at `path` into
// `buffer`. A longer file contributes its first `maximum` bytes. Only a
// regular file is read (openRegularFile): fails on a directory, a FIFO, a
// device, a path that cannot be opened and on a read error; an empty file is
// read successfully with count 0.
HostFileResult readHostFile(const std::string& path, std::uint8_t* buffer, std::int64_t maximum);

// Reads a ROM image file as every image reader takes it: a regular file; a
// 512-byte leading header (the file's length modulo 4096 is 512) is left
// out first, then the image must fit into `limit` bytes. A larger image is
// refused before anything is read: `too_big` is set and `error` gives its size
// and the limit, ending in `holds` ("is 9437184 bytes, more than the 8388608
// bytes (8 MiB) a flash card holds"). `count` is the image's length, `header`
// tells whether a header was left out.
HostFileResult readImageFile(const std::string& path, std::uint8_t* buffer, std::int64_t limit,
                             const std::string& holds);

// The one rule for every file the program writes: it may replace a regular
// file or create a new one; a directory, a device, a FIFO or a socket at
// `path` is refused and left as it is. A symbolic link is followed to the
// regular file it leads to (which is then replaced, the link kept); a link
// that leads nowhere is refused. Empty when `path` may be written, otherwise
// why not ("is a FIFO, not a regular file").
std::string outputProblem(const std::string& path);

// outputProblem, and then whether the file can be made at all: its folder
// exists and a file of the name the write starts with (the temporary file
// beside `path`) can be created there, which it is, and removed at once. For
// a run that does long work before it writes (a dump reads the whole card),
// so that a folder that is missing or read-only, or a name too long, fails
// before the work and not after it. Empty when the file can be made.
std::string outputCannotBeMade(const std::string& path);

// Writes `length` bytes to `path` (under the rule of outputProblem) so that the file either ends up with exactly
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

// True when `a` and `b` name the same file, existing or to be made: the same
// file through symbolic or hard links, or the same place once the links of
// the folders on the way are followed.
bool sameOutputFile(const std::string& a, const std::string& b);

// Empty when `output` is none of `inputs`, otherwise the message that
// refuses it ("'x' is also an input; choose another output file").
std::string outputIsInput(const std::string& output, const std::vector<std::string>& inputs);

} // namespace quelpa
