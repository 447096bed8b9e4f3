#include "catalog/image_identity.h"

#include "catalog/card_database.h"
#include "catalog/card_file_name.h"
#include "catalog/learned_cards.h"
#include "romtools/host_files.h"
#include "romtools/region.h"

#include <algorithm>
#include <vector>

namespace quelpa {

namespace {

// The learned row of the image's first 8 KiB (padded as an erased card
// reads), -1 when none or when the learned-cards file is not usable.
int learnedRow(const std::uint8_t* image, std::int32_t length) {
    std::vector<std::uint8_t> first(static_cast<std::size_t>(kIdentifyBytes), 0xFF);
    std::copy_n(image, std::min<std::int32_t>(length, kIdentifyBytes), first.begin());
    const LearnedTable table = load_learned(learned_file_path());
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign)
        return -1;
    return table.find(crc32(first.size(), first.data()));
}

// The facts of an examined image: the list's whole-image match first, then
// the DAT's, then what names only the first blocks. `list` is the list's
// check of the whole image (id.dump_row ... come from it); `learned` is the learned
// row of the first 8 KiB, -1 when none was looked up or found.
catalog::CardFacts factsOf(const ImageIdentity& id, const catalog::ListCheck& list,
                           int learned) {
    using catalog::Verdict;
    using catalog::Voucher;
    catalog::CardFacts f;
    f.size = id.size;
    f.crc32 = id.crc32;
    if (id.known_dump()) {
        f.verdict = Verdict::ListGood;
        f.vouched_by = Voucher::List;
        f.row = id.dump_row;
    } else if (id.dat && id.dat->good()) {
        f.verdict = Verdict::DatGood;
        f.vouched_by = Voucher::Dat;
    } else if (id.dat) {
        f.verdict = Verdict::DatBadDump;
    } else if (id.dump_row >= 0) {
        f.verdict = Verdict::ListSha1Differs;
    } else if (!id.identified && learned >= 0) {
        f.verdict = Verdict::Learned;
        f.vouched_by = Voucher::Learned;
    } else if (id.identified) {
        f.verdict = Verdict::Named;
    }
    f.list = list;
    f.dat = id.dat;
    if (id.dat) {
        f.dat_name = id.dat->dat;
        f.dat_version = id.dat->version;
    }
    if (f.row < 0)
        f.row = id.identified ? id.card.row : learned;
    if (f.row >= 0) {
        const CardRecord rec = card_record(f.row);
        f.title = rec.title;
        f.region = rec.region;
        f.region_known = true;
        f.card_size = rec.size;
    } else if (id.dat && id.dat->hashes_agree) {
        f.title = id.dat->entry.game;
    }
    // As a dump names the file it saves (dump_file_name).
    if (id.dat && id.dat->hashes_agree)
        f.file_name = dat_file_name(*id.dat);
    else if (id.dump_row >= 0)
        f.file_name = card_file_name(id.dump_row);
    else
        f.file_name = unknown_card_file_name(id.size, id.crc32);
    return f;
}

} // namespace

namespace catalog {

ImageIdentity examine(const std::uint8_t* image, std::int32_t length,
                      const IdentifyOptions& options) {
    ImageIdentity id;
    id.size = length;
    id.form = detectRomForm(image, length);
    id.crc32 = crc32(static_cast<std::size_t>(length), image);
    id.sha1 = sha1(image, static_cast<std::size_t>(length));

    // identify_card reads 8 KiB and may reverse them: give it a copy, padded
    // the way an erased card reads when the image is shorter.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(kIdentifyBytes), 0xFF);
    std::copy_n(image, std::min<std::int32_t>(length, kIdentifyBytes), head.begin());
    id.identified = identify_card(head.data(), id.card);
    const int learned =
        options.use_learned && !id.identified ? learnedRow(image, length) : -1;

    id.region_checks = findRegionChecks(image, length, id.region_offsets,
                                        ImageIdentity::kListedRegionChecks);
    if (options.use_dats) {
        DatStore loaded;
        if (!options.dats)
            loaded = load_user_dats();
        const DatStore& dats = options.dats ? *options.dats : loaded;
        id.dats_not_used = dats.not_used();
        id.have_dats = dats.usable() && !dats.dats.empty();
        id.dat = match_dats(dats, image, length);
    }

    const catalog::ListCheck list = catalog::check_list(image, length);
    id.dump_row = list.row;
    id.dump_sha1_matches = list.sha1_matches;
    id.dump_reversed = list.reversed;
    id.disagreement = dat_list_disagreement(id.dat, id.dump_row, id.dump_sha1_matches);
    id.facts = factsOf(id, list, learned);
    return id;
}

} // namespace catalog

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

    ImageIdentity whole = catalog::examine(image.data(), length);
    whole.truncated = id.truncated;
    whole.file_bytes = id.file_bytes;
    whole.header = id.header;
    return whole;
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
