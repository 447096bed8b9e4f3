// The Info report's reader of the multi-game table a flash card holds, and
// the dump's (readGameTable, which sizes a flash card by it): any card
// content may sit where the table is looked for.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "operations/info_report.h"
#include "romtools/multirom.h"

using namespace quelpa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192)
        return 0;
    std::vector<std::uint8_t> window(data, data + size);
    // Every game the dump's reader takes lies within the 8 MiB a card holds,
    // after the menu, and Info calls the same bytes a table.
    const std::vector<GameTableEntry> table = readGameTable(data, size);
    if (table.size() > size / kGameEntryLength ||
        gameTableImageLength(table) > kMultiRomMaxLength ||
        is_game_table(data, size) != !table.empty())
        std::abort();
    for (const GameTableEntry& e : table)
        if (e.unit < 1 || e.units < 1)
            std::abort();
    const std::vector<std::string> names = multigame_names(window.data(), window.size());
    if (names.size() > size / kMultiGameEntrySize)
        std::abort();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Only the first entry may have an empty name: an empty one after
        // it ends the listing.
        if ((i > 0 && name.empty()) || name.size() > static_cast<std::size_t>(kMultiGameNameMax) ||
            name.find('\0') != std::string::npos)
            std::abort();
        // Only byte 31 of a listed entry is changed.
        for (std::size_t b = 0; b < static_cast<std::size_t>(kMultiGameEntrySize); ++b) {
            const std::size_t at = i * kMultiGameEntrySize + b;
            if (b == 31 ? window[at] != 0 : window[at] != data[at])
                std::abort();
        }
    }
    return 0;
}
