#pragma once
// Writing an image file onto a rewritable flash card: find the device, open
// the card's register block, probe the chip, load and normalise the image,
// read the card and compare it with the image sector by sector, erase only
// the sectors that need it, fetch the payload key and write the sectors that
// change in 8 KiB pieces through 1 MiB windows. Shared by the GUI's flash
// worker and `quelpa-cli flash`; its stages, for a caller that puts them
// together another way, are in flash_stages.h.

#include <cstdint>
#include <string>

#include "operations/clock.h"
#include "operations/reporter.h"

namespace quelpa {

constexpr int kFlashPieceSize = 8192;
constexpr int kFlashWindowSize = 1048576;
// A piece that takes longer than this to reach the device ends the flash.
constexpr int kFlashPieceTimeoutMs = 5000;

struct FlashRequest {
    // The image file, in the system's encoding for file names.
    std::string path;
    // How the file is named in the "FILE: " line (UTF-8); the path when empty.
    std::string display_name;
    // Read the card back after writing and compare it with the image; the
    // flash succeeds only when every byte matches.
    bool verify = true;
    // Patch the region check of the image in memory before writing (the file
    // is not changed), so an American card runs on a PC Engine.
    bool region_free = false;
    // Erase the whole range the image covers (when it is not all empty) and
    // write every piece, instead of reading the card first and erasing and
    // writing only the sectors that differ from the image.
    bool full_erase = false;
    // Keep what lies past the image on the card. Otherwise every sector past
    // it that holds data (what an earlier, larger image left) is erased, so
    // the card holds the image and nothing else. With it the image record
    // is written only where that erases nothing kept.
    bool keep_past = false;
    // A patch (IPS or BPS) applied to the image in memory first, with every
    // check of the patch (operations/patch_file.h); empty for none. The
    // patched image is what is planned, written and verified; the file is
    // never changed. A patch refused for any reason, also one a user may
    // override elsewhere, ends the run before the reader is looked for.
    std::string patch_path{};
    // How the patch is named in the lines (UTF-8); its path when empty.
    std::string patch_display_name{};
};

struct FlashOutcome {
    bool ok = false;
    // The chip family found (FLASH_TYPE_*), FLASH_TYPE_NONE before the probe.
    int type = 0;
    // The chip's bytes the flash may write (the probe's capacity).
    std::uint32_t capacity = 0;
    // The image does not fit on the chip: refused before anything was erased.
    bool too_big = false;
    // Bytes of the image after the size rules; the image stays in rom_buffer().
    int size = 0;
    // The card was read back and matched what was written.
    bool verified = false;
    // Bytes of the image in the file (its header dropped), and how many of
    // them the card received (0 before writing). Fewer written than the
    // image holds (a 2.5 MiB image on a V1 card) is never a success: the
    // card cannot run the game.
    int image_bytes = 0;
    int written_bytes = 0;
    // Sectors (64 KiB) of the image's range: all, erased, written and kept
    // as they were. A full erase writes every sector, and erases them all
    // unless the range read empty.
    int sectors = 0;
    int sectors_erased = 0;
    int sectors_written = 0;
    int sectors_kept = 0;
    // The erase was a chip erase: every sector of the card was erased, also
    // past the image's range.
    bool chip_erased = false;
    // Sectors past the image erased because an earlier image left data there.
    int sectors_cleared = 0;
    // The image record went into the chip's last piece (image_record.h).
    bool record_written = false;
    bool partial() const { return written_bytes > 0 && written_bytes < image_bytes; }
    // Stop ended the run once the erase had begun: the card holds the image
    // up to byte `written_to` (0: stopped in the erase) and its old contents
    // are gone from the sectors erased; it runs neither.
    bool stopped = false;
    int written_to = 0;
    // The run got the reader/writer and went on to send it commands; false
    // when it ended before (no device, or stopped while waiting for another
    // program to let go of it): then the card is as it was.
    bool commands_sent = false;
    // The verify read the card back; readback_crc32 is the CRC-32 of the
    // bytes it read (the image's range), what the card holds.
    bool read_back = false;
    std::uint32_t readback_crc32 = 0;
};

// Applies the size rules to the `n` bytes at the start of `rom` (8 MiB), an
// image without its header (readImageFile left it out): cuts a 2.5 MiB image
// to 1 MiB on a chip whose family has no bank mapper (V1) and
// lays a 384 KiB image out as 1 MiB (blocks 0, 1, 0, 1, 2, 2, 2, 2). Returns
// the new size. Bytes from the new size up to the next multiple of 8 KiB
// become 0xFF, so the last piece carries nothing but the image and erased
// flash.
int normalize_flash_image(std::uint8_t* rom, int n, int type);

// The whole flash run; reports every step and ends with ok only when every
// piece of the whole image reached the device within its time limit and,
// unless `request.verify` is off, the card read back matches the image (and
// the image record, when one was written). An image larger than the chip
// holds after the size rules is refused before anything is erased. When the
// 2.5 MiB rule cuts an image, the run says so before writing, writes what
// fits, and its last line says that only that part was written. Once it has
// sent its first command it leaves the card as a card start does (run mode,
// first window), also when it fails or is stopped.
FlashOutcome flash_cartridge(const FlashRequest& request, Reporter& reporter, Clock& clock);

struct VerifyOutcome {
    // False when the card could not be read back (the result says nothing
    // about its content then).
    bool read = false;
    // The first offset where the card differs from the image; -1 when every
    // byte matched.
    long first_difference = -1;
    // How many bytes differ.
    long differing = 0;
    // CRC-32 of the `size` bytes read back.
    std::uint32_t crc32 = 0;
    // With a record piece: it was read back, and read as written.
    bool record_read = false;
    bool record_matches = false;
};

// Reads the card back window by window through DUMP.ROM and compares it
// with the `size` bytes of `image`, counting every byte that differs; with
// `record_piece` (kImageRecordPiece bytes) also the chip's last piece of a
// chip of `capacity` bytes. Progress goes to `reporter`. Needs a found device
// (a flash run finds it, holds the reader and calls this itself unless told
// not to). Leaves the card in run mode on its first window, as a card start
// does.
VerifyOutcome verify_flash(const std::uint8_t* image, int size, Reporter& reporter,
                           std::uint32_t capacity = 0, const std::uint8_t* record_piece = nullptr);

} // namespace quelpa
