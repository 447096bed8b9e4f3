#pragma once
// Several reads of the same card bytes, put to the vote. The dump reads a
// card no known good dump confirms twice; where the two reads differ, the
// block is read again until one content has a clear majority of its reads,
// byte by byte, or the reads run out. Two reads that happen to agree are not
// a majority: a dirty contact that flips a random bit on every read gives the
// same wrong byte twice in one read out of eight.
//
// A fault can also belong to how a byte is read rather than to the card:
// a reader that misreads the first byte of each transfer gives the same
// wrong byte on every read cut the same way. Reads made alike are then no
// evidence against it, however many: a value that only reads of one shape
// gave is not taken against reads of other shapes that disagree
// (ReadShape). The dump's re-reads of a block are each cut another way.
//
// An unknown card is read through its 1 MiB window, which holds a small card
// several times over: those copies are reads of the same card bytes too. A
// window that repeats but for a few bytes has the card's size; those bytes
// are settled by the majority of their copies, or stay unsettled. A larger
// size that happens to fit around them is never taken.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "operations/card_read.h"

namespace quelpa {

// How a byte of the image was settled.
enum class ByteState : std::uint8_t {
    Stable,     // every read, and every copy in the window, gave this value
    Recovered,  // reads or copies differed; a clear majority gave this value
    Unresolved, // no value has a clear majority
};

// The vote of a byte's reads: a value is taken when at least
// kMinAgreeingReads reads gave it and it has at least kAgreeingShare times
// as many reads as all the other values together. A block is read at most
// kMaxBlockReads times, the two whole passes included. One stray read
// (a one-off flipped bit) is outvoted after three reads more.
constexpr int kMinAgreeingReads = 4;
constexpr int kAgreeingShare = 4;
constexpr int kMaxBlockReads = 10;

// How a read of a block was cut into transfers (reads of DUMP.ROM).
struct ReadShape {
    std::int32_t lead = 0;  // the transfer began this many bytes before the block
    std::int32_t split = 0; // > 0: a second transfer began at this byte of the block
    bool known = true;      // false: how the read was cut is not known
    bool operator==(const ReadShape& o) const {
        return known && o.known && lead == o.lead && split == o.split;
    }
};

// The reads of one block of the image, in the order they were made. Each
// read is copied in: nothing refers into a read's buffer after add().
//
// The vote of a byte: its leading value (kMinAgreeingReads, kAgreeingShare)
// is taken unless the reads of known shapes that gave it were all of one
// shape while the reads that disagree, of known shapes, were all of others:
// then a fault of that way of reading cannot be told from the card's value,
// and the byte stays unresolved.
class BlockReads {
  public:
    explicit BlockReads(std::size_t length) : length_(length) {}
    void add(const std::uint8_t* data, ReadShape shape = {});
    int count() const { return static_cast<int>(reads_.size()); }
    // True when every byte has a value the vote takes, or none can get one
    // within kMaxBlockReads reads: another read would change nothing.
    bool settled() const;
    // Writes each byte's taken value to `dst` (where none is taken, its most
    // frequent value, the earliest read's on a tie) and its state to `states`.
    void decide(std::uint8_t* dst, ByteState* states) const;

  private:
    struct Tally {
        std::uint8_t value = 0;
        int winner = 0; // reads that gave `value`
        int total = 0;  // all reads
        // The reads of known shapes that gave `value` were all of one shape,
        // and those of known shapes that gave another value never of it.
        bool one_shape = false;
    };
    Tally tally(std::size_t i) const;
    std::size_t length_;
    std::vector<std::vector<std::uint8_t>> reads_;
    std::vector<ReadShape> shapes_;
};

// Card bytes whose copies in the window may disagree in a layout that is
// still taken (their majority settles them, or they stay unsettled).
constexpr int kMirrorSlack = 16;

// An unknown card's image taken out of its settled 1 MiB window.
struct WindowImage {
    SizeRule rule = SizeRule::NoRepeat;
    std::int32_t size = 0;
    std::vector<std::uint8_t> image;
    std::vector<ByteState> states; // of each image byte
    int settled_by_copies = 0;     // image bytes whose copies disagreed or were unsettled
};

// Takes the card out of `window` (kUnknownCardSize bytes, each with its state
// from the reads; `states` may be null when every byte was read once): the
// smallest layout (a power of two from 32 KiB, the 384 KiB layout, 512 KiB,
// 768 KiB, else the whole window) whose copies of each card byte agree but
// for at most kMirrorSlack card bytes. A card byte takes the value its settled
// copies agree on, or that at least two copies and three times as many as
// the others give; otherwise it is unsettled. `full_window` takes the whole
// window as it is.
WindowImage settle_window(const std::uint8_t* window, const ByteState* states, bool full_window);

// True when `window`, read once, holds every byte of the card at least twice
// and all copies agree exactly (a power-of-two size up to 512 KiB, or the
// 384 KiB layout): the copies are reads that agree, and no second pass is
// needed.
bool window_copies_agree(const std::uint8_t* window);

// Image byte ranges [first, last], block by block of `block` bytes: the
// blocks with a byte in state `state` (Unresolved), or with a Recovered byte
// and none unresolved (Recovered). Adjacent blocks are merged.
std::vector<std::pair<std::int32_t, std::int32_t>>
state_ranges(const std::vector<ByteState>& states, std::int32_t block, ByteState state);

} // namespace quelpa
