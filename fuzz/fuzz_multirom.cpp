// The multi-game builder over a folder of arbitrary files with arbitrary
// names, served from memory. The input describes the folder: output form,
// an optional menu file, then files (name, size, a byte pattern repeated to
// that size).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "romtools/multirom.h"

using namespace quelpa;

namespace {

struct FakeFile {
    std::int32_t size = 0;
    std::vector<std::uint8_t> pattern; // repeated up to size; empty: unreadable
};

constexpr std::int32_t kSizes[] = {0,        1,        511,      512,      4096 + 512, 0x2000,
                                   0x20000,  0x20200,  0x30000,  0x40000,  0x60000,    0x60200,
                                   0x80000,  0xC0000,  0x100000, 0x100200, 0x180000,   0x280000,
                                   0x280200, 0x2FFFFF, 0x300000, 0x300001, 0x400000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool toPce = in.ConsumeBool();
    std::map<std::string, FakeFile> files; // path -> file

    auto makeFile = [&in]() {
        FakeFile f;
        if (in.ConsumeBool())
            f.size = in.PickValueInArray(kSizes);
        else
            f.size = in.ConsumeIntegralInRange<std::int32_t>(0, 0x12000);
        f.pattern = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
        return f;
    };
    if (in.ConsumeBool())
        files[std::string("cwd/") + menuFileName(toPce)] = makeFile();
    const int count = in.ConsumeIntegralInRange(0, 80);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        std::string name = in.ConsumeRandomLengthString(48);
        if (in.ConsumeBool())
            name += ".pce";
        files["games/" + name] = makeFile();
    }

    MultiRomFiles access;
    access.list = [&files](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : files)
            if (entry.first.rfind(folder + "/", 0) == 0)
                names.push_back(entry.first.substr(folder.size() + 1));
        return names;
    };
    access.read = [&files](const std::string& path, std::uint8_t* buffer,
                           std::int32_t max) -> std::int64_t {
        auto it = files.find(path);
        if (it == files.end() || it->second.pattern.empty())
            return 0;
        // A longer file gives its length only, as readFileInto does.
        if (it->second.size > max)
            return it->second.size;
        const std::int32_t n = it->second.size;
        const std::vector<std::uint8_t>& p = it->second.pattern;
        // The pattern, then the filled part doubled until n bytes.
        std::int32_t filled = std::min(n, static_cast<std::int32_t>(p.size()));
        std::memcpy(buffer, p.data(), static_cast<std::size_t>(filled));
        while (filled < n) {
            const std::int32_t more = std::min(filled, n - filled);
            std::memcpy(buffer + filled, buffer, static_cast<std::size_t>(more));
            filled += more;
        }
        return n;
    };

    MultiRomBuilder builder(access);
    int readErrors = 0;
    if (!builder.build("games", "cwd", toPce, [&](const std::string&, const std::string&) { ++readErrors; }))
        std::abort();
    const std::int32_t length = builder.length();
    if (length < kMenuAreaLength || length > kMultiRomMaxLength)
        std::abort();
    // Games lie back to back after the menu area and inside the image.
    std::int32_t expected = kMenuAreaLength;
    for (const MultiRomEntry& e : builder.entries()) {
        if (e.offset != expected || e.length <= 0 || e.offset + e.length > length)
            std::abort();
        if (e.name.size() > static_cast<std::size_t>(kGameNameLength))
            std::abort();
        expected += e.length;
    }
    if (expected != length)
        std::abort();
    // The table ends right after the last entry (0xFF reads the same in
    // either form).
    const std::size_t end = kGameTableOffset + kGameEntryLength * builder.entries().size();
    if (end >= static_cast<std::size_t>(kMenuAreaLength) || builder.image()[end] != kGameTableEnd)
        std::abort();
    return 0;
}
