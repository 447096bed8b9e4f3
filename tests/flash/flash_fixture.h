#pragma once
// What the command-line flash tests share: test images, files in the
// test's folder, a box of cards in quelpa-emu, and quelpa-cli run against
// the test's own mount only.

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "emu_mount.h"

namespace flashtest {

using Bytes = std::vector<std::uint8_t>;

// `n` bytes that differ from sector to sector and from `seed` to `seed`.
Bytes pattern(std::size_t n, unsigned seed);

// Writes `bytes` to `dir`/`name`; its path.
std::string write_file(const std::string& dir, const std::string& name, const Bytes& bytes);

// At most the first `n` bytes of the file at `path` (none when it is missing).
Bytes read_bytes(const std::string& path, std::size_t n = SIZE_MAX);

// The lines of a text file (the emulator's trace).
std::vector<std::string> read_lines(const std::string& path);

bool has(const std::string& text, const std::string& part);
int count(const std::string& text, const std::string& part);

struct CliRun {
    int status = -1;
    std::string out, err;
};

// When a run gets a signal: once its stdout holds `text` `times` times, or
// `after_ms` after its start, or when it has not ended `give_up_ms` after its
// start (a hang fails fast instead of holding the test).
struct Interrupt {
    std::string text;
    int times = 1;
    int after_ms = -1;
    int give_up_ms = 0;
    int signal = SIGINT;
};

// Runs quelpa-cli with `args`, discovery held to `device` (one of the
// test's own mounts), its output and kept files in `dir`.
CliRun run_cli(const std::string& dir, const std::string& device,
               const std::vector<std::string>& args, const Interrupt& interrupt = {});
inline CliRun run_cli(const EmuMount& m, const std::vector<std::string>& args,
                      const Interrupt& interrupt = {}) {
    return run_cli(m.base, m.mountpoint, args, interrupt);
}

// A reader with a box of 256 KiB V3 cards: a blank one in the slot, then
// `next` ("blank", "faulty:1", "used:FILE"), each changed by the emulator's
// hand shortly after a verify and kept in cards_dir once taken out.
struct CardBox {
    EmuMount m;
    std::string cards_dir;
    std::string hand = "20,100"; // --auto-change: out after the verify, in after that
    explicit CardBox(const std::string& prefix) : m(prefix) {}
    // Empty on success, else why not.
    std::string start(const std::vector<std::string>& next, std::vector<std::string> extra = {});
    // The first `n` bytes of the card taken out k-th (1, 2, ...); the
    // emulator must have been stopped for the last.
    Bytes card(int k, std::size_t n) const;
};

} // namespace flashtest
