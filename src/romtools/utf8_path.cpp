/*
 * Converts file names between UTF-8 and the platform's path form, and opens files by such names.
 * On Windows the names pass through widen and narrow; elsewhere the bytes are handed on unchanged.
 * openRegularFile builds on these helpers: it opens first and then asks the open descriptor what
 * it is, so the answer concerns the very file that will be read, not whatever the name stands for
 * a moment later. No state is kept between calls.
 */
#include "romtools/utf8_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quelpa {

#ifdef _WIN32

std::wstring widen(const std::string& utf8) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text never reaches it.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // Without a buffer the call only reports how many UTF-16 units are needed. The byte count is
    // passed instead of -1, so no terminating null is counted: the three bytes of U+3042 give a
    // length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // For CP_UTF8 the last two arguments have to be null, or the call fails.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(widen(utf8));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    return narrow(path.native());
}

std::FILE* openFile(const std::string& utf8, const char* mode) {
    return ::_wfopen(widen(utf8).c_str(), widen(mode).c_str());
}

#else

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string pathToUtf8(const std::filesystem::path& path) {
    return path.string();
}

std::FILE* openFile(const std::string& utf8, const char* mode) {
    return std::fopen(utf8.c_str(), mode);
}

#endif

namespace {

// The length of an open regular file, or -1 (and why) for anything else.
std::int64_t regularFileSize(std::FILE* f, std::string& error) {
#ifdef _WIN32
    struct _stat64 st {};
    const bool known = ::_fstat64(_fileno(f), &st) == 0;
    const bool regular = known && (st.st_mode & _S_IFMT) == _S_IFREG;
    const bool folder = known && (st.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat st {};
    const bool known = ::fstat(fileno(f), &st) == 0;
    const bool regular = known && S_ISREG(st.st_mode);
    const bool folder = known && S_ISDIR(st.st_mode);
#endif
    if (regular)
        return static_cast<std::int64_t>(st.st_size);
    // errno is read only when the stat call itself failed; after a successful call it says nothing
    // about this file.
    error = !known ? std::string(std::strerror(errno))
                   : folder ? std::string("is a directory") : std::string("not a regular file");
    return -1;
}

std::FILE* openWithoutWaiting(const std::string& utf8) {
#ifdef _WIN32
    return openFile(utf8, "rb");
#else
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
    // cleared again, as it would change nothing for a regular file.
    const int fd = ::open(utf8.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and
    // written back less one bit.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (!f)
        ::close(fd);
    return f;
#endif
}

} // namespace

// The caller closes the returned stream. `error` is written only on failure and `size` only on
// success.
std::FILE* openRegularFile(const std::string& utf8, std::string& error, std::int64_t* size) {
    std::FILE* f = openWithoutWaiting(utf8);
    if (!f) {
        // Saved first, because the is_directory call below may change errno.
        const int err = errno;
        std::error_code ec;
        // Windows does not open a folder as a file at all.
        error = std::filesystem::is_directory(pathFromUtf8(utf8), ec) ? std::string("is a directory")
                                                                       : std::string(std::strerror(err));
        return nullptr;
    }
    const std::int64_t length = regularFileSize(f, error);
    // An empty regular file has length 0 and is accepted; only -1 means refusal.
    if (length < 0) {
        std::fclose(f);
        return nullptr;
    }
    if (size)
        *size = length;
    return f;
}

} // namespace quelpa
