#pragma once
// The emulated reader/writer: the three device files and what the device
// does behind them.
//
//   CMD.CMD       written; every complete 512-byte block runs in file order
//                 as soon as it has been written, so it has run before the
//                 next read. Blocks with a wrong marker or CRC are ignored
//                 and counted.
//   DUMP.ROM      1 MiB; byte X is the card's byte at card address X, read
//                 from the card on every read.
//   VARNOKIO.DMP  64 KiB; offset 0: the reply to the last request (the
//                 2048-byte info reply starts with the 8-byte device key);
//                 offset 32768: the identity text.
//
// Thread-safe: every call takes the device's lock, so a FUSE loop and a
// test may share one device.
//
// Modes: the device runs its normal firmware or its boot loader, and keeps
// its own flash as 1 KiB pages from 0x08000000: the boot loader at
// 0x08000000 (4 pages), the firmware at 0x08004000 (24 pages), both made by
// the recipe of firmware/package/recipe.h. OP_RESTART takes the drive away
// (its files vanish) for `restart_ms` and brings it back in the mode that
// OP_SET_BOOT_TARGET chose; a firmware whose closing CRC does not match is
// never started, the boot loader runs instead. The normal firmware reports
// its identity, the boot loader its own text ("BOOT0301"); after an update
// the identity is the one the new firmware carries. docs/flash-card.md
// describes the commands.

#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "card.h"
#include "device/blowfish.h"
#include "faults.h"
#include "operations/clock.h"

namespace quelpa::emu {

enum class DeviceFile { Command, Dump, Info };

// The device file called `name` (FAT names: case does not matter).
std::optional<DeviceFile> device_file_by_name(const std::string& name);
const char* device_file_name(DeviceFile file);

constexpr std::uint64_t kDumpFileSize = kCardSpace;
constexpr std::uint64_t kInfoFileSize = 0x10000;

// What the device runs.
enum class DeviceMode { Normal, BootLoader };

struct DeviceConfig {
    std::string label = "PCE_EMU";
    // The normal firmware's identity: model text and version digits. The
    // firmware pages start as the recipe's firmware for this text.
    std::string identity = "PCE_PCB02_FW301";
    // The boot loader's identity; its pages are the recipe's boot loader.
    std::string boot_loader = "BOOT0301";
    bool start_in_boot_loader = false;
    // How long the drive is away after OP_RESTART.
    int restart_ms = 4000;
    std::array<std::uint8_t, 8> key{};
    Faults faults;
    std::string trace_path; // empty: no trace file
    bool keep_trace = true; // keep trace lines in memory (for trace())
};

struct DeviceStats {
    long blocks_executed = 0;   // valid blocks carried out
    long blocks_bad_marker = 0; // ignored: byte 0 is not 'Z'
    long blocks_bad_crc = 0;    // ignored: CRC mismatch
    long blocks_unknown = 0;    // valid, but an opcode this mode does not know
    long blocks_rejected = 0;   // valid, but the card did not take the data
    long command_writes = 0;    // writes of CMD.CMD
    long dump_reads = 0;        // reads of DUMP.ROM
};

class Device {
  public:
    Device(DeviceConfig config, std::unique_ptr<Card> card, Clock& clock);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceConfig& config() const { return config_; }

    // ---- File side (errors are negative errno values) ----

    // False when the file has vanished (unplugged).
    bool file_present(DeviceFile file);
    std::uint64_t file_size(DeviceFile file);
    // Bytes read (0 at the end), or -errno.
    long read(DeviceFile file, std::uint8_t* dst, std::size_t length, std::uint64_t offset);
    // CMD.CMD is opened for writing (and truncated when `truncate`). 0 or -errno.
    int open_command(bool truncate);
    // CMD.CMD gets this size. 0 or -errno.
    int truncate_command(std::uint64_t size);
    // Writes into CMD.CMD at `offset`; complete blocks run before this
    // returns. Bytes written or -errno.
    long write_command(const std::uint8_t* data, std::size_t length, std::uint64_t offset);
    // Truncate and write in one go, as the program's send does. Bytes
    // written or -errno.
    long write_command_file(const std::uint8_t* data, std::size_t length);

    // ---- Inspection, for tests ----
    DeviceStats stats();
    std::vector<std::string> trace();
    void clear_trace();
    bool unplugged();
    DeviceMode mode();
    // True while a restart keeps the drive away.
    bool restarting();
    // The identity text VARNOKIO.DMP shows now.
    std::string identity();
    // Firmware page k (0..23) as stored.
    std::vector<std::uint8_t> firmware_page(int k);
    // Replaces the firmware pages (24,576 bytes), as if written earlier.
    void set_firmware(const std::vector<std::uint8_t>& image);
    // The card; lock with `lock()` while touching it from another thread.
    Card& card() { return *card_; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
    // Swaps the card (an insertion); the old one is returned.
    std::unique_ptr<Card> insert_card(std::unique_ptr<Card> card);

    // ---- The slot: a card taken out and the next put in ----
    // An empty slot is a NoCard, as --card=none: the drive and its files
    // stay, DUMP.ROM reads erased bytes and no chip answers.
    // Puts `card` at the end of the cards waiting to go in.
    void queue_card(std::unique_ptr<Card> card);
    std::size_t queued_cards();
    // Takes the card out (the slot is empty after); a card taken out is
    // handed to the removal hook and kept in removed_cards().
    void remove_card();
    // Takes out the card in the slot, if any, and puts in the next queued
    // one. False (slot left empty) when none is queued.
    bool insert_next_card();
    // Whether the slot holds a card.
    bool card_in_slot();
    // The cards taken out so far, oldest first; lock with `lock()` while
    // reading them from another thread.
    const std::vector<std::unique_ptr<Card>>& removed_cards() const { return removed_; }
    // Called with each card as it is taken out (under the device's lock).
    void set_removal_hook(std::function<void(const Card&)> hook);
    // The hand of a user with a box of cards: `out_ms` after the card start
    // that ends a read of the card following its programming (a flash's
    // verify; a card the flash had nothing to write to stays in), it is
    // taken out; `in_ms` after the program first reads the empty slot, the
    // next queued card goes in, noticed by the reader at its next card
    // start. Negative: off (the default).
    void set_auto_change(int out_ms, int in_ms);

  private:
    bool check_unplugged();
    // True while the drive is away for a restart; brings it back when the
    // time is up.
    bool check_restarting();
    bool away() { return check_unplugged() || check_restarting(); }
    void execute_block(const std::uint8_t* block);
    void restart();
    void page_write(const std::uint8_t* block);
    bool firmware_range(std::uint32_t address, std::size_t length) const;
    void execute_normal(std::uint16_t opcode, const std::uint8_t* block);
    void execute_firmware(std::uint16_t opcode, const std::uint8_t* block);
    void write_v1(const std::uint8_t* block);
    void write_v3(const std::uint8_t* block);
    // Programs deciphered data and records `line` with the outcome.
    void program(ChipFamily family, std::uint32_t address, const std::uint8_t* data,
                 std::size_t length, std::string line);
    void record(const std::string& line);
    long read_dump(std::uint8_t* dst, std::size_t length, std::uint64_t offset);
    // The card's bytes at `address`.. as the card edge gives them: through
    // a stuck address line and a dead data line (Faults), when set.
    void read_card(std::uint32_t address, std::uint8_t* dst, std::size_t length);
    bool chance(double rate);
    // The automatic hand's moves once they are due: taking the card out
    // (between any two file calls) and putting the next one in (at a card
    // start, or when the slot is looked at from outside).
    void take_card_out_when_due();
    void put_next_card_in_when_due();
    void take_card_out();
    bool put_next_card_in();

    DeviceConfig config_;
    std::unique_ptr<Card> card_;
    Clock& clock_;
    std::mutex mutex_;
    Blowfish cipher_;
    std::mt19937_64 random_;
    long flips_ = 0; // bits flipped on purpose so far (Faults::bit_flip_reads)
    std::int64_t start_ms_;
    bool unplugged_ = false;
    DeviceMode mode_ = DeviceMode::Normal;
    std::string identity_;            // of the normal firmware
    bool boot_target_loader_ = false; // what the next restart starts
    bool restarting_ = false;
    std::int64_t back_at_ms_ = 0;
    bool update_open_ = false; // OP_UPDATE_BEGIN since the restart
    // The device's own flash: 1 KiB pages from 0x08000000 (boot loader at
    // 0x08000000, firmware at 0x08004000).
    static constexpr std::uint32_t kPageStoreBase = 0x08000000;
    static constexpr std::size_t kPageStoreSize = 0x10000;
    std::vector<std::uint8_t> page_store_ = std::vector<std::uint8_t>(kPageStoreSize, 0xFF);

    std::vector<std::uint8_t> command_; // CMD.CMD as written
    std::size_t command_executed_ = 0;  // bytes of command_ already run
    std::vector<std::uint8_t> reply_;   // VARNOKIO.DMP from offset 0
    DeviceStats stats_;
    std::vector<std::string> trace_;
    std::ofstream trace_file_;

    std::deque<std::unique_ptr<Card>> queued_;
    std::vector<std::unique_ptr<Card>> removed_;
    std::function<void(const Card&)> removal_hook_;
    bool slot_empty_ = false;
    int auto_out_ms_ = -1;
    int auto_in_ms_ = -1;
    bool card_changed_ = false;   // programmed since it went in
    bool card_read_back_ = false; // ... and read after that
    std::int64_t out_at_ms_ = -1; // when the automatic change takes it out
    std::int64_t in_at_ms_ = -1;  // when it puts the next one in
};

} // namespace quelpa::emu
