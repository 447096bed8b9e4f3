#pragma once
// How long a card's flash chip takes to erase: one 64 KiB sector, and the
// whole chip. Each erase a flash run does is timed, and the last few times
// of each chip family are kept per user in a small JSON file in the
// platform's data folder (erase-times.json), changed only under the lock of
// user_file_lock.h:
//
//   {"format": "quelpa erase times 1",
//    "chips": {"V3": {"sector_ms": [1090, 1085], "chip_ms": [8120]}}}
//
// A figure is the median of the kept times; a chip never timed has the
// typical figures of its datasheet. The plan of a flash weighs them (see
// flash_plan.h). A file that does not read as above is not used, and is
// replaced at the next erase.

#include <map>
#include <string>
#include <vector>

namespace quelpa {

// How many times of each erase are kept: enough for a median that one slow
// erase does not move, few enough to follow a chip that ages.
constexpr int kKeptEraseTimes = 5;
// Times outside this are not kept (a file claiming them is damaged).
constexpr int kMaxEraseTimeMs = 1000000;

struct EraseTimes {
    int sector_ms = 0;
    int chip_ms = 0;
    // Each figure was measured on this chip family (else: its datasheet's).
    bool sector_measured = false;
    bool chip_measured = false;
};

// The typical figures of the datasheets for a chip of `type` (FLASH_TYPE_*).
EraseTimes datasheet_erase_times(int type);

// The kept times of every chip family, by its name (flash_chip_name).
struct EraseLog {
    struct Chip {
        std::vector<int> sector_ms;
        std::vector<int> chip_ms;
    };
    std::map<std::string, Chip> chips;
    // The file was there but did not read as an erase-times file.
    bool damaged = false;

    // The figures for a chip of `type`: the medians of what was kept, the
    // datasheet's where nothing was.
    EraseTimes times(int type) const;
};

// The user's file; empty when the platform has no data folder.
std::string erase_times_path();

EraseLog parse_erase_log(const std::string& text);
std::string format_erase_log(const EraseLog& log);
// Reads `path` (a missing file, or an empty path, is an empty log).
EraseLog load_erase_log(const std::string& path);

// What one erase took: `sector_ms` the mean of its sector erases (0: none),
// `chip_ms` a chip erase (0: none).
struct EraseTook {
    int sector_ms = 0;
    int chip_ms = 0;
};

// Adds `took` for a chip of `type` to the file at `path`, under its lock,
// keeping the last kKeptEraseTimes of each. A damaged file is replaced.
// False when nothing could be kept (no path, the lock or the write failed).
bool keep_erase_time(const std::string& path, int type, const EraseTook& took);

} // namespace quelpa
