#pragma once
// A rewritable flash card: a JEDEC flash chip of family V1 or V3 behind the
// card's register block.
//
// Register block (card addresses 0xFFE0..0xFFE4): five writes of
// kRegisterUnlock to 0xFFE4 open it until the card is restarted; then
// 0xFFE0 holds the window base in 128 KiB units (card address A reads and
// programs flash offset base * 0x20000 + A), 0xFFE1 and 0xFFE3 are recorded,
// and 0xFFE2 chooses flash work mode (0x80: bus writes reach the chip's
// command decoder) or run mode (0x00: bus writes to the chip are ignored).
// Reads always go through the window, so after the menu's game-start
// sequence (unlock, 0xFFE0 = unit, 0xFFE2 = 0x00) card address 0 reads the
// game's first byte.
//
// The chip (its family's row in device/flash_family.h gives its address set,
// ids, default size and CFI addressing): identify (0x90) answers
// manufacturer and device id at card address 0 and 1, repeating every 64
// bytes; the CFI query (0x98 at the family's query address) answers the
// query structure with the chip's size; chip erase (0x80, 0x10) and
// sector erase (0x80, 0x30; 64 KiB sectors) take a configurable time during
// which every read of the chip returns a toggling status byte that is never
// 0xFF; programming only clears bits.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card.h"
#include "device/flash_family.h"
#include "operations/clock.h"

namespace quelpa::emu {

struct ChipIds {
    std::uint8_t manufacturer;
    std::uint8_t device;
};

// The family's row of the program's table.
const FlashFamily& family_row(ChipFamily family);

// The identification answer of each family.
ChipIds chip_ids(ChipFamily family);

struct FlashCardConfig {
    ChipFamily family = ChipFamily::V3;
    // Bytes, a multiple of 64 KiB; 0: the family's (1 MiB for V1, 8 MiB for V3).
    std::uint32_t capacity = 0;
    // The chip answers the CFI query; without it ('QRY' never answers) the
    // program takes the family's capacity.
    bool cfi = true;
    int chip_erase_ms = 2000;
    int sector_erase_ms = 100;
    bool erase_never_finishes = false; // fault: a started erase stays busy
    int erase_running_ms = 0; // fault: busy this long from the start (a stopped flash's erase)
    bool start_keeps_window = false; // a card start leaves the window register alone
    // Fault: programming never reaches this 64 KiB sector (< 0: none); it
    // erases, but keeps reading as erased, so a verify of it fails.
    int bad_sector = -1;
};

class FlashCard : public Card {
  public:
    static constexpr std::uint32_t kSectorSize = 0x10000;
    static constexpr std::uint32_t kWindowUnit = 0x20000;

    // `initial` (optional) is placed at flash offset 0; the rest reads 0xFF.
    FlashCard(const FlashCardConfig& config, Clock& clock,
              const std::vector<std::uint8_t>& initial = {});

    void read(std::uint32_t address, std::uint8_t* dst, std::size_t length) override;
    void bus_write(std::uint32_t address, std::uint8_t value) override;
    // Locks the register block, sets the window to 0 and run mode, and puts
    // the chip back in read mode (a running erase goes on).
    void start() override;
    ProgramResult program(ChipFamily family, std::uint32_t address, const std::uint8_t* data,
                          std::size_t length) override;
    std::string describe() const override;

    // Inspection, for tests and logs.
    const std::vector<std::uint8_t>& array() const { return array_; }
    ChipFamily family() const { return config_.family; }
    bool registers_unlocked() const { return unlocked_; }
    std::uint8_t register_value(int index) const { return registers_[index]; } // 0..3 = 0xFFE0..
    std::uint32_t window_offset() const;
    bool work_mode() const { return registers_[2] == 0x80; }
    bool identify_mode() const { return identify_; }
    bool query_mode() const { return query_; }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(array_.size()); }
    bool erase_busy();
    int erases_started() const { return erases_started_; }
    // Bytes the chip has programmed so far (the time model charges for them).
    std::uint64_t programmed_bytes() const { return programmed_bytes_; }

  private:
    void chip_command(std::uint32_t address, std::uint8_t value);
    void start_erase(std::uint32_t offset, std::uint32_t length, int latency_ms);
    std::uint32_t flash_offset(std::uint32_t address) const;
    // Byte `offset` of the CFI query structure.
    std::uint8_t query_byte(std::uint32_t offset) const;
    // Programs one byte (only clears bits), unless its sector is the bad one.
    void program_byte(std::uint32_t offset, std::uint8_t value);

    FlashCardConfig config_;
    Clock& clock_;
    std::vector<std::uint8_t> array_;

    // Register block.
    int unlock_progress_ = 0;
    bool unlocked_ = false;
    std::array<std::uint8_t, 4> registers_{};

    // Chip command decoder.
    int cycle_ = 0;             // position in a JEDEC unlock/command sequence
    bool identify_ = false;     // answering ids instead of the array
    bool query_ = false;        // answering the CFI query structure instead of the array
    bool program_next_ = false; // single-byte program (0xA0) armed
    std::int64_t busy_until_ms_ = 0;
    bool busy_forever_ = false;
    std::uint8_t toggle_ = 0;
    int erases_started_ = 0;
    std::uint64_t programmed_bytes_ = 0;
};

} // namespace quelpa::emu
