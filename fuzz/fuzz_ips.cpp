// IPS patches from outside applied to an image: the records, the RLE runs,
// the truncation after "EOF" and the record at 0x454F46 that begins like it,
// alone and with the checks of an image file (patchImage). The first input
// byte chooses the image's length (a few standard lengths, with and without a
// 512-byte header); the rest is the patch, "PATCH" put in front when the
// byte's top bit is set.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "romtools/patch.h"
#include "romtools/patch_formats.h"

using namespace quelpa;

namespace {

constexpr std::size_t kLengths[] = {0, 1, 16, 0x200, 0x2000, 0x2200, 0x8000, 0x8200};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0x10000)
        return 0;
    std::vector<std::uint8_t> source(kLengths[data[0] % (sizeof kLengths / sizeof *kLengths)]);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
    std::vector<std::uint8_t> patch;
    if (data[0] & 0x80)
        patch = {'P', 'A', 'T', 'C', 'H'};
    patch.insert(patch.end(), data + 1, data + size);

    const PatchApplied r = applyIps(source.data(), source.size(), patch.data(), patch.size());
    if (!r.ok()) {
        if (!r.output.empty() || (r.defect == PatchDefect::Damaged) != (r.damage != nullptr))
            std::abort();
    } else {
        // Bounded by what the format can reach, and as long as the writes and
        // the truncation make it.
        const std::size_t length = r.output.size();
        if (static_cast<std::int64_t>(length) > kPatchMaxOutput)
            std::abort();
        if (r.truncation ? static_cast<std::int64_t>(length) != r.truncated_to
                         : length != std::max<std::size_t>(source.size(),
                                                           static_cast<std::size_t>(r.write_end)))
            std::abort();
        // Past the furthest write the image is as it was.
        for (std::size_t i = static_cast<std::size_t>(r.write_end);
             i < std::min(length, source.size()); ++i)
            if (r.output[i] != source[i])
                std::abort();
    }

    // As an image file: a refusal that cannot be overridden leaves nothing
    // to write, and an image taken as it is gets the patch's own result. A
    // result of megabytes (a record far out) is left to the run above: three
    // more of it would slow the search down.
    if (r.ok() && r.output.size() > source.size() + 0x10000)
        return 0;
    for (const bool force : {false, true}) {
        const PatchOutcome o =
            patchImage(source.data(), source.size(), patch.data(), patch.size(), "p.ips", force);
        if (!o.ok() && !patchOverridable(o.refusal) && !o.output.empty())
            std::abort();
        if (!o.output.empty() && r.ok() && !o.form.header && !o.form.reversed && !o.file_header &&
            o.output != r.output)
            std::abort();
    }
    return 0;
}
