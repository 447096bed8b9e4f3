#include "catalog/image_identity.h"

#include "catalog/card_database.h"
#include "romtools/host_files.h"
#include "romtools/region.h"

#include <algorithm>
#include <vector>

namespace quelpa {

namespace {

// The whole image looked up in the card table, as it is and bit-reversed;
// may leave the image bit-reversed.
void findDump(std::vector<std::uint8_t>& image, ImageIdentity& id) {
    const std::int32_t length = id.size;
    for (int pass = 0; pass < 2 && id.dump_row < 0; ++pass) {
        if (pass == 1)
            reverseBits(image.data(), length);
        id.dump_row =
            find_card_by_image(length, crc32(static_cast<std::size_t>(length), image.data()));
        if (id.dump_row >= 0) {
            id.dump_reversed = pass == 1;
            id.dump_sha1_matches =
                sha1(image.data(), static_cast<std::size_t>(length)) == card_sha1(id.dump_row);
        }
    }
}

} // namespace

ImageIdentity identify_image(const std::string& path) {
    ImageIdentity id;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kIdentifyMaxFile));
    const HostFileResult read = readHostFile(path, image.data(), kIdentifyMaxFile);
    if (!read.ok) {
        id.failure = ImageIdentity::Failure::Unreadable;
        id.error = read.error;
        return id;
    }
    if (read.count == 0) {
        id.failure = ImageIdentity::Failure::Empty;
        return id;
    }
    id.truncated = read.truncated;
    id.file_bytes = static_cast<std::int32_t>(read.count);
    std::int32_t length = id.file_bytes;
    stripHeader(image.data(), length);
    id.header = length != id.file_bytes;
    id.size = length;
    if (length == 0) {
        id.failure = ImageIdentity::Failure::HeaderOnly;
        return id;
    }

    id.form = detectRomForm(image.data(), length);
    id.crc32 = crc32(static_cast<std::size_t>(length), image.data());
    id.sha1 = sha1(image.data(), static_cast<std::size_t>(length));

    // identify_card reads 8 KiB and may reverse them: give it a copy, padded
    // the way an erased card reads when the image is shorter.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(kIdentifyBytes), 0xFF);
    std::copy_n(image.begin(), std::min<std::int32_t>(length, kIdentifyBytes), head.begin());
    id.identified = identify_card(head.data(), id.card);

    // The region checks and the user's DATs before findDump, which may leave
    // the image bit-reversed.
    id.region_checks = findRegionChecks(image.data(), length, id.region_offsets,
                                        ImageIdentity::kListedRegionChecks);
    const DatStore dats = load_user_dats();
    id.dats_not_used = dats.not_used();
    id.have_dats = dats.usable() && !dats.dats.empty();
    id.dat = match_dats(dats, image.data(), length);

    findDump(image, id);
    id.disagreement = dat_list_disagreement(id.dat, id.dump_row, id.dump_sha1_matches);
    return id;
}

namespace {

std::optional<MultiRomSkip> problem(ImageIdentity::Failure failure, std::int32_t fileBytes,
                                    std::int32_t size, bool header, RomForm form,
                                    const std::string& path, const std::string& fileName) {
    MultiRomSkip skip{path, fileName, MultiRomSkipKind::Unreadable, fileBytes, header, nullptr};
    switch (failure) {
    case ImageIdentity::Failure::Unreadable:
    case ImageIdentity::Failure::Empty:
        return skip;
    case ImageIdentity::Failure::HeaderOnly:
        skip.kind = MultiRomSkipKind::HeaderOnly;
        return skip;
    case ImageIdentity::Failure::None:
        break;
    }
    // The builder's rule: less than the bank of the reset vector holds no
    // program, and an image without a reset vector in either form is no card's.
    if (size < kMinGameLength) {
        skip.kind = MultiRomSkipKind::TooSmall;
        return skip;
    }
    if (form == RomForm::Unknown) {
        skip.kind = MultiRomSkipKind::NotAnImage;
        return skip;
    }
    return std::nullopt;
}

} // namespace

std::optional<MultiRomSkip> not_an_image(const ImageIdentity& id, const std::string& path,
                                         const std::string& file_name) {
    return problem(id.failure, id.file_bytes, id.size, id.header, id.form, path, file_name);
}

std::optional<MultiRomSkip> not_an_image(const std::string& path, const std::string& file_name) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kIdentifyMaxFile));
    const HostFileResult read = readHostFile(path, image.data(), kIdentifyMaxFile);
    if (!read.ok || read.count == 0)
        return problem(ImageIdentity::Failure::Unreadable, 0, 0, false, RomForm::Unknown, path,
                       file_name);
    const std::int32_t fileBytes = static_cast<std::int32_t>(read.count);
    std::int32_t length = fileBytes;
    stripHeader(image.data(), length);
    const ImageIdentity::Failure failure =
        length == 0 ? ImageIdentity::Failure::HeaderOnly : ImageIdentity::Failure::None;
    return problem(failure, fileBytes, length, length != fileBytes,
                   detectRomForm(image.data(), length), path, file_name);
}

} // namespace quelpa
