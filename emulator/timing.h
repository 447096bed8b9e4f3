#pragma once
// How long the emulated reader/writer takes, as a real one on a USB
// full-speed mass-storage link with a 5 V JEDEC flash chip on the card.
// The model only waits inside the file system calls; what the device does
// is the same with and without it.
//
// Each read of DUMP.ROM or VARNOKIO.DMP and each write of CMD.CMD costs
// request_us for every command it takes (max_transfer_bytes each) plus its
// bytes at bytes_per_s; each close of CMD.CMD costs request_us. A program command adds program_us_per_byte for every byte
// the chip programs. Erases take the card's chip_erase_ms and
// sector_erase_ms; a chip erase takes as long as erasing each of its
// sectors in turn unless a figure is given (chip_erase_ms_for). Every figure is multiplied by `scale` (a scale of 0.1
// runs the model ten times fast, in the same proportions).

#include <cstdint>

namespace quelpa::emu {

struct TimingModel {
    bool enabled = false;
    double bytes_per_s = 1000000.0;
    double request_us = 1000.0;
    // The host splits larger transfers into mass-storage commands of at
    // most this size (Linux usb-storage: 240 sectors of 512 bytes); each
    // command costs request_us.
    std::uint64_t max_transfer_bytes = 122880;
    double program_us_per_byte = 7.0;
    int sector_erase_ms = 1000;
    int chip_erase_ms = 0; // 0: the sum of the chip's sector erases
    double scale = 1.0;
};

// The chip erase time of a chip of `capacity` bytes: the model's figure, or
// one sector erase per 64 KiB sector. 29F-class datasheets give chip erase
// as the sectors' erase added up: the Am29F040B (8 sectors) 8 s typical
// with 1 s a sector, the S29GL064N (128 sectors of 64 KiB) 64 s typical
// with 0.5 s a sector.
int chip_erase_ms_for(const TimingModel& model, std::uint32_t capacity);

// The profile of a USB full-speed reader with a 29F040-class chip:
// bulk transfers of about 1 MB/s usable, about 1 ms per mass-storage
// command (command, data and status stages in 1 ms frames), byte program
// 7 us, sector (64 KiB) erase 1 s, chip erase 1 s a sector (8 s for a
// 512 KiB chip, 128 s for 8 MiB; typical datasheet figures). docs/performance.md lists the sources.
inline TimingModel usb_full_speed_profile() {
    TimingModel t;
    t.enabled = true;
    return t;
}

// Counters of what crossed the modelled link, for the report at exit.
struct LinkCounters {
    std::uint64_t reads = 0;
    std::uint64_t read_bytes = 0;
    std::uint64_t writes = 0;
    std::uint64_t write_bytes = 0;
    std::uint64_t closes = 0;
    std::uint64_t programmed_bytes = 0;
    double waited_us = 0;
};

// The serial link: each cost is added after the previous one ends, and the
// caller sleeps until then, so oversleeping never adds up.
class ModelledLink {
public:
    explicit ModelledLink(const TimingModel& model) : model_(model) {}
    const TimingModel& model() const { return model_; }
    const LinkCounters& counters() const { return counters_; }

    void read(std::uint64_t bytes);
    void write(std::uint64_t bytes, std::uint64_t programmed_bytes);
    void close();

private:
    void spend(double us);
    double requests_us(std::uint64_t bytes) const;

    TimingModel model_;
    LinkCounters counters_;
    std::int64_t free_at_ns_ = 0;
};

} // namespace quelpa::emu
