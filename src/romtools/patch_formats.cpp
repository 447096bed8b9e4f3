/*
 * Reads, applies and writes IPS and BPS patches held in memory. applyIps copies the source and
 * lets the records overwrite it up to an end mark; applyBps has readBpsHeader take the header and
 * trailer apart, then runs the actions that build the target from the source, the patch and the
 * bytes already written. Both report failure by a defect in the result, with no output. createBps
 * goes through the modified image once and takes the first copy that is long enough. Its writer
 * encodes what the reader decodes, numbers and relative moves alike, so the two sides must change
 * together.
 */
#include "romtools/patch_formats.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace quelpa {

namespace {

constexpr std::uint8_t kIpsMagic[] = {'P', 'A', 'T', 'C', 'H'};
constexpr std::uint8_t kIpsEnd[] = {'E', 'O', 'F'};
constexpr std::uint8_t kBpsMagic[] = {'B', 'P', 'S', '1'};
// The three CRC-32s at a BPS's end.
constexpr std::size_t kBpsTrailer = 12;

bool startsWith(const std::uint8_t* data, std::size_t size, const std::uint8_t* magic,
                std::size_t length) {
    // The length is tested first, so a short or empty patch is not read past its end.
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// IPS numbers have the high byte first, unlike the CRC-32s of a BPS: 01 02 03 is 0x010203.
std::uint32_t be24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int, would
// pass the int's range.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What was learnt before the failure, such as the record count or the BPS header, stays in the
// result; the half-built output does not.
PatchApplied damaged(PatchApplied r, const char* why) {
    r.defect = PatchDefect::Damaged;
    r.damage = why;
    r.output.clear();
    return r;
}

// Reads the format's numbers from [at, end).
struct NumberReader {
    // `at` moves on with each read, even one that fails. applyBps also advances it over the plain
    // bytes that stand between numbers.
    const std::uint8_t* at;
    const std::uint8_t* end;
    // False when the bytes end first or the value passes 2^63.
    bool read(std::uint64_t& value) {
        // Seven bits a byte, the lowest first; the high bit marks the last byte. Each further byte
        // also adds its own shift, so that no value has two spellings: 0x80 is 0, and 0x00 0x80 is
        // 0 + 128 + 0 = 128.
        std::uint64_t data = 0;
        std::uint64_t shift = 1;
        while (true) {
            if (at == end)
                return false;
            const std::uint8_t x = *at++;
            data += (x & 0x7F) * shift;
            if (x & 0x80)
                break;
            // The ninth byte has the shift 2^56 and must be the last, so neither the shift nor the
            // sum can overflow 64 bits.
            if (shift > (std::uint64_t{1} << 55))
                return false;
            shift <<= 7;
            data += shift;
        }
        if (data > (std::uint64_t{1} << 63))
            return false;
        value = data;
        return true;
    }
};

// A relative move: the low bit the sign, the rest the distance.
std::int64_t relative(std::uint64_t data) {
    // A number is at most 2^63, so the distance is at most 2^62 and fits with either sign. 6 is a
    // move of +3 and 7 one of -3.
    const auto distance = static_cast<std::int64_t>(data >> 1);
    return data & 1 ? -distance : distance;
}

// The reverse of NumberReader::read; the decrement takes off what the reader adds for a further
// byte. 300 gives 300 & 127 = 44 and 300 >> 7 = 2, less one is 1: the bytes 0x2C 0x81, read back
// as 44 + 128 + 128.
void putNumber(std::vector<std::uint8_t>& out, std::uint64_t data) {
    while (true) {
        const auto x = static_cast<std::uint8_t>(data & 0x7F);
        data >>= 7;
        if (data == 0) {
            out.push_back(static_cast<std::uint8_t>(0x80 | x));
            return;
        }
        out.push_back(x);
        --data;
    }
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

PatchFormat patchFormat(const std::uint8_t* patch, std::size_t size) {
    if (startsWith(patch, size, kIpsMagic, sizeof kIpsMagic))
        return PatchFormat::Ips;
    if (startsWith(patch, size, kBpsMagic, sizeof kBpsMagic))
        return PatchFormat::Bps;
    return PatchFormat::Unknown;
}

const char* patchFormatName(PatchFormat format) {
    switch (format) {
    case PatchFormat::Ips:
        return "ips";
    case PatchFormat::Bps:
        return "bps";
    case PatchFormat::Unknown:
        break;
    }
    return "unknown";
}

std::uint32_t patchCrc32(const std::uint8_t* data, std::size_t size) {
    // crc32_z takes a size_t, where crc32 has a narrower length. No bytes give 0.
    return static_cast<std::uint32_t>(::crc32_z(0, data, size));
}

PatchApplied applyIps(const std::uint8_t* source, std::size_t size, const std::uint8_t* patch,
                      std::size_t patchSize) {
    PatchApplied r;
    r.format = patchFormat(patch, patchSize);
    if (r.format != PatchFormat::Ips) {
        r.defect = PatchDefect::NotAPatch;
        return r;
    }
    // Records are applied in the patch's order on top of the source, so where two overlap the
    // later one wins.
    r.output.assign(source, source + size);
    std::size_t at = sizeof kIpsMagic;
    while (true) {
        // Cannot wrap: each step below checks that its bytes are there before `at` moves over
        // them.
        const std::size_t left = patchSize - at;
        if (left < 3)
            return damaged(std::move(r), patch_damage::kNoEnd);
        // "EOF" with nothing after it, or with a truncation, ends the records;
        // with more after it, it is a record at 0x454F46.
        if (std::memcmp(patch + at, kIpsEnd, 3) == 0 && (left == 3 || left == 6)) {
            if (left == 6) {
                // The length given may also be larger than the output, which then grows with
                // zeros.
                r.truncation = true;
                r.truncated_to = be24(patch + at + 3);
                r.output.resize(static_cast<std::size_t>(r.truncated_to), 0);
            }
            return r;
        }
        if (left < 5)
            return damaged(std::move(r), patch_damage::kEndsEarly);
        const std::size_t offset = be24(patch + at);
        std::size_t length = be16(patch + at + 3);
        at += 5;
        // A length of 0 marks a run: two bytes of count, then the byte to repeat. 00 00 10 00 00
        // 00 04 FF sets the 4 bytes from offset 16 to 0xFF.
        const bool rle = length == 0;
        if (rle) {
            if (patchSize - at < 3)
                return damaged(std::move(r), patch_damage::kEndsEarly);
            length = be16(patch + at);
        } else if (patchSize - at < length) {
            return damaged(std::move(r), patch_damage::kEndsEarly);
        }
        // A run of no bytes writes nothing and leaves the length alone.
        const std::size_t end = offset + length;
        // A record may begin past the end; the gap becomes zeros. An end is at most 0xFFFFFF +
        // 0xFFFF = 16842750, which bounds the growth.
        if (length > 0 && end > r.output.size())
            r.output.resize(end, 0);
        if (rle && length > 0)
            std::memset(r.output.data() + offset, patch[at + 2], length);
        else if (!rle)
            std::memcpy(r.output.data() + offset, patch + at, length);
        at += rle ? 3 : length;
        // Kept apart from the output's size, which a longer source or a truncation can make
        // different.
        if (length > 0)
            r.write_end = std::max<std::int64_t>(r.write_end, static_cast<std::int64_t>(end));
        ++r.records;
    }
}

// Expects a patch that already has the BPS magic: its bytes are stepped over, not compared. True
// means only that the header could be read; comparing patch_crc with patch_crc_actual is left to
// the caller.
bool readBpsHeader(const std::uint8_t* patch, std::size_t size, BpsHeader& header,
                   const char*& damage) {
    damage = nullptr;
    // 4 bytes of magic, one at least for each of three numbers and 12 of trailer: 19 in all.
    if (size < sizeof kBpsMagic + 3 + kBpsTrailer) {
        damage = patch_damage::kTooShort;
        return false;
    }
    const std::uint8_t* trailer = patch + size - kBpsTrailer;
    header.source_crc = le32(trailer);
    header.target_crc = le32(trailer + 4);
    header.patch_crc = le32(trailer + 8);
    // Leaves out only its own 4 bytes, so it covers the source's and the target's CRC-32s too.
    header.patch_crc_actual = patchCrc32(patch, size - 4);
    // The reader ends at the trailer, so a number cannot run on into the checksums.
    NumberReader numbers{patch + sizeof kBpsMagic, trailer};
    std::uint64_t metadataSize = 0;
    if (!numbers.read(header.source_size) || !numbers.read(header.target_size) ||
        !numbers.read(metadataSize)) {
        damage = patch_damage::kBadNumber;
        return false;
    }
    // Compared in 64 bits with what is left before the trailer, so the casts and the sum below
    // lose nothing.
    if (metadataSize > static_cast<std::uint64_t>(trailer - numbers.at)) {
        damage = patch_damage::kMetadata;
        return false;
    }
    header.metadata.assign(reinterpret_cast<const char*>(numbers.at),
                           static_cast<std::size_t>(metadataSize));
    header.actions =
        static_cast<std::size_t>(numbers.at - patch) + static_cast<std::size_t>(metadataSize);
    return true;
}

PatchApplied applyBps(const std::uint8_t* source, std::size_t size, const std::uint8_t* patch,
                      std::size_t patchSize) {
    PatchApplied r;
    r.format = patchFormat(patch, patchSize);
    if (r.format != PatchFormat::Bps) {
        r.defect = PatchDefect::NotAPatch;
        return r;
    }
    const char* damage = nullptr;
    if (!readBpsHeader(patch, patchSize, r.bps, damage))
        return damaged(std::move(r), damage);
    r.bps_read = true;
    // A patch that is not whole says nothing true of its source.
    if (r.bps.patch_crc != r.bps.patch_crc_actual) {
        r.defect = PatchDefect::PatchChecksum;
        return r;
    }
    r.source_crc = patchCrc32(source, size);
    if (r.bps.source_size != size || r.bps.source_crc != r.source_crc) {
        r.defect = PatchDefect::SourceChecksum;
        return r;
    }
    // The size is the patch's own word, so it is tested before memory is taken for it.
    if (r.bps.target_size > static_cast<std::uint64_t>(kPatchMaxOutput)) {
        r.defect = PatchDefect::TooLarge;
        return r;
    }
    const auto targetSize = static_cast<std::size_t>(r.bps.target_size);
    r.output.assign(targetSize, 0);
    std::uint8_t* target = r.output.data();
    NumberReader actions{patch + r.bps.actions, patch + patchSize - kBpsTrailer};
    std::size_t out = 0;
    // One place for each kind of copy, kept across actions: a move is counted from where the last
    // copy of the same kind ended, or from 0 at first.
    std::int64_t sourceAt = 0;
    std::int64_t targetAt = 0;
    while (out < targetSize) {
        std::uint64_t command = 0;
        // A reader that stopped before its end met a number too large; one at its end is reported
        // as cut.
        if (!actions.read(command))
            return damaged(std::move(r), actions.at == actions.end ? patch_damage::kActionCut
                                                                   : patch_damage::kBadNumber);
        // The low two bits are the kind, the rest the length less one: 14 = 3 << 2 | 2 is a
        // SourceCopy of 4 bytes. So an action writes at least one byte, and the loop gets on.
        const std::uint64_t length = (command >> 2) + 1;
        if (length > targetSize - out)
            return damaged(std::move(r), patch_damage::kPastTarget);
        const auto n = static_cast<std::size_t>(length);
        switch (command & 3) {
        case 0: // SourceRead
            // Reads at the target's own position and leaves sourceAt alone.
            if (out + n > size)
                return damaged(std::move(r), patch_damage::kOutsideSource);
            std::memcpy(target + out, source + out, n);
            break;
        case 1: // TargetRead
            if (static_cast<std::size_t>(actions.end - actions.at) < n)
                return damaged(std::move(r), patch_damage::kActionCut);
            std::memcpy(target + out, actions.at, n);
            actions.at += n;
            break;
        case 2: { // SourceCopy
            std::uint64_t move = 0;
            if (!actions.read(move))
                return damaged(std::move(r), patch_damage::kActionCut);
            sourceAt += relative(move);
            // The order counts: a negative place is caught before the cast, and one past the end
            // before the subtraction could wrap.
            if (sourceAt < 0 || static_cast<std::uint64_t>(sourceAt) > size ||
                n > size - static_cast<std::size_t>(sourceAt))
                return damaged(std::move(r), patch_damage::kOutsideSource);
            std::memcpy(target + out, source + sourceAt, n);
            sourceAt += static_cast<std::int64_t>(n);
            break;
        }
        default: { // TargetCopy
            std::uint64_t move = 0;
            if (!actions.read(move))
                return damaged(std::move(r), patch_damage::kActionCut);
            targetAt += relative(move);
            // Each byte comes from behind the one being written.
            if (targetAt < 0 || static_cast<std::uint64_t>(targetAt) >= out)
                return damaged(std::move(r), patch_damage::kOutsideTarget);
            // Byte by byte, as the ranges may overlap and memcpy would not do. With out = 1,
            // targetAt = 0 and n = 4, the byte at 0 spreads to 1, 2, 3 and 4.
            for (std::size_t i = 0; i < n; ++i)
                target[out + i] = target[static_cast<std::size_t>(targetAt) + i];
            targetAt += static_cast<std::int64_t>(n);
            break;
        }
        }
        out += n;
    }
    // An empty target runs no action, so its patch must hold none.
    if (actions.at != actions.end)
        return damaged(std::move(r), patch_damage::kLeftOver);
    r.target_crc = patchCrc32(target, targetSize);
    if (r.target_crc != r.bps.target_crc) {
        r.defect = PatchDefect::TargetChecksum;
        // target_crc stays, for patchImage to show beside the expected one.
        r.output.clear();
    }
    return r;
}

namespace {

// Finds runs of the original elsewhere than where the target needs them: the
// first place of each 8-byte sequence (a bucket per hash, the later ones
// dropped; it only has to be good enough).
class SourceIndex {
  public:
    // Both the bytes hashed and the shortest match find reports; it must be the size of the
    // uint64_t in hash.
    static constexpr std::size_t kKey = 8;

    // Keeps a pointer to the data, which must outlive the index. Members are initialised in the
    // order declared, so bits_ has to stand before first_, whose size comes from it. Under 8 bytes
    // the table stays empty.
    SourceIndex(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), bits_(bucketBits(size)),
          first_(size >= kKey ? std::size_t{1} << bits_ : 0, kNone) {
        for (std::size_t i = 0; i + kKey <= size; ++i) {
            std::uint32_t& slot = first_[hash(data + i)];
            if (slot == kNone)
                slot = static_cast<std::uint32_t>(i);
        }
    }

    // The place in the original where the most of `want` (at least kKey
    // bytes) stands; its length in `length`, 0 when there is none.
    std::size_t find(const std::uint8_t* want, std::size_t left, std::size_t& length) const {
        length = 0;
        if (first_.empty() || left < kKey)
            return 0;
        const std::uint32_t at = first_[hash(want)];
        if (at == kNone)
            return 0;
        // Different sequences can share a bucket, so the place is only a candidate: its bytes are
        // compared from the first, and fewer than 8 equal ones leave `length` at 0. The returned
        // place means something only when `length` is not 0.
        std::size_t n = 0;
        const std::size_t most = std::min(left, size_ - at);
        while (n < most && data_[at + n] == want[n])
            ++n;
        if (n >= kKey)
            length = n;
        return at;
    }

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // About a bucket a byte of the original, from 256 up to 2^20.
    static int bucketBits(std::size_t size) {
        // 300 bytes get 9 bits, or 512 buckets; 4 MiB stops at 20 bits.
        int bits = 8;
        while (bits < 20 && (std::size_t{1} << bits) < size)
            ++bits;
        return bits;
    }
    std::size_t hash(const std::uint8_t* p) const {
        // memcpy because `p` need not be aligned. The product's high bits are the best mixed, so
        // the bucket is its top bits_ bits.
        std::uint64_t v = 0;
        std::memcpy(&v, p, kKey);
        return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    const std::uint8_t* data_;
    std::size_t size_;
    int bits_;
    std::vector<std::uint32_t> first_;
};

// Writes actions as applyBps reads them. It keeps the same two places as the reader, so copies
// must go through it for the moves to come out right. `out` is the caller's and must outlive it.
class BpsWriter {
  public:
    explicit BpsWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void sourceRead(std::size_t length) { action(0, length); }
    void targetRead(const std::uint8_t* bytes, std::size_t length) {
        action(1, length);
        out_.insert(out_.end(), bytes, bytes + length);
    }
    void sourceCopy(std::size_t from, std::size_t length) {
        action(2, length);
        move(sourceAt_, from);
        // The next move is counted from the end of this copy: after 10 bytes from 100, a copy from
        // 112 is a move of +2, written as 4.
        sourceAt_ = static_cast<std::int64_t>(from + length);
    }
    void targetCopy(std::size_t from, std::size_t length) {
        action(3, length);
        move(targetAt_, from);
        targetAt_ = static_cast<std::int64_t>(from + length);
    }

  private:
    void action(std::uint64_t kind, std::size_t length) {
        // `length` must be at least 1, or the subtraction wraps; the conditions in createBps see
        // to that.
        putNumber(out_, (static_cast<std::uint64_t>(length) - 1) << 2 | kind);
    }
    void move(std::int64_t at, std::size_t to) {
        const std::int64_t by = static_cast<std::int64_t>(to) - at;
        putNumber(out_, static_cast<std::uint64_t>(by < 0 ? -by : by) << 1 | (by < 0 ? 1 : 0));
    }
    std::vector<std::uint8_t>& out_;
    std::int64_t sourceAt_ = 0;
    std::int64_t targetAt_ = 0;
};

// Shorter runs are cheaper as bytes of a TargetRead.
constexpr std::size_t kLeastSourceRead = 4;
constexpr std::size_t kLeastRun = 4;

} // namespace

std::vector<std::uint8_t> createBps(const std::uint8_t* original, std::size_t originalSize,
                                    const std::uint8_t* modified, std::size_t modifiedSize) {
    // Any of the choices below gives a right patch; their order affects only its size.
    std::vector<std::uint8_t> out(kBpsMagic, kBpsMagic + sizeof kBpsMagic);
    putNumber(out, originalSize);
    putNumber(out, modifiedSize);
    putNumber(out, 0); // no metadata
    BpsWriter writer(out);
    const SourceIndex index(original, originalSize);
    std::size_t at = 0;
    std::size_t literal = 0; // where the bytes not yet written begin
    // How far the original's bytes stood from the target's in the last copy
    // found elsewhere: after an insertion or a removal the rest of the file
    // is shifted by as much.
    std::int64_t shift = 0;
    // Until a copy has been found elsewhere, `shift` has no meaning and its test is left out.
    bool shifted = false;
    // Actions carry no target position, so the waiting bytes must be written before the next copy.
    const auto flush = [&] {
        if (literal < at)
            writer.targetRead(modified + literal, at - literal);
        literal = at;
    };
    while (at < modifiedSize) {
        const std::size_t left = modifiedSize - at;
        // Bytes where they were in the original.
        std::size_t same = 0;
        while (at + same < originalSize && same < left &&
               original[at + same] == modified[at + same])
            ++same;
        // A run under 4 is taken only where it ends the target: it costs one byte and no
        // TargetRead has to start after it.
        if (same >= kLeastSourceRead || (same > 0 && same == left)) {
            flush();
            writer.sourceRead(same);
            at += same;
            literal = at;
            continue;
        }
        // Bytes where the last copy found elsewhere carries on.
        const std::int64_t from = static_cast<std::int64_t>(at) + shift;
        // With 16 bytes inserted at 100, the copy found has the shift -16. After a changed byte at
        // 5000, the one at 5001 is then sought at 4985, without the index, which may have dropped
        // that place. A negative `from` lies before the original.
        if (shifted && from >= 0 && static_cast<std::size_t>(from) < originalSize) {
            const auto start = static_cast<std::size_t>(from);
            std::size_t n = 0;
            while (start + n < originalSize && n < left && original[start + n] == modified[at + n])
                ++n;
            if (n >= kLeastSourceRead) {
                flush();
                writer.sourceCopy(start, n);
                at += n;
                literal = at;
                continue;
            }
        }
        // One byte repeated: a copy of the byte before, running into itself.
        std::size_t run = 0;
        // The first byte has none before it. The flush below puts the byte at at - 1 into the
        // target before the copy reads it.
        while (at > 0 && run < left && modified[at + run] == modified[at - 1])
            ++run;
        if (run >= kLeastRun) {
            flush();
            writer.targetCopy(at - 1, run);
            at += run;
            literal = at;
            continue;
        }
        // Bytes found elsewhere in the original.
        std::size_t length = 0;
        const std::size_t found = index.find(modified + at, left, length);
        if (length > 0) {
            flush();
            writer.sourceCopy(found, length);
            shift = static_cast<std::int64_t>(found) - static_cast<std::int64_t>(at);
            shifted = true;
            at += length;
            literal = at;
            continue;
        }
        // No copy starts here, so the byte joins those waiting since `literal`.
        ++at;
    }
    flush();
    // The patch's own CRC-32 covers the two before it, so it must come last.
    putLe32(out, patchCrc32(original, originalSize));
    putLe32(out, patchCrc32(modified, modifiedSize));
    putLe32(out, patchCrc32(out.data(), out.size()));
    return out;
}

} // namespace quelpa
