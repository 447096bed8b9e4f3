// BPS patches from outside, and BPS patches made here. The first input byte
// chooses what the rest is: (mode 0) a whole patch for a fixed image; (mode
// 1) the body of a patch, the image's and its own CRC-32s put after it, so
// that every action runs; (mode 2) two files, split where the next two bytes
// say, a BPS made from the first to the second and applied back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "romtools/patch.h"
#include "romtools/patch_formats.h"

using namespace quelpa;

namespace {

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An applied patch keeps its promises: its size, its checksum, its bounds.
void checkApplied(const PatchApplied& r) {
    if (!r.ok()) {
        if (!r.output.empty() || (r.defect == PatchDefect::Damaged) != (r.damage != nullptr))
            std::abort();
        return;
    }
    if (r.output.size() != r.bps.target_size ||
        static_cast<std::int64_t>(r.output.size()) > kPatchMaxOutput ||
        patchCrc32(r.output.data(), r.output.size()) != r.bps.target_crc)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 0x10000)
        return 0;
    const int mode = data[0] % 3;
    std::vector<std::uint8_t> source(0x1000);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7));

    if (mode == 0) {
        const std::vector<std::uint8_t> patch(data + 1, data + size);
        checkApplied(applyBps(source.data(), source.size(), patch.data(), patch.size()));
        for (const bool force : {false, true}) {
            const PatchOutcome o = patchImage(source.data(), source.size(), patch.data(),
                                              patch.size(), "p.bps", force);
            if (!o.ok() && !patchOverridable(o.refusal) && !o.output.empty())
                std::abort();
        }
        return 0;
    }
    if (mode == 1) {
        std::vector<std::uint8_t> patch = {'B', 'P', 'S', '1'};
        patch.insert(patch.end(), data + 1, data + size);
        putLe32(patch, patchCrc32(source.data(), source.size()));
        putLe32(patch, 0);
        putLe32(patch, patchCrc32(patch.data(), patch.size()));
        checkApplied(applyBps(source.data(), source.size(), patch.data(), patch.size()));
        return 0;
    }
    // Made here: applied to the first file it gives the second back, and
    // its header names both.
    const std::size_t split = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (size - 2);
    const std::vector<std::uint8_t> original(data + 3, data + 3 + split);
    const std::vector<std::uint8_t> modified(data + 3 + split, data + size);
    const CreatedPatch made = createBpsPatch(original, modified);
    BpsHeader header;
    const char* damage = nullptr;
    if (!readBpsHeader(made.bytes.data(), made.bytes.size(), header, damage) ||
        header.source_size != original.size() || header.target_size != modified.size() ||
        header.patch_crc != header.patch_crc_actual)
        std::abort();
    const PatchApplied back =
        applyBps(original.data(), original.size(), made.bytes.data(), made.bytes.size());
    checkApplied(back);
    if (!back.ok() || back.output != modified)
        std::abort();
    return 0;
}
