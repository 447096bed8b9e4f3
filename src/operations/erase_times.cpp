#include "operations/erase_times.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalog/user_file_lock.h"
#include "catalog/user_files.h"
#include "operations/flash_chip.h"
#include "romtools/host_files.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

constexpr const char* kFileName = "erase-times.json";
constexpr const char* kFormat = "quelpa erase times 1";
// Far more than a file of kKeptEraseTimes times per chip ever holds.
constexpr std::int64_t kMaxFileSize = 65536;

// 5 V JEDEC flash of the 29F040 class (Am29F040B): a 64 KiB sector erases
// in 1 s typical (8 s at most); the chip erase erases its sectors in turn,
// 8 s typical for the 8 sectors of the 512 KiB part, so a chip takes about
// its sectors' times added up. The emulator's time model uses the same
// figures (docs/performance.md).
constexpr int kTypicalSectorEraseMs = 1000;
// The chips the card families carry: V1 cards hold 1 MiB, V3 cards 8 MiB.
constexpr int kV1ChipSectors = 16;
constexpr int kV3ChipSectors = 128;

int median(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A list of kept times, or false when `j` is not one.
bool read_times(const nlohmann::json& j, std::vector<int>& out) {
    if (!j.is_array() || j.size() > static_cast<std::size_t>(kKeptEraseTimes))
        return false;
    for (const nlohmann::json& t : j) {
        if (!t.is_number_integer() || t.get<std::int64_t>() <= 0 ||
            t.get<std::int64_t>() > kMaxEraseTimeMs)
            return false;
        out.push_back(t.get<int>());
    }
    return true;
}

void add_time(std::vector<int>& times, int ms) {
    if (ms <= 0)
        return;
    times.push_back(std::min(ms, kMaxEraseTimeMs));
    if (times.size() > static_cast<std::size_t>(kKeptEraseTimes))
        times.erase(times.begin());
}

} // namespace

EraseTimes datasheet_erase_times(int type) {
    EraseTimes t;
    t.sector_ms = kTypicalSectorEraseMs;
    t.chip_ms = (type == FLASH_TYPE_V1 ? kV1ChipSectors : kV3ChipSectors) * kTypicalSectorEraseMs;
    return t;
}

EraseTimes EraseLog::times(int type) const {
    EraseTimes t = datasheet_erase_times(type);
    const auto found = chips.find(flash_chip_name(type));
    if (found == chips.end())
        return t;
    if (!found->second.sector_ms.empty()) {
        t.sector_ms = median(found->second.sector_ms);
        t.sector_measured = true;
    }
    if (!found->second.chip_ms.empty()) {
        t.chip_ms = median(found->second.chip_ms);
        t.chip_measured = true;
    }
    return t;
}

std::string erase_times_path() {
    return user_data_file(kFileName);
}

EraseLog parse_erase_log(const std::string& text) {
    EraseLog log;
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    bool ok = j.is_object() && j.contains("format") && j["format"] == kFormat &&
              j.contains("chips") && j["chips"].is_object();
    if (ok) {
        for (const auto& [name, chip] : j["chips"].items()) {
            EraseLog::Chip c;
            ok = chip.is_object() &&
                 read_times(chip.value("sector_ms", nlohmann::json::array()), c.sector_ms) &&
                 read_times(chip.value("chip_ms", nlohmann::json::array()), c.chip_ms);
            if (!ok)
                break;
            log.chips[name] = c;
        }
    }
    if (!ok) {
        log.chips.clear();
        log.damaged = true;
    }
    return log;
}

std::string format_erase_log(const EraseLog& log) {
    nlohmann::ordered_json chips = nlohmann::ordered_json::object();
    for (const auto& [name, chip] : log.chips)
        chips[name] = {{"sector_ms", chip.sector_ms}, {"chip_ms", chip.chip_ms}};
    const nlohmann::ordered_json j = {{"format", kFormat}, {"chips", chips}};
    return j.dump() + "\n";
}

EraseLog load_erase_log(const std::string& path) {
    EraseLog log;
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(pathFromUtf8(path), ec))
        return log;
    std::string text(static_cast<std::size_t>(kMaxFileSize), '\0');
    const HostFileResult r =
        readHostFile(path, reinterpret_cast<std::uint8_t*>(&text[0]), kMaxFileSize);
    if (!r.ok || r.truncated) {
        log.damaged = true;
        return log;
    }
    text.resize(static_cast<std::size_t>(r.count));
    return parse_erase_log(text);
}

bool keep_erase_time(const std::string& path, int type, const EraseTook& took) {
    if (path.empty() || (took.sector_ms <= 0 && took.chip_ms <= 0))
        return false;
    // Read, changed and replaced under the lock, so that a time another
    // program keeps meanwhile is not lost.
    const UserFileLock lock = UserFileLock::take(path);
    if (!lock.held())
        return false;
    EraseLog log = load_erase_log(path);
    EraseLog::Chip& chip = log.chips[flash_chip_name(type)];
    add_time(chip.sector_ms, took.sector_ms);
    add_time(chip.chip_ms, took.chip_ms);
    const std::string text = format_erase_log(log);
    return writeHostFileAtomic(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::int64_t>(text.size()))
        .ok;
}

} // namespace quelpa
