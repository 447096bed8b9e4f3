#pragma once
// Reading a whole card into the ROM buffer, shared by the dump and by the
// Info report's identification by contents: the first block names the card
// (and so its size and read plan) when the card table knows it; otherwise the
// card is read as 1 MiB and its real size is worked out from the data by
// matching the whole-image CRC-32 of every known card.
//
// A size the first block suggests is kept only when the whole image of that
// size then matches the list (its CRC-32; the dump reports the SHA-1's
// verdict): a translation or a hack
// keeps its original's first block but not its size, and cutting it there
// would lose the rest of the card. Otherwise the card is read again as one
// the list does not know.
//
// Plans by size: 384 KiB cards keep their last 128 KiB at card address
// 0x80000; 2.5 MiB cards show bank k (0..3) of their upper 2 MiB at 0x80000
// after a bus write to 0x1FF0 + k; every other card is read linearly. Reads
// go in pieces of kReadPiece, and the first block, read first to name the
// card, is not read again. A flash card larger than 1 MiB is read as the flash wrote
// it: 1 MiB window after window through its register block.
//
// A flash card (the probe found its chip) is not sized by the mask-ROM rules:
// its address decoding does not repeat the card, and its erased space reads
// 0xFF, a copy of nothing. Its image is, in this order: the one the image
// record the flash wrote names (image_record.h), when the card's bytes have
// its CRC-32; a multi-game image's, where its game table says its last game
// ends; a known dump's or a DAT's that the bytes match, within the first
// window, then up to the chip's capacity; else the smallest flash size
// (kFlashSizes) that holds every byte that is not 0xFF, read up to the
// chip's capacity; a 384 KiB image, which the flash holds expanded over
// 1 MiB in the split layout, comes back as 384 KiB. Where the card cannot
// tell two images apart (an image that ends in 0xFF, the 384 KiB layout
// against a 512 KiB image), CardRead::other_size names the other one.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "operations/reporter.h"

namespace quelpa {

constexpr std::int32_t kSplitCardSize = 0x60000;   // 384 KiB
constexpr std::int32_t kBankedCardSize = 0x280000; // 2.5 MiB
constexpr std::int32_t kUnknownCardSize = 0x100000;
constexpr std::int32_t kDumpChunk = 0x20000;
// The card is read in pieces of 120 KiB: one mass-storage command each (the
// most one command carries), within the device's 1 MiB DUMP.ROM window.
constexpr std::int32_t kReadPiece = 0x1E000;
constexpr std::uint32_t kBankSelectAddress = 0x1FF0;
// The sizes a flash card's image is rounded up to, smallest first: those of
// the cards (384 KiB only in its expanded 1 MiB form), then the V3 chip's
// larger ones up to its 8 MiB.
constexpr std::int32_t kFlashSizes[] = {0x8000,   0x10000,  0x20000,  0x40000,  0x80000,
                                        0xC0000,  0x100000, 0x200000, 0x280000, 0x300000,
                                        0x400000, 0x500000, 0x600000, 0x700000, 0x800000};

// Where the saved image's bytes come from on the card: `length` bytes at card
// address `card_offset`, with bank `bank` selected first (-1: no bank
// select), land at `image_offset` of the image. The dump reads them again by
// this plan to check a read.
struct ReadSegment {
    int bank = -1;
    std::uint32_t card_offset = 0;
    std::int32_t image_offset = 0;
    std::int32_t length = 0;
    // A flash card's window opened on this 128 KiB unit first (-1: the
    // first window, as the card start left it); the window goes back to the
    // first one after the read.
    int window = -1;
};
using ReadPlan = std::vector<ReadSegment>;

// What gave the saved size.
enum class SizeRule {
    ListFirstBlock,  // the first block named a card, and its whole image matched
    ListContents,    // the data matched a known dump of that size
    BankedMark,      // an unknown card with the 2.5 MiB mark, kept with its banks
    Mirror,          // the 1 MiB window repeats every `size` bytes
    Split384,        // the 384 KiB layout: 256 KiB twice, then 128 KiB four times
    Repeat768,       // 768 KiB: its last 256 KiB repeat at 0xC0000
    NoRepeat,        // no repeat: the whole 1 MiB window
    FullWindow,      // the whole 1 MiB window, as asked
    DatContents,     // the data matched a good dump of that size in the user's DATs
    FlashErasedTail, // a flash card: the smallest flash size holding every byte not 0xFF
    FlashRecord,     // a flash card: the image record the flash wrote, its CRC-32 matched
    FlashGameTable,  // a flash card: where the last game of its multi-game table ends
};

// What became of a flash card's image record (image_record.h).
enum class RecordUse {
    None,     // the card holds none (or it was not looked for)
    Used,     // it gave the size: the card's bytes have its CRC-32
    Damaged,  // its own CRC-32 does not agree, or it names no size the chip holds
    Mismatch, // the card's bytes do not have the CRC-32 it names
};

// "none", "used", "damaged", "mismatch".
const char* record_use_name(RecordUse use);

// The size an unknown card's 1 MiB window (`window`, read linearly from card
// address 0) shows by its repeats: a power of two from 32 KiB that the whole
// window repeats exactly, the 384 KiB layout, 768 KiB, else 1 MiB. `rule`
// (out) says which; a window whose repeats are not exact is never cut. For
// Split384 the image is window bytes 0..0x3FFFF then 0x80000..0x9FFFF.
std::int32_t size_by_mirrors(const std::uint8_t* window, SizeRule& rule);

// size_by_mirrors, with the 384 KiB layout's image then put together at the
// start of `window`. Returns the size.
std::int32_t cut_window(std::uint8_t* window, SizeRule& rule);

// The size of a flash card's image of which `read` bytes were read from
// flash offset 0 (`rom`): the smallest of kFlashSizes holding every byte that
// is not 0xFF (0 when there is none), and 384 KiB when that is 1 MiB and the
// bytes are the split layout the flash writes such an image in (`rule` (out)
// Split384, else FlashErasedTail).
std::int32_t flash_image_size(const std::uint8_t* rom, std::int32_t read, SizeRule& rule);

// The other image flash_image_size cannot tell from the one of `size` it
// took by `rule` from the `read` bytes of `rom` (CardRead::other_size); 0
// for none.
std::int32_t other_flash_size(const std::uint8_t* rom, std::int32_t read, std::int32_t size,
                              SizeRule rule);

// A whole image matched against the card list by size and CRC-32.
struct ImageMatch {
    int row = -1;          // the card-table row, or -1
    bool reversed = false; // matched in the bit-reversed (TurboGrafx-16) form
};

// The card-table row whose whole image has `size` bytes and the CRC-32 of the
// first `size` bytes of `rom`, in either byte form. `rom` holds at least
// `available` bytes as read from card address 0 by the linear plan; sizes
// beyond that are not tried, and 384 KiB is tried as the split layout (card
// bytes 0..0x3FFFF then 0x80000..0x9FFFF), which is also how a flash card
// holds such an image in its expanded 1 MiB form. `size` (out) is the size
// matched. All sizes are checked in one pass over the data.
ImageMatch match_by_contents(const std::uint8_t* rom, std::int32_t available, std::int32_t& size);

struct CardRead {
    bool ok = false;         // every read reached the device
    bool stopped = false;    // a stop request ended the read
    bool identified = false; // the first block named the card and the whole card proved it
    CardInfo info;           // that row (and the form of the first block)
    // The first block named a card (`info`) whose known dump the whole card
    // does not match; it was read as an unknown card instead.
    bool first_block_disproved = false;
    std::uint32_t first_crc32 = 0; // of the first 8 KiB as the card gave them
    bool banked_announced = false; // an unknown card carried the 2.5 MiB mark
    // An unknown card that carries the mark and whose banks did not match
    // the list: saved whole at 2.5 MiB, never cut to its first 1 MiB.
    bool banked_kept = false;
    std::int32_t size = 0; // bytes of the image at the start of the buffer
    ImageMatch match;      // an unknown card recognised by its contents
    // An unknown card the list does not know but the user's DATs vouch for
    // (SizeRule::DatContents): the entry that sized it.
    std::optional<DatMatch> dat_match;
    SizeRule size_rule = SizeRule::NoRepeat;
    ReadPlan plan; // how the saved image was read
    // With ReadOptions::keep_window: an unknown card's 1 MiB window left
    // whole for the caller to check and then cut (cut_window).
    bool window_uncut = false;
    // A flash card whose every byte read reads 0xFF: erased, nothing on it.
    bool flash_blank = false;
    // A flash card's image record, and the size it names.
    RecordUse record = RecordUse::None;
    std::int32_t record_size = 0;
    // The size of another image that leaves the same bytes on the card, so
    // that the card cannot tell it from the one saved (0: none): the bytes
    // up to the last one that is not 0xFF, when the erased-tail rule rounded
    // them up; 384 KiB for a 512 KiB image whose halves repeat; 1 MiB for the
    // 384 KiB layout.
    std::int32_t other_size = 0;
};

// How the card is read.
struct ReadOptions {
    bool stoppable = false;   // reporter.cancelled() is asked before every read
    bool full_window = false; // an unknown card keeps its whole 1 MiB window
    // An unknown card's window is left whole (window_uncut) rather than cut
    // by its repeats: the dump cuts it once a second read has confirmed it.
    bool keep_window = false;
    // The user's DATs: an unknown card the list does not know is also looked
    // for among their sizes before its size is worked out by its repeats.
    const DatStore* dats = nullptr;
    // The chip the probe found (FLASH_TYPE_V1 or FLASH_TYPE_V3 of
    // device/flash_family.h), 0 for a card without one, and its capacity (0:
    // the family's): a flash card is sized as described above, read up to
    // its capacity where it holds more than a window.
    int flash_type = 0;
    std::uint32_t flash_capacity = 0;
    // The card's first kIdentifyBytes, read already from card address 0 with
    // the card started and its first window set (Info's report read them):
    // copied in rather than read again.
    const std::uint8_t* first_block = nullptr;
};

// One line for the console: which rule gave the size (marked under "DumpThread").
const char* size_rule_text(SizeRule rule);
// Its short name for reports: "list", "list-contents", "banked-mark", "mirror",
// "split-384", "repeat-768", "no-repeat", "full-window", "dat-contents",
// "flash-erased-tail", "flash-record", "flash-game-table".
const char* size_rule_name(SizeRule rule);

// Reads the bytes of `plan` again into `image` (the image's own offsets),
// the reads of one segment in pieces of at most kReadPiece bytes, each calling
// `each(done, total)` for progress. False when a read failed or a stop was
// asked with `stoppable`.
bool read_by_plan(const ReadPlan& plan, std::uint8_t* image, Reporter& reporter, bool stoppable,
                  const std::function<void(std::int32_t, std::int32_t)>& each);

// Reads the `length` bytes at image offset `image_offset` again by `plan`
// into `dst`. False when a read failed or a stop was asked with `stoppable`.
// The reads may be cut otherwise than the passes cut them (multiples of 512
// bytes, as the device wants): `lead` bytes of the card before the range
// (at most as many as its card address has) are read with it and dropped,
// and with `split` > 0 a second read starts `split` bytes into the range.
bool reread_range(const ReadPlan& plan, std::uint8_t* dst, std::int32_t image_offset,
                  std::int32_t length, Reporter& reporter, bool stoppable = false,
                  std::int32_t lead = 0, std::int32_t split = 0);

// The card address of image byte `image_offset` by `plan` (within its
// segment's bank or window), -1 when no segment holds it.
std::int64_t card_address_of(const ReadPlan& plan, std::int32_t image_offset);

// True when a card of the list has `size` bytes.
bool card_size_listed(std::int32_t size);

// The plan an image of `size` bytes is read by: the 384 KiB split, the
// flash card's windows (`flash`, above 1 MiB), the 2.5 MiB banks, else
// linear.
ReadPlan plan_for_size(std::int32_t size, bool flash);

// Reads the card in the device (found already) into `rom` (the ROM buffer).
// With `stoppable`, reporter.cancelled() is asked before every read and ends
// the run early. Progress goes to the reporter, and one line when the banks
// of a card that announces the 2.5 MiB layout are read.
CardRead read_card(std::uint8_t* rom, Reporter& reporter, const ReadOptions& options);

} // namespace quelpa
