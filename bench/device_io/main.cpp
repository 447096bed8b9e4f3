// Times device file I/O on a mounted reader/writer the way the program does
// it, and the alternatives it was chosen over.
//
//   bench_device_io flash MOUNT [PIECES]        PIECES CMD.CMD files of 17 OP_WRITE_V3 blocks
//                                               (an 8 KiB flash piece each), via flash_write_v3
//   bench_device_io dump MOUNT [BYTES]          read BYTES (default 2.5 MiB) of DUMP.ROM in 32 KiB
//                                               uncached pieces via read_dump, in passes over
//                                               its 1 MiB card space as a banked dump does
//   bench_device_io write-raw DIR MODE [COUNT]  COUNT 8704-byte CMD.CMD writes with MODE:
//                                               plain, fsync, osync or direct
//   bench_device_io read-raw DIR MODE [BYTES]   read DUMP.ROM in 32 KiB pieces: direct or plain
//
// Each prints the time it took inside the process; time whole processes
// from outside to compare with dd.

#include "device/cipher.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/flash_write.h"
#include "device/platform/platform.h"
#include "device/protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quelpa;

namespace {

// The OS platform, with the volume list narrowed to one mount, so the run
// talks to the reader/writer it was given even when others are mounted.
class OneVolume : public platform::Platform {
public:
    explicit OneVolume(std::string root) : root_(std::move(root)) {}
    std::vector<platform::Volume> list_volumes() override {
        platform::Volume v;
        v.root = root_;
        v.removable = true;
        v.label = "PCE";
        return {v};
    }
    std::string join(const std::string& r, const std::string& n) override {
        return platform::native().join(r, n);
    }
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& p) override {
        return platform::native().open_uncached(p);
    }
    platform::WriteResult write_file(const std::string& p, const std::uint8_t* d,
                                     std::size_t n) override {
        return platform::native().write_file(p, d, n);
    }

private:
    std::string root_;
};

// DUMP.ROM spans the card's 1 MiB address space.
constexpr std::size_t kCardSpace = 0x100000;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

int usage() {
    std::fprintf(stderr, "usage: bench_device_io flash|dump MOUNT [N] | write-raw|read-raw DIR MODE [N]\n");
    return 2;
}

int flash(const std::string& mount, long pieces) {
    OneVolume volume(mount);
    platform::install(&volume);
    if (!find_device("PCE")) {
        std::fprintf(stderr, "no reader/writer at %s\n", mount.c_str());
        return 1;
    }
    const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    cipher_set_key(key);
    std::vector<std::uint8_t> piece(8192);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < pieces; ++i) {
        for (std::size_t b = 0; b < piece.size(); ++b)
            piece[b] = static_cast<std::uint8_t>(b + i);
        const std::uint32_t address = static_cast<std::uint32_t>((i * 8192) % 0x100000);
        if (!flash_write_v3(address, piece.data(), 8192).complete(17 * kBlockSize)) {
            std::fprintf(stderr, "piece %ld did not reach the device\n", i);
            return 1;
        }
    }
    std::printf("flash: %ld command files of 17 blocks in %.1f ms\n", pieces, ms_since(start));
    platform::install(nullptr);
    return 0;
}

int dump(const std::string& mount, std::size_t bytes) {
    OneVolume volume(mount);
    platform::install(&volume);
    if (!find_device("PCE")) {
        std::fprintf(stderr, "no reader/writer at %s\n", mount.c_str());
        return 1;
    }
    std::vector<std::uint8_t> rom(bytes);
    const auto start = std::chrono::steady_clock::now();
    std::size_t got = 0;
    while (got < bytes) {
        const std::size_t pass = std::min(kCardSpace, bytes - got);
        const std::size_t n = read_dump(rom.data() + got, pass, 0);
        got += n;
        if (n < pass)
            break;
    }
    std::printf("dump: %zu of %zu bytes in %.1f ms\n", got, bytes, ms_since(start));
    platform::install(nullptr);
    return got == bytes ? 0 : 1;
}

int write_raw(const std::string& dir, const std::string& mode, long count) {
    int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == "osync")
        flags |= O_SYNC;
    else if (mode == "direct")
        flags |= O_DIRECT;
    else if (mode != "plain" && mode != "fsync")
        return usage();
    void* mem = nullptr;
    if (posix_memalign(&mem, 4096, 17 * kBlockSize) != 0)
        return 1;
    std::uint8_t* blocks = static_cast<std::uint8_t*>(mem);
    std::memset(blocks, 0, 17 * kBlockSize);
    for (int k = 0; k < 17; ++k) {
        set_block_opcode(blocks + k * kBlockSize, OP_CARD_START);
        stamp_block(blocks + k * kBlockSize);
    }
    const std::string path = dir + "/" + kCommandFileName;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const int fd = open(path.c_str(), flags, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        if (write(fd, blocks, 17 * kBlockSize) != static_cast<ssize_t>(17 * kBlockSize)) {
            std::perror("write");
            return 1;
        }
        if (mode == "fsync" && fsync(fd) != 0) {
            std::perror("fsync");
            return 1;
        }
        close(fd);
    }
    std::printf("write-raw %s: %ld files in %.1f ms\n", mode.c_str(), count, ms_since(start));
    std::free(mem);
    return 0;
}

int read_raw(const std::string& dir, const std::string& mode, std::size_t bytes) {
    const std::string path = dir + "/" + kDumpFileName;
    const int fd = open(path.c_str(), O_RDONLY | (mode == "direct" ? O_DIRECT : 0));
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    void* mem = nullptr;
    if (posix_memalign(&mem, 4096, bytes) != 0)
        return 1;
    std::uint8_t* dst = static_cast<std::uint8_t*>(mem);
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = pread(fd, dst + done, std::min<std::size_t>(32768, bytes - done),
                                static_cast<off_t>(done % kCardSpace));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    std::printf("read-raw %s: %zu bytes in %.1f ms\n", mode.c_str(), done, ms_since(start));
    close(fd);
    std::free(mem);
    return done == bytes ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string what = argv[1];
    if (what == "flash")
        return flash(argv[2], argc > 3 ? std::atol(argv[3]) : 320);
    if (what == "dump")
        return dump(argv[2], argc > 3 ? std::strtoul(argv[3], nullptr, 0) : 0x280000);
    if (argc < 4)
        return usage();
    if (what == "write-raw")
        return write_raw(argv[2], argv[3], argc > 4 ? std::atol(argv[4]) : 320);
    if (what == "read-raw")
        return read_raw(argv[2], argv[3], argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0x280000);
    return usage();
}
