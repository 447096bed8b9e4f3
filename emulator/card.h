#pragma once
// The cards the emulated reader/writer can hold. A card answers reads of its
// address space (what DUMP.ROM shows) and takes bus writes; a flash card also
// takes the device's programming commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelpa::emu {

// Card addresses 0x000000..0x0FFFFF: the size of DUMP.ROM.
constexpr std::uint32_t kCardSpace = 0x100000;

// The two flash chip families: V1 answers JEDEC sequences at 0x555/0x2AA,
// V3 at 0xAAA/0x555.
enum class ChipFamily { V1, V3 };

// What became of a programming command.
enum class ProgramResult {
    Programmed, // the data went into the array
    NoFlash,    // the card has no flash chip
    OtherChip,  // the command is meant for the other chip family: no effect
    Busy,       // an erase is running: no effect
};

const char* to_string(ProgramResult result);

class Card {
public:
    virtual ~Card() = default;
    // Fills `dst` with the bytes at card addresses `address`.. as the card
    // answers them now. Not const: a busy flash chip toggles its status.
    virtual void read(std::uint32_t address, std::uint8_t* dst, std::size_t length) = 0;
    // One write cycle on the card bus.
    virtual void bus_write(std::uint32_t address, std::uint8_t value) = 0;
    // The device (re)starts the card (OP_CARD_START).
    virtual void start() {}
    // Programs `length` bytes at card address `address` through the current
    // window, as the device does for OP_WRITE_V1 / OP_WRITE_V3 (the data
    // already deciphered).
    virtual ProgramResult program(ChipFamily, std::uint32_t, const std::uint8_t*, std::size_t) {
        return ProgramResult::NoFlash;
    }
    // A short description for logs ("HuCard 384 KiB split").
    virtual std::string describe() const = 0;
};

// No card in the slot: the bus floats high.
class NoCard : public Card {
public:
    void read(std::uint32_t address, std::uint8_t* dst, std::size_t length) override;
    void bus_write(std::uint32_t, std::uint8_t) override {}
    std::string describe() const override { return "no card"; }
};

// How a plain HuCard maps its ROM onto the card address space.
enum class HuCardLayout {
    Linear,   // image byte A at address A, mirrored every image size
    Split384, // 384 KiB: first 256 KiB at 0 (mirrored to 0x40000), last 128 KiB at 0x80000
    Banked,   // 2.5 MiB: first 512 KiB at 0, bank k (0..3) of the rest at 0x80000,
              // chosen by a write to 0x1FF0 + k
};

const char* to_string(HuCardLayout layout);

// A mask ROM card holding `image` as the card stores it: a TurboGrafx-16
// card's bytes are bit-reversed, and so it reads.
class HuCard : public Card {
public:
    static constexpr std::size_t kSplitSize = 0x60000;
    static constexpr std::size_t kBankedSize = 0x280000;

    // The layout a card of `size` bytes has.
    static HuCardLayout layout_for(std::size_t size);

    // `image` must not be empty; Split384 needs kSplitSize bytes and Banked
    // kBankedSize bytes (checked by the caller, see options).
    HuCard(std::vector<std::uint8_t> image, HuCardLayout layout);

    void read(std::uint32_t address, std::uint8_t* dst, std::size_t length) override;
    void bus_write(std::uint32_t address, std::uint8_t value) override;
    void start() override { bank_ = 0; }
    std::string describe() const override;

    int bank() const { return bank_; }
    HuCardLayout layout() const { return layout_; }

private:
    std::uint8_t byte_at(std::uint32_t address) const;

    std::vector<std::uint8_t> image_;
    HuCardLayout layout_;
    int bank_ = 0;
};

} // namespace quelpa::emu
