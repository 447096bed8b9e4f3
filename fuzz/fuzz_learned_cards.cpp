// The learned-cards file: a file in the user's data folder, or one shared by
// someone else and imported, so any bytes at all.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/card_database.h"
#include "catalog/learned_cards.h"

using namespace quelpa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LearnedTable table = parse_learned(std::string(data, data + size));
    if (table.state != LearnedState::Ok && !table.rows.empty())
        std::abort();
    for (const LearnedRow& r : table.rows) {
        // Only rows of the list, each CRC naming one card.
        if (r.row < 0 || r.row >= kCardCount || table.find(r.first_crc32) != r.row)
            std::abort();
    }
    // What is written reads back the same.
    if (table.state == LearnedState::Ok) {
        const LearnedTable again = parse_learned(format_learned(table.rows));
        if (again.state != LearnedState::Ok || again.rows.size() != table.rows.size() ||
            again.skipped != 0)
            std::abort();
    }
    return 0;
}
