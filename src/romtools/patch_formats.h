#pragma once
// The two patch formats fan translations and hacks of HuCard games come in,
// IPS and BPS: applied to bytes in memory, and a BPS made from an original
// and a modified file. What the result means for an image (its header, its
// byte form, the checks before and after) is patch.h's. Plain C++17, no Qt;
// failures are values.
//
// IPS, as its public descriptions give it ("IPS File Format" by Jay,
// https://zerosoft.zophar.net/ips.php; "IPS Patch Format",
// http://www.romhack.me/database/59/ips-patch-format/; the truncation
// extension as the ips crate documents it, https://docs.rs/ips/): the five
// bytes "PATCH", then records until the three bytes "EOF". A record is a
// 3-byte big-endian offset and a 2-byte big-endian length followed by that
// many bytes to write at the offset; a length of 0 makes an RLE record,
// a 2-byte big-endian count and the one byte written that many times. The
// file grows when a record writes past its end (with zero bytes in any gap).
// The truncation extension puts a 3-byte big-endian length after "EOF": the
// result is cut (or grown) to it. A record at offset 0x454F46 begins with
// the bytes "EOF" too: those three bytes end the patch here only when
// nothing, or exactly the three bytes of a truncation, follow them; a record
// there always has more (its length, its data and the real "EOF").
//
// BPS, as its author byuu describes the format (public domain;
// https://www.romhacking.net/documents/746/): the four bytes
// "BPS1"; the source size, the target size and the metadata size as
// numbers; the metadata; actions until the target is whole; then the CRC-32
// of the source, of the target and of the patch (every byte before this last
// one), each 4 bytes little-endian. A number holds 7 bits a byte, lowest
// first; a byte with bit 7 set is the last, and every byte but the last adds
// one more step (so each value has one encoding). An action is a number
// with the action in its low 2 bits and the length - 1 above them:
//   0 SourceRead  the source's bytes at the target's current offset;
//   1 TargetRead  `length` bytes that follow in the patch;
//   2 SourceCopy  the source's bytes from a source read offset;
//   3 TargetCopy  the target's own bytes (written already) from a target
//                 read offset, a byte at a time, so a copy may run into
//                 what it writes (a run of one byte repeated).
// SourceCopy and TargetCopy first move their own read offset (each starts
// at 0) by a number whose low bit is the sign and whose other bits the
// distance; the copy then moves it past the bytes it copied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace quelpa {

enum class PatchFormat { Unknown, Ips, Bps };

// IPS when `patch` starts with "PATCH", BPS with "BPS1".
PatchFormat patchFormat(const std::uint8_t* patch, std::size_t size);
// "ips", "bps", "unknown": in --json output.
const char* patchFormatName(PatchFormat format);

// The most bytes a patch may make: what an IPS can reach (a 3-byte offset
// and a 2-byte length). A BPS target is held to the same; no card comes near.
constexpr std::int64_t kPatchMaxOutput = 0xFFFFFF + 0xFFFF;

// The CRC-32 the BPS format uses (zlib's).
std::uint32_t patchCrc32(const std::uint8_t* data, std::size_t size);

// Why the bytes a patch makes are not there, or not the ones it promises.
enum class PatchDefect {
    None,
    NotAPatch,      // neither "PATCH" nor "BPS1" at its start
    Damaged,        // it cannot be read to its end (`damage` says where it fails)
    PatchChecksum,  // BPS: its own CRC-32 is not that of its bytes
    SourceChecksum, // BPS: the source's size or CRC-32 is not the one it was made for
    TargetChecksum, // BPS: the result's CRC-32 is not the one it promises
    TooLarge,       // BPS: its target is larger than kPatchMaxOutput
};

// What is wrong in a damaged patch, for people (marked under "Patch").
namespace patch_damage {
constexpr const char* kEndsEarly = QT_TRANSLATE_NOOP("Patch", "it ends in the middle of a record");
constexpr const char* kNoEnd =
    QT_TRANSLATE_NOOP("Patch", "it ends without the EOF that closes its records");
constexpr const char* kTooShort =
    QT_TRANSLATE_NOOP("Patch", "it is shorter than its header and checksums");
constexpr const char* kBadNumber = QT_TRANSLATE_NOOP("Patch", "a number in it is too large");
constexpr const char* kMetadata = QT_TRANSLATE_NOOP("Patch", "its metadata runs past its end");
constexpr const char* kActionCut =
    QT_TRANSLATE_NOOP("Patch", "an action runs past the end of its actions");
constexpr const char* kPastTarget =
    QT_TRANSLATE_NOOP("Patch", "an action writes past the target's size");
constexpr const char* kOutsideSource =
    QT_TRANSLATE_NOOP("Patch", "an action reads outside the source");
constexpr const char* kOutsideTarget =
    QT_TRANSLATE_NOOP("Patch", "a copy reads target bytes not written yet");
constexpr const char* kLeftOver =
    QT_TRANSLATE_NOOP("Patch", "bytes follow the action that completes the target");
} // namespace patch_damage

// The header and checksums of a BPS, as it gives them.
struct BpsHeader {
    std::uint64_t source_size = 0;
    std::uint64_t target_size = 0;
    std::string metadata;
    std::uint32_t source_crc = 0;
    std::uint32_t target_crc = 0;
    std::uint32_t patch_crc = 0;        // the CRC-32 the patch gives itself
    std::uint32_t patch_crc_actual = 0; // that of its bytes
    std::size_t actions = 0;            // where its first action begins
};

// What applying a patch gave.
struct PatchApplied {
    PatchFormat format = PatchFormat::Unknown;
    PatchDefect defect = PatchDefect::None;
    // Damaged: what is wrong (one of patch_damage).
    const char* damage = nullptr;
    bool ok() const { return defect == PatchDefect::None; }
    // The patched bytes; empty unless ok().
    std::vector<std::uint8_t> output;

    // IPS: records applied, the end of the furthest write, and the length
    // the truncation extension gives (`truncation`).
    std::int32_t records = 0;
    std::int64_t write_end = 0;
    bool truncation = false;
    std::int64_t truncated_to = 0;

    // BPS: what it gives (read when its header could be read), and the
    // source's and result's CRC-32s worked out (`source_crc` once the
    // patch's own checksum passed, `target_crc` once the actions ran).
    bool bps_read = false;
    BpsHeader bps;
    std::uint32_t source_crc = 0;
    std::uint32_t target_crc = 0;
};

// Reads a BPS's header and checksums without applying it; false with
// `damage` set when it cannot be read (its actions are not looked at).
bool readBpsHeader(const std::uint8_t* patch, std::size_t size, BpsHeader& header,
                   const char*& damage);

// Applies an IPS to the `size` bytes of `source`.
PatchApplied applyIps(const std::uint8_t* source, std::size_t size, const std::uint8_t* patch,
                      std::size_t patchSize);

// Applies a BPS to the `size` bytes of `source`, checking first the patch's
// own CRC-32, then the source's size and CRC-32, and at the end the
// target's CRC-32: a failed check leaves `output` empty.
PatchApplied applyBps(const std::uint8_t* source, std::size_t size, const std::uint8_t* patch,
                      std::size_t patchSize);

// A BPS that makes `modified` from `original`: SourceRead for the bytes that
// stay where they were, SourceCopy for runs found elsewhere in the original
// (moved or repeated data, and what follows them shifted alike), TargetCopy
// for runs of one byte, TargetRead for the rest. Applied to `original` it
// gives `modified` with every check passed.
std::vector<std::uint8_t> createBps(const std::uint8_t* original, std::size_t originalSize,
                                    const std::uint8_t* modified, std::size_t modifiedSize);

} // namespace quelpa
