/*
 * Turns transfer sizes into microseconds of link time and makes the caller sleep them off. Reads,
 * writes and closes update their counters first, then pass their cost to spend, which moves the
 * shared deadline and waits for it. With the model disabled the operations are still counted, but
 * waited_us and the deadline stay put.
 */
#include "timing.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace quelpa::emu {

namespace {

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int chip_erase_ms_for(const TimingModel& model, std::uint32_t capacity) {
    if (model.chip_erase_ms > 0)
        return model.chip_erase_ms;
    // Rounds up to whole 64 KiB sectors: 0x80000 bytes give 8, and a capacity of 0 still counts as
    // 1.
    const std::int64_t sectors = std::max<std::int64_t>(1, (capacity + 0xFFFF) / 0x10000);
    return static_cast<int>(std::min<std::int64_t>(sectors * model.sector_erase_ms, 0x7FFFFFFF));
}

void ModelledLink::spend(double us) {
    if (!model_.enabled || us <= 0)
        return;
    const double scaled = us * model_.scale;
    counters_.waited_us += scaled;
    // A deadline already past gives way to the current time, so idle time is not credited against
    // this cost.
    free_at_ns_ = std::max(free_at_ns_, now_ns()) + static_cast<std::int64_t>(scaled * 1000.0);
    timespec until{static_cast<time_t>(free_at_ns_ / 1000000000),
                   static_cast<long>(free_at_ns_ % 1000000000)};
    // The deadline is absolute, so a sleep interrupted by a signal resumes with the same value.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

double ModelledLink::requests_us(std::uint64_t bytes) const {
    const std::uint64_t unit = std::max<std::uint64_t>(1, model_.max_transfer_bytes);
    // With 122880-byte commands, 122881 bytes cost two; zero bytes still cost one.
    const std::uint64_t commands = std::max<std::uint64_t>(1, (bytes + unit - 1) / unit);
    return static_cast<double>(commands) * model_.request_us;
}

void ModelledLink::read(std::uint64_t bytes) {
    ++counters_.reads;
    counters_.read_bytes += bytes;
    spend(requests_us(bytes) + static_cast<double>(bytes) * 1e6 / model_.bytes_per_s);
}

void ModelledLink::write(std::uint64_t bytes, std::uint64_t programmed_bytes) {
    ++counters_.writes;
    counters_.write_bytes += bytes;
    counters_.programmed_bytes += programmed_bytes;
    spend(requests_us(bytes) + static_cast<double>(bytes) * 1e6 / model_.bytes_per_s +
          static_cast<double>(programmed_bytes) * model_.program_us_per_byte);
}

void ModelledLink::close() {
    ++counters_.closes;
    spend(model_.request_us);
}

} // namespace quelpa::emu
