// Helpers for bench/flash/run.sh against a mounted reader/writer:
//   record MOUNT IMAGE LOG  flash IMAGE through the device link and log every
//                           device file write and read it made
//   replay MOUNT LOG        make the same writes and reads with plain system
//                           calls: the floor a flash run is compared with
//   erase-cpu MOUNT         start the erase of a used card and report the
//                           CPU seconds per wall second spent waiting for it

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "device/discovery.h"
#include "device/platform/platform.h"
#include "operations/erase.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"

using namespace quelpa;

namespace {

// Drops all output and never asks to cancel, so a run needs no one at the keyboard and printing
// adds nothing to the measured work.
struct Quiet : Reporter {
    void show(const char*, const std::string&) override {}
    void show_raw(const std::string&) override {}
    void progress(int, int) override {}
    bool cancelled() override { return false; }
};

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string file_name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// The platform of this OS, logging what reaches the device's files.
class Recording : public platform::Platform {
  public:
    // `inner` is the platform in use before this one is installed.
    Recording(std::FILE* log, platform::Platform& inner) : log_(log), inner_(inner) {}
    std::vector<platform::Volume> list_volumes() override { return inner_.list_volumes(); }
    std::string join(const std::string& root, const std::string& name) override {
        return inner_.join(root, name);
    }
    // Wraps the opened file so that its reads are logged, but only when it lies under the device's
    // root. Other files, such as the image being flashed, come back unwrapped and leave no trace
    // in the log.
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        struct Logged : platform::UncachedFile {
            std::unique_ptr<platform::UncachedFile> inner;
            std::FILE* log;
            std::string name;
            long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
                // Logged before the read is made and with the length asked for, so a short or
                // failed read leaves the same record as a full one.
                std::fprintf(log, "R %s %llu %zu\n", name.c_str(),
                             static_cast<unsigned long long>(offset), length);
                return inner->read_at(dst, length, offset);
            }
        };
        auto f = inner_.open_uncached(path);
        // rfind with position 0 can match only at the start, which makes it a prefix test. A
        // failed open passes through as null.
        if (!f || path.rfind(device_root(), 0) != 0)
            return f;
        auto logged = std::make_unique<Logged>();
        logged->inner = std::move(f);
        logged->log = log_;
        logged->name = file_name(path);
        return logged;
    }
    // A write is logged as a text header followed by its raw bytes, for example "W CMD.CMD 8704",
    // a newline, then 8704 bytes. The length in the header is the only thing that tells replay()
    // where the payload ends.
    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override {
        std::fprintf(log_, "W %s %zu\n", file_name(path).c_str(), length);
        std::fwrite(data, 1, length, log_);
        return inner_.write_file(path, data, length);
    }

  private:
    std::FILE* log_;
    platform::Platform& inner_;
};

int record(const std::string& mount, const std::string& image, const std::string& log_path) {
    platform::restrict_to(mount);
    std::FILE* log = std::fopen(log_path.c_str(), "wb");
    if (!log)
        return 1;
    // The current platform is fetched after restrict_to() has run and before the recorder is
    // installed, so the recorder forwards to that one and not to itself.
    Recording recording(log, platform::current());
    platform::install(&recording);
    Quiet quiet;
    SystemClock clock;
    const bool ok = flash_cartridge({image, ""}, quiet, clock).ok;
    // Uninstalled before the log is closed and `recording` goes out of scope, since a later device
    // call would otherwise use both.
    platform::install(nullptr);
    std::fclose(log);
    return ok ? 0 : 1;
}

// Walks the log in order and repeats each record with its own open and close. Names in the log
// carry no directory, so the mount given here may differ from the recorded one.
int replay(const std::string& mount, const std::string& log_path) {
    std::FILE* log = std::fopen(log_path.c_str(), "rb");
    if (!log)
        return 1;
    void* buffer = nullptr;
    // O_DIRECT reads need an aligned buffer; 4096 bytes covers the usual block sizes.
    if (posix_memalign(&buffer, 4096, 1 << 20) != 0)
        return 1;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    char kind = 0;
    char name[64];
    // The leading space skips the newline left after a read record. The limit of 63 leaves room
    // for the terminating zero in `name`.
    while (std::fscanf(log, " %c %63s", &kind, name) == 2) {
        const std::string path = mount + "/" + name;
        if (kind == 'W') {
            std::size_t length = 0;
            // fgetc takes exactly one newline. Whitespace in the scanf format would also swallow
            // payload bytes that happen to look like blanks, such as 0x20 or 0x0A, and shift
            // everything after them.
            if (std::fscanf(log, "%zu", &length) != 1 || std::fgetc(log) != '\n' ||
                std::fread(bytes, 1, length, log) != length)
                return 1;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || write(fd, bytes, length) != static_cast<ssize_t>(length))
                return 1;
            // Waits until the data has gone out to the device, so the time isn't just that of
            // filling the page cache.
            fsync(fd);
            close(fd);
        } else {
            unsigned long long offset = 0;
            std::size_t length = 0;
            if (std::fscanf(log, "%llu %zu", &offset, &length) != 2)
                return 1;
            // O_DIRECT goes past the page cache, matching the uncached reads that were recorded.
            const int fd = open(path.c_str(), O_RDONLY | O_DIRECT);
            if (fd < 0 || pread(fd, bytes, length, static_cast<off_t>(offset)) < 0)
                return 1;
            close(fd);
        }
    }
    std::fclose(log);
    std::free(buffer);
    return 0;
}

// User plus system time of the whole process: 1.5 s of user and 0.25 s of system time give 1.75.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Finding the device and probing the chip come before the clocks are read, so only the erase is
// measured. A ratio near 0 means the wait sleeps; near 1 means it keeps one core busy.
int erase_cpu(const std::string& mount) {
    platform::restrict_to(mount);
    if (!find_device("PCE"))
        return 1;
    const int type = probe_flash_type();
    if (type == FLASH_TYPE_NONE)
        return 1;
    Quiet quiet;
    SystemClock clock;
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const EraseOutcome outcome = erase_flash(type, 1 << 20, quiet, clock);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = cpu_seconds() - cpu;
    std::printf("erase: %s, %.2f s wall, %.3f s CPU, %.4f CPU s per wall s\n",
                outcome == EraseOutcome::Erased ? "erased" : "failed", wall, used, used / wall);
    return outcome == EraseOutcome::Erased ? 0 : 1;
}

} // namespace

// Each mode needs its exact argument count. Wrong usage exits with 2, a failed run with 1.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record" && argc == 5)
        return record(argv[2], argv[3], argv[4]);
    if (mode == "replay" && argc == 4)
        return replay(argv[2], argv[3]);
    if (mode == "erase-cpu" && argc == 3)
        return erase_cpu(argv[2]);
    std::fprintf(
        stderr, "usage: bench_flash record MOUNT IMAGE LOG | replay MOUNT LOG | erase-cpu MOUNT\n");
    return 2;
}
