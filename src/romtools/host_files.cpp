#include "romtools/host_files.h"

#include "romtools/transforms.h"
#include "romtools/utf8_path.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quelpa {

namespace {

HostFileResult failure(std::string error) {
    HostFileResult r;
    r.error = std::move(error);
    return r;
}

std::string errnoText(int err) {
    return std::strerror(err);
}

// Pushes the file's data to the disk before it is renamed over an existing
// file, so a crash cannot leave a renamed but empty file where a good one was.
bool syncToDisk(std::FILE* f) {
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return ::fsync(fileno(f)) == 0;
#endif
}

// A name beside `path` that no other writer uses: the process id, a counter
// and the clock keep two writers (or two runs) apart.
fs::path temporaryBeside(const fs::path& path, int attempt) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = static_cast<unsigned long>(_getpid());
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, ".%lu-%u-%llx-%d.tmp", pid, counter++, ticks & 0xFFFFFF,
                  attempt);
    fs::path tmp = path;
    tmp += suffix;
    return tmp;
}

constexpr std::int64_t kImageHeaderLength = 512;

struct Output {
    fs::path path; // where the data goes: the path, or the file its link leads to
    std::string error;
};

Output resolveOutput(const std::string& path) {
    Output out{pathFromUtf8(path), {}};
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(out.path, ec))) {
        out.path = fs::canonical(out.path, ec);
        if (ec) {
            out.error = "is a symbolic link that leads to no file";
            return out;
        }
    }
    const fs::file_status st = fs::status(out.path, ec);
    switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        out.error = "is a directory";
        break;
    case fs::file_type::block:
    case fs::file_type::character:
        out.error = "is a device, not a regular file";
        break;
    case fs::file_type::fifo:
        out.error = "is a FIFO, not a regular file";
        break;
    case fs::file_type::socket:
        out.error = "is a socket, not a regular file";
        break;
    default:
        out.error = ec ? ec.message() : std::string("is not a regular file");
    }
    return out;
}

// Creates the file, failing when it exists already, with the permissions a new
// file normally gets.
std::FILE* createExclusive(const fs::path& path) {
#ifdef _WIN32
    const int fd = ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
    return fd < 0 ? nullptr : ::_fdopen(fd, "wb");
#else
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : ::fdopen(fd, "wb");
#endif
}

// Opens the regular file at `path` for reading, with `r.size` its length;
// null, with `r.error` saying why, when it cannot be read.
std::FILE* openForReading(const std::string& path, HostFileResult& r) {
    std::int64_t size = 0;
    std::FILE* f = openRegularFile(path, r.error, &size);
    if (f)
        r.size = size;
    return f;
}

// Closes `f` after `count` bytes were read from it: `r` with them, or the
// failure of the read when `good` is false or the file reports an error.
HostFileResult closeRead(std::FILE* f, bool good, HostFileResult r, std::int64_t count) {
    good = good && !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    if (!good)
        return failure(errnoText(err ? err : EIO));
    r.ok = true;
    r.count = count;
    return r;
}

} // namespace

HostFileResult readHostFile(const std::string& path, std::uint8_t* buffer, std::int64_t maximum) {
    HostFileResult r;
    std::FILE* f = openForReading(path, r);
    if (!f)
        return r;
    std::int64_t total = 0;
    while (total < maximum) {
        const std::size_t want = static_cast<std::size_t>(maximum - total);
        const std::size_t got = std::fread(buffer + total, 1, want, f);
        total += static_cast<std::int64_t>(got);
        if (got < want)
            break;
    }
    if (total == maximum && !std::ferror(f) && std::fgetc(f) != EOF)
        r.truncated = true;
    return closeRead(f, true, std::move(r), total);
}

HostFileResult readImageFile(const std::string& path, std::uint8_t* buffer, std::int64_t limit,
                             const std::string& holds) {
    HostFileResult r;
    std::FILE* f = openForReading(path, r);
    if (!f)
        return r;
    const std::int64_t size = r.size;
    r.header = size % 4096 == kImageHeaderLength;
    const std::int64_t image = r.header ? size - kImageHeaderLength : size;
    if (image > limit) {
        std::fclose(f);
        r.too_big = true;
        r.error = imageTooLarge(size, r.header, limit, holds);
        return r;
    }
    std::int64_t total = 0;
    bool good = !r.header || std::fseek(f, kImageHeaderLength, SEEK_SET) == 0;
    while (good && total < image) {
        const std::size_t got =
            std::fread(buffer + total, 1, static_cast<std::size_t>(image - total), f);
        if (got == 0)
            break;
        total += static_cast<std::int64_t>(got);
    }
    // A file that shrank while it was read gives what it still held.
    return closeRead(f, good, std::move(r), total);
}

std::string outputProblem(const std::string& path) {
    return resolveOutput(path).error;
}

std::string outputCannotBeMade(const std::string& path) {
    const Output output = resolveOutput(path);
    if (!output.error.empty())
        return output.error;
    std::error_code ec;
    const fs::path folder =
        output.path.has_parent_path() ? output.path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        return "the folder " + pathToUtf8(folder) + " does not exist";
    // As writeHostFileAtomic begins: the file it writes first, beside the
    // target, so whatever would stop that write stops this one.
    std::FILE* f = nullptr;
    fs::path tmp;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        tmp = temporaryBeside(output.path, attempt);
        f = createExclusive(tmp);
        if (!f && errno != EEXIST)
            break;
    }
    if (!f)
        return errnoText(errno);
    std::fclose(f);
    fs::remove(tmp, ec);
    return {};
}

HostFileResult writeHostFileAtomic(const std::string& path, const std::uint8_t* data,
                                   std::int64_t length) {
    const Output output = resolveOutput(path);
    if (!output.error.empty())
        return failure(output.error);
    const fs::path& target = output.path;
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        return failure("the folder " + pathToUtf8(folder) + " does not exist");

    // Only a file that is already there has content a crash could cost; a new
    // file is not flushed, which keeps writing one about as fast as a copy.
    const fs::file_status old = fs::status(target, ec);
    // A target that cannot be looked at counts as existing.
    const bool replacing = old.type() != fs::file_type::not_found;

    // Never opens an existing file; a clash just tries another name.
    fs::path tmp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        tmp = temporaryBeside(target, attempt);
        f = createExclusive(tmp);
        if (!f && errno != EEXIST)
            break;
    }
    if (!f)
        return failure(errnoText(errno));

    std::int64_t written = 0;
    while (written < length) {
        const std::size_t got =
            std::fwrite(data + written, 1, static_cast<std::size_t>(length - written), f);
        if (got == 0)
            break;
        written += static_cast<std::int64_t>(got);
    }
    int err = errno;
    bool good = written == length && std::fflush(f) == 0;
    if (good && replacing && !syncToDisk(f)) {
        good = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && good) {
        good = false;
        err = errno;
    }
    if (!good) {
        fs::remove(tmp, ec);
        return failure(errnoText(err ? err : EIO));
    }

    if (fs::exists(old))
        fs::permissions(tmp, old.permissions(), ec);
    fs::rename(tmp, target, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(tmp, ec);
        return failure(why);
    }
    HostFileResult r;
    r.ok = true;
    r.count = written;
    return r;
}

bool sameHostFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(pathFromUtf8(a), pathFromUtf8(b), ec);
    return !ec && same;
}

bool sameOutputFile(const std::string& a, const std::string& b) {
    if (sameHostFile(a, b))
        return true;
    std::error_code ec_a, ec_b;
    const fs::path pa = fs::weakly_canonical(fs::absolute(pathFromUtf8(a), ec_a), ec_a);
    const fs::path pb = fs::weakly_canonical(fs::absolute(pathFromUtf8(b), ec_b), ec_b);
    return !ec_a && !ec_b && pa == pb;
}

std::string outputIsInput(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs)
        if (sameHostFile(input, output))
            return "'" + output + "' is also an input ('" + input +
                   "'); choose another output file";
    return {};
}

} // namespace quelpa
