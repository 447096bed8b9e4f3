#pragma once
// Faults the emulated reader/writer can inject, each switched on by itself.
// Random ones draw from one generator seeded with `seed`, so a run repeats.

#include <cstdint>
#include <vector>

namespace quelpa::emu {

enum class UnplugKind {
    Vanish, // the files disappear (open and lookup fail)
    Fail,   // the files stay listed but every read and write fails
};

struct Faults {
    std::uint64_t seed = 1;

    // Unplug after this many executed command blocks (< 0: never) ...
    long unplug_after_commands = -1;
    // ... or this many milliseconds after the device came up (< 0: never).
    long unplug_after_ms = -1;
    UnplugKind unplug_kind = UnplugKind::Vanish;

    // Per read of DUMP.ROM, the chance (0..1) that it returns fewer bytes
    // than asked (a multiple of 512, possibly 0), that it fails, and that one
    // bit of what it returns is flipped.
    double short_read_rate = 0.0;
    double failing_read_rate = 0.0;
    double bit_flip_rate = 0.0;
    // Bit flips only in reads that cover card addresses first..last
    // (inclusive), the flipped bit among them: dirty contacts on some lines.
    // last < first: anywhere.
    std::uint32_t bit_flip_first = 1;
    std::uint32_t bit_flip_last = 0;
    // Flips on purpose, with no chance involved: only the first
    // `bit_flip_reads` reads that could have a flip get it (< 0: every one),
    // and when `bit_flip_bits` is not empty, the k-th flip (k = 0, 1, ...)
    // is of bit bit_flip_bits[k % size] of byte k % n of the n bytes of the
    // read the flips may hit. The flips belong to card addresses, not to
    // where a read starts: over a range of several bytes each read has its
    // wrong byte elsewhere. On a range of one byte, a one-off error a re-read
    // fixes is {reads 1}; a contact that gives a different wrong byte on
    // every read is the bits 0..7 in turn; one bit gives the same wrong byte
    // on every read, which no number of reads can tell from the card's value.
    long bit_flip_reads = -1;
    std::vector<int> bit_flip_bits;

    // Lines that do not work at the card's edge, on every DUMP.ROM read of a
    // card in the slot (an empty slot's bus floats high as ever): data line
    // `dead_data_line` (0..7, < 0: none) reads `dead_data_level` (0 or 1) in
    // every byte, and address line `stuck_address_line` (0..19, < 0: none)
    // is held at `stuck_address_level`, so that the card answers an address
    // with its byte at the address with that line forced.
    int dead_data_line = -1;
    int dead_data_level = 0;
    int stuck_address_line = -1;
    int stuck_address_level = 0;

    // CMD.CMD cannot be created (opened for writing or truncated), or its
    // writes fail.
    bool cmd_create_fails = false;
    bool cmd_write_fails = false;

    // Every write of CMD.CMD takes this long before its blocks run.
    int write_delay_ms = 0;
    // Every read of DUMP.ROM takes this long (a slow card or bus).
    int read_delay_ms = 0;

    // A started flash erase never ends (set on the flash card).
    bool erase_never_finishes = false;
    // The flash card comes up still erasing for this long (ms, 0: not), as a
    // flash stopped during its erase leaves it for the next program.
    int erase_running_ms = 0;
    // A card start leaves the flash card's window register as it was.
    bool start_keeps_window = false;
    // Programming never reaches this 64 KiB sector of the flash card (< 0:
    // none): it stays erased, and a verify of it fails.
    int bad_sector = -1;

    // Firmware mode: writes to this firmware page (0..23, < 0: none) never
    // reach it, so its check fails; a restart never comes back; the write of
    // CMD.CMD that carries OP_UPDATE_BEGIN fails.
    int bad_firmware_page = -1;
    bool restart_never_returns = false;
    bool update_begin_fails = false;

    // Every open of the device files is refused for lack of permission
    // (EACCES), as another user's mount refuses this user.
    bool access_denied = false;

    // The identity at its place in VARNOKIO.DMP reads as zeros, as while the
    // long reply of another program's command covers it.
    bool identity_hidden = false;
};

} // namespace quelpa::emu
