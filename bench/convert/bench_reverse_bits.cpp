// How bit reversal of a whole image compares with copying it: reverseBits over
// 8 MiB (the largest image, a MultiROM) against memcpy of 8 MiB, and the plain
// 256-entry table loop for reference.
#include "romtools/transforms.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// At 8388608 the size fits the std::int32_t length that quelpa::reverseBits takes.
constexpr std::size_t kSize = 8u << 20;

// Fills the buffer with the same scattered bytes on each call. Every byte is bits 13 to 20 of i
// times the multiplier: i = 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
std::vector<std::uint8_t> source() {
    std::vector<std::uint8_t> v(kSize);
    for (std::size_t i = 0; i < kSize; ++i)
        v[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return v;
}

void BM_ReverseBits(benchmark::State& state) {
    std::vector<std::uint8_t> buf = source();
    for (auto _ : state) {
        // Works in place, so each round takes the previous round's output as its input; no time
        // goes into restoring the buffer.
        quelpa::reverseBits(buf.data(), static_cast<std::int32_t>(kSize));
        // DoNotOptimize and ClobberMemory make the compiler treat the stored bytes as used, so it
        // can't drop the work.
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_ReverseBitsTableLoop(benchmark::State& state) {
    // Filled before the timed loop, so only the lookups are measured.
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = quelpa::reverseBits(static_cast<std::uint8_t>(b));
    std::vector<std::uint8_t> buf = source();
    for (auto _ : state) {
        std::uint8_t* p = buf.data();
        for (std::size_t i = 0; i < kSize; ++i)
            p[i] = table[p[i]];
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> src = source();
    // The vector zeroes its bytes here, so first-touch page faults on the destination stay out of
    // the timing.
    std::vector<std::uint8_t> dst(kSize);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kSize);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

} // namespace

BENCHMARK(BM_ReverseBits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverseBitsTableLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
