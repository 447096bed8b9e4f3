// The DAT part of reading an unknown card: matching its 1 MiB window against
// the user's DATs, with a DAT of 200000 entries of 20000 distinct sizes (none
// of them the card) and with no DAT, and reading such a kept file back.
//   bench_dat_window [RUNS]
// Prints one tab-separated row per measurement (medians, in ms) for run.sh.
#include "catalog/user_dats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

DatStore big_store() {
    DatFile dat{"Bench", "1", "", {}};
    std::uint32_t seed = 1;
    for (int i = 0; i < 200000; ++i) {
        DatRom rom;
        rom.game = "Game " + std::to_string(i / 4);
        rom.rom = "Game " + std::to_string(i) + ".pce";
        // 20000 distinct sizes from 8 KiB to just under 1 MiB.
        rom.size = 0x2000 + (i % 20000) * 52;
        seed = seed * 1103515245u + 12345u;
        rom.crc32 = seed;
        dat.roms.push_back(std::move(rom));
    }
    DatStore store;
    store.state = DatStoreState::Ok;
    store.dats.push_back(std::move(dat));
    store.build_index();
    return store;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::vector<std::uint8_t> window(0x100000);
    std::uint32_t seed = 7;
    for (auto& b : window) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    const DatStore none;
    const DatStore store = big_store();
    const std::string text = format_dat_store(store.dats);

    std::vector<double> with, without, load;
    int found = 0;
    for (int i = 0; i < runs; ++i) {
        with.push_back(seconds([&] {
            found += match_dats_in_window(store, window.data(), 0x100000).size;
        }));
        without.push_back(seconds([&] {
            found += match_dats_in_window(none, window.data(), 0x100000).size;
        }));
        load.push_back(seconds([&] { found += parse_dat_store(text).usable() ? 0 : 1; }));
    }
    if (found != 0)
        return 1;
    // Tab-separated rows for run.sh: label, ours, floor ("-": none), goal, unit.
    const double ms_with = 1000 * median(with), ms_without = 1000 * median(without);
    std::printf("window match of 1 MiB, DAT of 200000 entries / 20000 sizes vs no DAT\t%.3f\t%.3f\t-\tms\n",
                ms_with, ms_without);
    std::printf("window match of 1 MiB, DAT of 200000 entries / 20000 sizes\t%.3f\t-\t50\tms\n",
                ms_with);
    std::printf("reading that DATs file back (%.1f MiB)\t%.3f\t-\t-\tms\n",
                static_cast<double>(text.size()) / (1 << 20), 1000 * median(load));
    return 0;
}
