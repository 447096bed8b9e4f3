// catalog::identify: one answer for an image from the list, the DATs and the
// learned cards, with the name a dump of it is saved under.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/card_facts.h"
#include "catalog/card_file_name.h"
#include "catalog/image_identity.h"
#include "catalog/learned_cards.h"
#include "catalog/user_dats.h"
#include "forge_crc.h"
#include "known_rows.h"

using namespace quelpa;
using catalog::Verdict;
using catalog::Voucher;

namespace {

// A linear congruential generator stepped once for each byte, so a given seed and size yield the
// same image on every run. The unsigned arithmetic wraps at 2^32 by definition. Bits 16 to 23 of
// the state become the byte: seed 1 steps to 1103527590, whose byte there is 0xC6.
std::vector<std::uint8_t> image_of(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> image(size);
    for (auto& b : image) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return image;
}

std::string hex(const std::uint8_t* d, std::size_t n) {
    std::string out;
    // Two digits and the terminating NUL; %02x keeps a leading zero, so 0x0a becomes "0a" and 20
    // bytes give 40 characters.
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        out += two;
    }
    return out;
}

// A DAT naming `image` as "Game.pce" of game "Game": its true checksums, or
// only its size and CRC-32 when `crc_only`.
DatStore dat_naming(const std::vector<std::uint8_t>& image, const std::string& status,
                    bool crc_only) {
    const Digests d = digests(image.data(), image.size());
    std::string sha1 = hex(d.sha1.data(), 20);
    // Forty characters keep the field as long as a real SHA-1 in hex, while the size and CRC-32
    // still agree with the image.
    if (crc_only)
        sha1.assign(40, '0');
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", d.crc32);
    // The status argument is pasted in right after the closing quote of sha1, so it must bring its
    // own leading space; an empty one leaves the attribute out.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<datafile><header><name>Test DAT</name>"
        "<version>7</version></header><game name=\"Game\"><rom name=\"Game.pce\" "
        "size=\"" +
        std::to_string(image.size()) + "\" crc=\"" + crc + "\" sha1=\"" + sha1 + "\"" + status +
        "/></game></datafile>\n";
    DatReadResult r = parse_dat_xml(xml.data(), xml.size(), "fallback");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(r.ok) << r.error;
    DatStore store;
    store.state = DatStoreState::Ok;
    store.dats.push_back(r.dat);
    return store;
}

// The options hold a pointer to the caller's store, which therefore has to live until identify
// returns. Learned cards are not asked for here.
catalog::CardFacts facts(const std::vector<std::uint8_t>& image, const DatStore& dats) {
    catalog::IdentifyOptions options;
    options.dats = &dats;
    return catalog::identify(image.data(), static_cast<std::int32_t>(image.size()), options);
}

} // namespace

TEST(CardFacts, DatsVouchOrNameWithoutVouching) {
    const auto image = image_of(0x4000, 1);
    // The crc32 function takes the size first and the data second, the reverse of digests and
    // identify.
    const std::string unknown = unknown_card_file_name(0x4000, crc32(image.size(), image.data()));
    struct Case {
        const char* what;
        std::string status;
        bool crc_only;
        Verdict verdict;
        Voucher voucher;
        std::string file_name;
        std::string title;
    } cases[] = {
        {"good entry", "", false, Verdict::DatGood, Voucher::Dat, "Game.pce", "Game"},
        {"bad dump", " status=\"baddump\"", false, Verdict::DatBadDump, Voucher::None, "Game.pce",
         "Game"},
        {"CRC-32 only", "", true, Verdict::DatBadDump, Voucher::None, unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary store lives to the end of this statement, long enough for identify to read
        // it through the pointer.
        const catalog::CardFacts f = facts(image, dat_naming(image, c.status, c.crc_only));
        EXPECT_EQ(f.verdict, c.verdict);
        EXPECT_EQ(f.vouched_by, c.voucher);
        // The DAT is reported in all three cases, also where it does not vouch. A bad dump still
        // lends its name and title, but a match by CRC-32 alone leaves the file name for unknown
        // cards and an empty title.
        EXPECT_EQ(f.dat_name, "Test DAT");
        EXPECT_EQ(f.dat_version, "7");
        EXPECT_EQ(f.file_name, c.file_name);
        EXPECT_EQ(f.title, c.title);
        // The row is -1 when the card was not found in the list.
        EXPECT_EQ(f.row, -1);
        EXPECT_EQ(f.size, 0x4000);
    }
}

TEST(CardFacts, TheListNamesTheCardOrItsWholeImage) {
    const DatStore none;
    // Nothing knows it.
    auto image = image_of(0x4000, 2);
    catalog::CardFacts f = facts(image, none);
    EXPECT_EQ(f.verdict, Verdict::Unknown);
    EXPECT_EQ(f.vouched_by, Voucher::None);
    EXPECT_STREQ(catalog::verdict_name(f.verdict), "unknown");
    // The expected name is built from the CRC-32 in the answer itself, so this checks that the two
    // agree.
    EXPECT_EQ(f.file_name, unknown_card_file_name(0x4000, f.crc32));
    EXPECT_TRUE(f.title.empty());
    EXPECT_FALSE(f.region_known);

    // The first 512 bytes name a card; the whole image is not the list's.
    const KnownRow& known = kKnownRows[0];
    // Changing the head also changes the CRC-32 of the whole image, which is why the file name
    // below is built from the new answer.
    force_crc(image.data(), 512, known.head_crc);
    f = facts(image, none);
    EXPECT_EQ(f.verdict, Verdict::Named);
    EXPECT_EQ(f.vouched_by, Voucher::None);
    EXPECT_EQ(f.row, known.row);
    EXPECT_EQ(f.title, known.title);
    EXPECT_EQ(f.card_size, known.size);
    EXPECT_TRUE(f.region_known);
    // A match on the head gives row, title and region, but the file keeps the unknown-card name
    // with its own size and CRC-32.
    EXPECT_EQ(f.file_name, unknown_card_file_name(0x4000, f.crc32));

    // The list's size and whole-image CRC-32, but not its SHA-1: named after
    // the row (as a dump is), not vouched for.
    const int row = kKnownRows[6].row;
    const CardRecord rec = card_record(row);
    // The image needs exactly the size in the record, since size and CRC-32 must both match before
    // the SHA-1 is what differs.
    auto whole = image_of(static_cast<std::size_t>(rec.size), 3);
    force_crc(whole.data(), whole.size(), rec.image_crc32);
    f = facts(whole, none);
    EXPECT_EQ(f.verdict, Verdict::ListSha1Differs);
    EXPECT_EQ(f.vouched_by, Voucher::None);
    EXPECT_EQ(f.file_name, card_file_name(row));
}

TEST(CardFacts, LearnedCardsOnlyWhenAsked) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quelpa-facts-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char* was = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer is only
    // tested for null.
    const std::string old = was ? was : "";
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.c_str(), 1), 0);

    // A short image reads as an erased card past its end.
    const auto image = image_of(0x1000, 4);
    // The learned key is a CRC-32 over kIdentifyBytes bytes, so the 0x1000 bytes of the image are
    // followed by 0xFF up to that length. The copy needs an image no longer than that.
    std::vector<std::uint8_t> first(static_cast<std::size_t>(kIdentifyBytes), 0xFF);
    std::copy(image.begin(), image.end(), first.begin());
    const KnownRow& known = kKnownRows[1];
    std::filesystem::create_directories(std::filesystem::path(learned_file_path()).parent_path());
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before identify looks for it.
    std::ofstream(learned_file_path())
        << format_learned({{crc32(first.size(), first.data()), known.row}});

    const DatStore none;
    catalog::IdentifyOptions options;
    options.dats = &none;
    // The control: the learned file is already in place, but without use_learned the answer must
    // stay Unknown.
    const catalog::CardFacts plain = catalog::identify(image.data(), 0x1000, options);
    options.use_learned = true;
    const catalog::CardFacts learned = catalog::identify(image.data(), 0x1000, options);

    // The environment is put back before the checks, for later tests in this process. A variable
    // that was set but empty is restored as empty, not removed.
    if (was)
        setenv("XDG_DATA_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(dir);

    EXPECT_EQ(plain.verdict, Verdict::Unknown);
    EXPECT_EQ(learned.verdict, Verdict::Learned);
    EXPECT_EQ(learned.vouched_by, Voucher::Learned);
    EXPECT_EQ(learned.row, known.row);
    EXPECT_EQ(learned.title, known.title);
}

TEST(CardFacts, AFileHasTheFactsOfItsBytes) {
    // identify_image takes the header off and asks the same question.
    const auto image = image_of(0x4000, 5);
    // A 512-byte header before 0x4000 bytes of image makes a file of 16896 bytes.
    std::vector<std::uint8_t> file(512, 0);
    file.insert(file.end(), image.begin(), image.end());
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quelpa-facts-" + std::to_string(::getpid()) + ".pce");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const ImageIdentity id = identify_image(path.string());
    std::filesystem::remove(path);
    catalog::IdentifyOptions options;
    const catalog::CardFacts direct = catalog::identify(image.data(), 0x4000, options);
    EXPECT_TRUE(id.header);
    // Equal checksums show that the header was left out of the sum, as the direct call never saw
    // it.
    EXPECT_EQ(id.facts.crc32, direct.crc32);
    EXPECT_EQ(id.facts.verdict, direct.verdict);
    EXPECT_EQ(id.facts.file_name, direct.file_name);
}
