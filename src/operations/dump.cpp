#include "dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/card_database.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/identify.h"
#include "device/protocol.h"
#include "operations/buffers.h"
#include "operations/clock.h"
#include "operations/erase.h"
#include "operations/host_files.h"
#include "operations/html_text.h"
#include "operations/reader_claim.h"
#include "romtools/transforms.h"

namespace quelpa {

namespace {

constexpr std::size_t kHeaderRead = 1024;
constexpr std::uint32_t kUpperHalf = 0x80000;
constexpr std::int32_t kBankSize = 0x80000;
// Where the unknown-card checks assemble candidate images, clear of the
// 1 MiB that was read.
constexpr std::size_t kScratch = 0x400000;

// The 2.5 MiB card carries this text at the end of its first 512 KiB; dumpers
// have long recognised the card by it.
constexpr char kBankedMark[] = "NEC HE";
constexpr std::uint32_t kBankedMarkAddress = 0x7FFF9;

// Reads of the card that stop the dump at the first failure: a short or
// failed read, or a bank select that did not reach the device, means the
// device went away or misbehaved, and the file must not get partial data.
class CardReader {
  public:
    bool read(std::uint8_t* dst, std::size_t length, std::uint64_t offset) {
        if (ok_ && read_dump(dst, length, offset) != length)
            ok_ = false;
        return ok_;
    }
    bool select_bank(int k) {
        if (ok_ &&
            !bus_write(kBankSelectAddress + static_cast<std::uint32_t>(k), 0).complete(kBlockSize))
            ok_ = false;
        return ok_;
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = true;
};

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string hex_digest(const std::array<std::uint8_t, 20>& d) {
    std::string out;
    for (std::uint8_t b : d)
        out += hex32(b).substr(6);
    return out;
}

// CRC-32 of the bit-reversed bytes, without changing them.
std::uint32_t reversed_crc32(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 0x4000> piece;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < size; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), size - at);
        for (std::size_t i = 0; i < n; ++i)
            piece[i] = reverseBits(data[at + i]);
        crc = crc32_update(crc, piece.data(), n);
    }
    return crc;
}

// The card-table row whose whole image has this size and CRC-32, in either
// byte form, or -1.
int known_size_row(const std::uint8_t* image, std::int32_t size) {
    const int row = find_card_by_image(size, crc32(static_cast<std::size_t>(size), image));
    return row >= 0
               ? row
               : find_card_by_image(size, reversed_crc32(image, static_cast<std::size_t>(size)));
}

bool announces_banked_card(const std::uint8_t* rom) {
    const std::size_t n = sizeof kBankedMark - 1;
    const std::uint8_t* at = rom + kBankedMarkAddress;
    bool plain = true, reversed = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint8_t>(kBankedMark[i]);
        plain = plain && at[i] == c;
        reversed = reversed && at[i] == reverseBits(c);
    }
    return plain || reversed;
}

// The split plan: 256 KiB from card address 0, then 128 KiB from 0x80000.
void read_split(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r) {
    r.progress(0x10000, size);
    card.read(rom, 0x40000, 0);
    r.progress(0x30000, size);
    card.read(rom + 0x40000, 0x20000, kUpperHalf);
    r.progress(size, size);
}

// The banked plan without progress: bank 0 with the first 512 KiB, then
// banks 1..3, each selected by its bus write before its read. `between` runs
// after each bank with the number of bytes in place.
template <typename Between> void read_banked(CardReader& card, std::uint8_t* rom, Between between) {
    card.select_bank(0);
    card.read(rom, 0x100000, 0);
    between(0x100000);
    for (int k = 1; k <= 3; ++k) {
        card.select_bank(k);
        card.read(rom + 0x80000 + static_cast<std::size_t>(k) * kBankSize, kBankSize, kUpperHalf);
        between(0x100000 + k * kBankSize);
    }
}

void read_linear(CardReader& card, std::uint8_t* rom, std::int32_t size, Reporter& r) {
    for (std::int32_t off = 0; off < size && card.ok(); off += kDumpChunk) {
        r.progress(off + kDumpChunk, size);
        card.read(rom + off, kDumpChunk, static_cast<std::uint64_t>(off));
    }
}

// A card the table does not name was read as 1 MiB into `rom`. Returns the
// size to save: the card's real size when its data show it and a known good
// dump of exactly that size has the same CRC-32 (the image is then in place
// at `rom`), else the 1 MiB as read.
std::int32_t work_out_size(CardReader& card, std::uint8_t* rom, Reporter& r, bool& verified) {
    verified = false;
    std::uint8_t* scratch = rom + kScratch;

    if (announces_banked_card(rom)) {
        r.show(QT_TRANSLATE_NOOP(
            "DumpThread", "The card announces the 2.5 MiB banked layout; reading its banks."));
        read_banked(card, scratch, [](int) {});
        if (!card.ok())
            return 0;
        if (known_size_row(scratch, kBankedCardSize) >= 0) {
            std::memcpy(rom, scratch, kBankedCardSize);
            verified = true;
            return kBankedCardSize;
        }
    }

    std::vector<std::int32_t> candidates;
    // A smaller card repeats itself through the address space: halve while
    // both halves are equal.
    std::int32_t mirrored = kUnknownCardSize;
    while (mirrored > 0x8000 && std::memcmp(rom, rom + mirrored / 2, mirrored / 2) == 0)
        mirrored /= 2;
    if (mirrored < kUnknownCardSize)
        candidates.push_back(mirrored);
    // 384 KiB: 256 KiB mirrored once, the last 128 KiB at 0x80000.
    const bool split =
        mirrored == kUnknownCardSize && std::memcmp(rom, rom + 0x40000, 0x40000) == 0;
    // 768 KiB: the last 256 KiB follow the first 512 KiB.
    if (mirrored == kUnknownCardSize)
        candidates.push_back(0xC0000);
    candidates.push_back(kUnknownCardSize);

    if (split) {
        std::memcpy(scratch, rom, 0x40000);
        std::memcpy(scratch + 0x40000, rom + kUpperHalf, 0x20000);
        if (known_size_row(scratch, kSplitCardSize) >= 0) {
            std::memcpy(rom, scratch, kSplitCardSize);
            verified = true;
            return kSplitCardSize;
        }
    }
    for (std::int32_t size : candidates) {
        if (known_size_row(rom, size) >= 0) {
            verified = true;
            return size;
        }
    }
    return kUnknownCardSize;
}

void show_check(Reporter& r, const DumpCheck& check) {
    if (check.row < 0) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Not a known good dump (no known card has this size and CRC32): "),
               "CRC32 " + hex32(check.crc32));
        return;
    }
    const std::string sums = "CRC32 " + hex32(check.crc32) + ", SHA-1 " + hex_digest(check.sha1);
    const std::string title = html_escape(card_record(check.row).title);
    if (!check.sha1_matches)
        r.show(
            QT_TRANSLATE_NOOP("DumpThread",
                              "Not a known good dump: the size and CRC32 are those of this card, "
                              "but the SHA-1 differs: "),
            title + " (" + sums + ")");
    else if (check.reversed)
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Verified: a known good dump, in the TurboGrafx-16 form, of "),
               title + " (" + sums + ")");
    else
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Verified: a known good dump of "),
               title + " (" + sums + ")");
}

DumpResult fail(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom fail!"));
    result.ok = false;
    return result;
}

DumpResult read_failed(Reporter& r, DumpResult result) {
    r.show(QT_TRANSLATE_NOOP("DumpThread",
                             "Reading the card failed (was the device unplugged?); no file was "
                             "written."));
    return fail(r, result);
}

} // namespace

DumpCheck check_known_dump(const std::uint8_t* image, std::int32_t size) {
    DumpCheck check;
    const auto n = static_cast<std::size_t>(size);
    // The list holds images in the PC Engine form: a TurboGrafx-16 image is
    // looked up bit-reversed, one whose form is unclear both ways.
    const RomForm form = detectRomForm(image, size);
    check.crc32 = crc32(n, image);
    if (form != RomForm::Tgx)
        check.row = find_card_by_image(size, check.crc32);
    if (check.row < 0 && form != RomForm::Pce) {
        check.row = find_card_by_image(size, reversed_crc32(image, n));
        check.reversed = check.row >= 0;
    }
    // The SHA-1 confirms a match; without one there is nothing to confirm.
    if (check.row < 0)
        return check;
    if (check.reversed) {
        std::vector<std::uint8_t> copy(image, image + n);
        reverseBits(copy.data(), size);
        check.sha1 = sha1(copy.data(), n);
    } else {
        check.sha1 = sha1(image, n);
    }
    check.sha1_known = true;
    check.sha1_matches = check.sha1 == card_sha1(check.row);
    return check;
}

DumpResult dump_card(const std::string& path, Reporter& r) {
    DumpResult result;
    if (!find_device("PCE")) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not open device."));
        return result;
    }
    ReaderLock lock;
    SystemClock clock;
    if (!claim_reader(lock, device_root(), r, clock))
        return fail(r, result);

    // A card start puts a flash card's window on its start and the card in
    // run mode, whatever the last operation left: the dump reads the card
    // as a console would.
    if (!card_start().complete(kBlockSize)) {
        r.show(QT_TRANSLATE_NOOP("DumpThread",
                                 "Can not send commands to the device; the card was not read."));
        return fail(r, result);
    }
    // A flash card still erasing (a stopped flash leaves its erase going)
    // reads as status bytes, not as the card: wait for it.
    if (wait_chip_ready(r, clock) != EraseOutcome::Erased)
        return fail(r, result);

    CardReader card;
    std::uint8_t* header = work_buffer();
    std::memset(header, 0, static_cast<std::size_t>(kIdentifyBytes));
    if (!card.read(header, kHeaderRead, 0))
        return read_failed(r, result);
    CardInfo info;
    result.identified = identify_card(header, info);
    std::int32_t size = result.identified ? info.size : kUnknownCardSize;
    if (size <= 0 || size > kBankedCardSize)
        size = kUnknownCardSize;

    std::uint8_t* rom = rom_buffer();
    if (size == kSplitCardSize) {
        read_split(card, rom, size, r);
    } else if (size == kBankedCardSize) {
        r.progress(0x10000, size);
        read_banked(card, rom, [&](int done) { r.progress(done, size); });
    } else {
        read_linear(card, rom, size, r);
    }
    if (!card.ok())
        return read_failed(r, result);

    if (!result.identified) {
        bool verified = false;
        size = work_out_size(card, rom, r, verified);
        if (!card.ok())
            return read_failed(r, result);
        result.size_worked_out = verified;
        if (verified)
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table; its data match a known "
                                     "dump of this size, which is saved (bytes): "),
                   std::to_string(size));
        else
            r.show(QT_TRANSLATE_NOOP("DumpThread",
                                     "The card is not in the card table and its size could not be "
                                     "verified; saved as 1 MiB (1048576 bytes)."));
    }
    result.size = size;
    r.progress(100, 100);

    const HostFileResult written = writeHostFileAtomic(path, rom, size);
    if (!written.ok) {
        r.show(QT_TRANSLATE_NOOP("DumpThread", "Can not write the file: "),
               html_escape(path + " (" + written.error + ")"));
        return fail(r, result);
    }
    result.ok = true;
    result.check = check_known_dump(rom, size);
    show_check(r, result.check);
    r.show(QT_TRANSLATE_NOOP("DumpThread", "Dump rom success!"));
    return result;
}

} // namespace quelpa
