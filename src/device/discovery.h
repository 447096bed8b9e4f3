#pragma once
// Finding the reader/writer among the system's volumes, and the uncached
// reader of device files.
//
// The device shows up as a removable volume whose label begins with the
// caller's device id ("PCE") or the generic "GEN", and whose identity text
// (offset 32768 of VARNOKIO.DMP) begins with one of the two as well.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/platform/platform.h"

namespace quelpa {

// A volume that looks like a reader/writer by its label.
struct AttachedReader {
    std::string root;
    std::string label;
    // Its device files exist but this user may not open them (another
    // user's mount, a folder without the permission).
    bool denied = false;
};

// The volumes discovery looks at: those of platform::current(), cut down to
// the chosen reader when one was chosen (choose_reader).
std::vector<platform::Volume> candidate_volumes();

// The removable volumes whose label begins with the first three characters
// of `id` or with "GEN", in discovery's order. Nothing is sent to them; only
// the permission to open their identity file is tried.
std::vector<AttachedReader> attached_readers(const char* id);

// The reader this program talks to from now on, by its root, whatever
// platform is in use (the window's choice among several attached readers);
// empty: every reader is looked at again. Set between operations.
void choose_reader(const std::string& root);
const std::string& chosen_reader();

// Scans the volumes of platform::current() in their order and stops at the
// first removable one whose label and identity both begin with the first
// three characters of `id` or with "GEN" (case matters). Fixed volumes are
// never opened. For every removable volume with a matching label it writes
// "FW:<identity>\n" to standard output, except for one this user may not
// open (there is no identity to show). On success device_root() names the
// volume and device_identity() holds its identity, cut to 16 characters.
// On failure device_root() is empty, so no command can reach a wrong drive.
bool find_device(const char* id);

// Whether find_device writes its "FW:" lines (on unless turned off). A run
// that finds the device a second time turns them off meanwhile, so that the
// line is printed once.
void set_discovery_lines(bool on);
bool discovery_lines();

// The identity of a reader/writer the last find_device saw in its boot
// loader (identity "BOOT..."; an update that did not finish leaves it so),
// when it found none in normal mode; empty otherwise.
const std::string& boot_loader_seen();

// The root of the device's volume ("E:" on Windows, a mount point on Linux).
const std::string& device_root();
// The label of the device's volume, as the system reports it.
const std::string& device_label();

// The identity text of the last successful find_device: at most 16
// characters, zero-terminated; empty before the first.
const char* device_identity();

// The path of a file on the device's volume.
std::string device_path(const char* name);

// Reads `length` bytes of `path` from byte `offset` into `dst`, bypassing the
// system's file cache, in pieces of `piece` bytes (the last one shorter).
// Returns the bytes read: 0 when the file cannot be opened, fewer than asked
// at the end of the file or when a piece fails. A piece that comes back short
// ends the read, so what was read always lies at its place in `dst`.
// Offsets and lengths are multiples of 512 for device files.
constexpr std::size_t kUnbufferedPiece = 32768;
std::size_t read_file_unbuffered(const std::string& path, std::uint8_t* dst, std::size_t length,
                                 std::uint64_t offset, std::size_t piece = kUnbufferedPiece);

// DUMP.ROM is read in pieces of 120 KiB: the most one mass-storage command
// carries (Linux's usb-storage splits larger transfers at 240 sectors), so a
// piece is one command on the link.
constexpr std::size_t kDumpReadPiece = 122880;

} // namespace quelpa
