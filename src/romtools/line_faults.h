#pragma once
// The marks a line that does not work at the card's edge leaves in an image,
// found from the image's bytes alone (no reader needed):
//
//   a dead data line   bit n (Dn) has one value in every byte of the image;
//   a stuck address    wherever An is set, the card repeats exactly what it
//   line               holds where An is clear (the line held low), or the
//                      other way round (held high): the two cannot be told
//                      apart from the image, so the level stays unknown. Not
//                      the top lines of an image of one part that is its
//                      first 2^n bytes over and over: that is what a smaller
//                      card in a larger window looks like, or an image
//                      flashed doubled;
//   a floating bus     whole 8 KiB banks that read as one value other than
//                      the usual fills 0x00 and 0xFF, or that echo their own
//                      address bytes, as a bus no chip drives does; or an
//                      image of one value throughout.
//
// The HuCard's 38-pin edge, one row per line, is here once (docs/dumping.md
// names the sources). Plain C++17, no Qt.

#include <cstdint>
#include <utility>
#include <vector>

namespace quelpa {

// A line of the card's edge as the reader reads a card: its name and its pin.
struct EdgeLine {
    const char* name; // "D0".."D7", "A0".."A19"
    int pin;          // 1..38
};

constexpr int kDataLines = 8;
constexpr int kAddressLines = 20;

// Data line Dn (bit n of the image's bytes, in the form the card is read),
// 0 <= n < kDataLines; address line An, 0 <= n < kAddressLines.
const EdgeLine& data_line(int n);
const EdgeLine& address_line(int n);

enum class LineFaultKind { DeadDataLine, StuckAddressLine, FloatingBus };

// "dead-data-line", "stuck-address-line", "floating-bus".
const char* line_fault_kind_name(LineFaultKind kind);

// The thresholds, chosen so that no image of a real or made-up card trips
// them (tests/romtools/test_line_faults.cpp: random cards of every size, the
// demo image, padded and zero-filled images):
//
// A dead data line is only called when the image holds at least this many
// different values: the few values of a tiny program in padding keep one
// bit by chance (k random values do so with a chance of about 16 / 2^k),
// while a real card's code, or even the emulator's 39 bytes of demo program
// read through a dead line (18 values or more), holds more.
constexpr int kMinDistinctData = 16;
// A stuck address line is only called when the byte pairs that repeat hold
// at least this many different values. Chance does not make every pair of
// an image alike; what does is an image of (nearly) one value, which this
// keeps out. Lower than for data lines, so that a line held high on the demo
// program, which then repeats only part of its few bytes, is still named.
constexpr int kMinDistinctPairs = 8;
// A floating bus is only called on at least this many whole banks (or on an
// image of one value throughout): one bank of one value could be a table or
// a padding of the card's own.
constexpr int kMinFloatingBanks = 2;
constexpr std::int32_t kLineBank = 0x2000;

struct LineFault {
    LineFaultKind kind = LineFaultKind::DeadDataLine;
    int line = -1;  // Dn or An; -1 for a floating bus
    int level = -1; // 0 or 1 where the image shows it (a dead data line), else -1
    // What shows it. A dead data line: the image's bytes, all with the bit at
    // `level`. A stuck address line: the byte pairs compared (a byte where
    // An is clear and its partner where it is set), all alike. A floating
    // bus: the bytes of its banks.
    std::int64_t compared = 0;
    int distinct = 0; // different values among those bytes
    // A floating bus: the value its banks read (-1: they echo their own
    // address bytes), and the banks, as image byte ranges [first, last].
    int value = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
};

// Where the image's bytes lie on the card: `length` bytes from
// `image_offset` are card addresses `card_address`.. of address space
// `space` (one segment of the plan the image was read by; a bank or a
// window selected is a space of its own).
struct ImagePart {
    std::int32_t image_offset = 0;
    std::int32_t card_address = 0;
    std::int32_t length = 0;
    int space = 0;
};

// The faults the `size` bytes of `image` show: dead data lines, then stuck
// address lines (pairs compared within each space), then a floating bus.
// `parts` empty: the image is card addresses 0..size-1.
std::vector<LineFault> find_line_faults(const std::uint8_t* image, std::int32_t size,
                                        const std::vector<ImagePart>& parts = {});

} // namespace quelpa
