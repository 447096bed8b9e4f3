// A DAT file the user imports (Logiqx XML or clrmamepro text, or a .zip
// holding one) and the file the imported DATs are kept in: any bytes at all.
// The clrmamepro reader is also given every input whatever it starts with.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/dat_clrmamepro.h"
#include "catalog/user_dats.h"

using namespace quelpa;

namespace {

bool clean(const std::string& text) {
    for (char c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
    return true;
}

// What is kept reads back as the same file.
void round_trip(const std::vector<DatFile>& dats) {
    const std::string text = format_dat_store(dats);
    const DatStore again = parse_dat_store(text);
    if (again.state != DatStoreState::Ok || again.dats.size() != dats.size() ||
        format_dat_store(again.dats) != text)
        std::abort();
}

// A DAT read, kept or refused as a whole, keeps only entries a card could
// match, with texts fit for the kept file, and reads back the same.
void check_read(const DatReadResult& r) {
    if (r.ok == !r.error.empty() || (!r.ok && !r.dat.roms.empty()) ||
        r.error.find('\n') != std::string::npos)
        std::abort();
    if (r.ok) {
        for (const DatRom& rom : r.dat.roms) {
            if (rom.size <= 0 || rom.size > kMaxDatRomBytes || (!rom.crc32 && !rom.sha1) ||
                rom.status == "nodump" || !clean(rom.game) || !clean(rom.rom))
                std::abort();
        }
        round_trip({r.dat});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_read(read_dat_bytes(std::vector<char>(data, data + size), "fuzz"));
    check_read(parse_dat_clrmamepro(reinterpret_cast<const char*>(data), size, "fuzz"));
    const DatStore store = parse_dat_store(std::string(data, data + size));
    if (store.state != DatStoreState::Ok && !store.dats.empty())
        std::abort();
    if (store.state == DatStoreState::Ok && !store.dats.empty())
        round_trip(store.dats);
    return 0;
}
