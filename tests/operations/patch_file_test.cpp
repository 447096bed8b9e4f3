// An image file patched: what the catalog says of the image and of the
// result, the lines that say what was done, and every refusal's words.
// Made-up images with forced CRCs stand for the list's cards; the DATs are
// the test's own.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "op_fixtures.h"
#include "operations/patch_file.h"
#include "romtools/patch.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using test::Image;

// A list row whose first 512 bytes name it.
int named_row() {
    // Takes the first such row, whichever it is; the test reads title and region from the row
    // instead of fixing them. The result is -1 when no row qualifies, so callers must check it
    // before using it.
    for (int r = 0; r < kCardCount; ++r)
        if (card_head_crc_known(r))
            return r;
    return -1;
}

// A DAT that vouches for each image under its name.
DatStore dats_of(const std::vector<std::pair<std::string, Image>>& games) {
    // An empty list still gives a usable store, with one DAT that lists nothing, which is how a
    // test says that no DAT knows an image.
    DatFile dat;
    dat.name = "Test DAT";
    for (const auto& [name, image] : games) {
        const Digests d = digests(image.data(), image.size());
        DatRom rom;
        rom.game = name;
        rom.rom = name + ".pce";
        rom.size = static_cast<std::int32_t>(image.size());
        rom.crc32 = d.crc32;
        rom.sha1 = d.sha1;
        dat.roms.push_back(rom);
    }
    DatStore store;
    // Nothing is loaded from disk here, so the state has to be set by hand.
    store.state = DatStoreState::Ok;
    store.dats.push_back(dat);
    // The index comes last, once the DAT is in the store; a DAT added afterwards would not be in
    // it.
    store.build_index();
    return store;
}

// Renders the report's lines for comparison. A refusal is not among them; it is kept in a field of
// its own.
std::vector<std::string> english_lines(const PatchReport& r) {
    std::vector<std::string> lines;
    for (const Text& line : r.lines)
        lines.push_back(english(line));
    return lines;
}

// Puts 512 zero bytes in front, the size of a copier header, and leaves the image itself
// unchanged.
Image with_header(const Image& image) {
    Image file(512, 0);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::string crc_of(const Image& image) {
    return crc_hex(patchCrc32(image.data(), image.size()));
}

TEST(PatchFile, TheCatalogNamesTheImageAndTheResult) {
    const int row = named_row();
    // Without a named row there is nothing to compare with, and -1 must not reach card_record.
    ASSERT_GE(row, 0);
    const CardRecord card = card_record(row);
    Image image = test::made_up_image(0x20000, 1);
    test::force_head_crc(image, card.head_crc32);
    Image target = image;
    // Both changes lie beyond the first 512 bytes, so the target keeps the forced head CRC and the
    // list can still name it. XOR with 0xFF always alters a byte, which gives exactly the 2
    // changed bytes expected below.
    target[0x1000] ^= 0xFF;
    target[0x1001] ^= 0xFF;
    const Image patch = createBpsPatch(image, target).bytes;
    const std::string region = card.region == CardRegion::Usa     ? "USA"
                               : card.region == CardRegion::Japan ? "Japan"
                                                                  : "Japan, SuperGrafx";

    // The list names the image by its first bytes; no DAT knows either.
    const DatStore none = dats_of({});
    catalog::IdentifyOptions options;
    // The options keep only a pointer, so the store must outlive the calls. Giving the test's own
    // store also keeps the result independent of any DATs on the machine.
    options.dats = &none;
    PatchReport r = patch_bytes(image, patch, "game.pce", "fan.bps", false, options);
    ASSERT_TRUE(r.ok()) << english(r.refusal);
    // The comparison is of the whole list, so it fixes the order too: image, patch, checks,
    // change, result.
    EXPECT_EQ(
        english_lines(r),
        (std::vector<std::string>{
            "Image: this is " + card.title + " (" + region +
                "), but not a known good dump (CRC32 " + crc_of(image) + ").",
            "Patch: fan.bps, BPS for an image of 131072 bytes (CRC32 " + crc_of(image) +
                ") that makes 131072 bytes (CRC32 " + crc_of(target) + ").",
            "Checked: the patch's, the image's and the result's CRC32s are the ones the "
            "patch gives.",
            "Patched: 2 bytes changed; the result is 131072 bytes (CRC32 " + crc_of(target) + ").",
            "The result is not a known good dump."}));
    EXPECT_EQ(r.image(), target);

    // A DAT vouches for both; the list's title names them.
    const DatStore both = dats_of({{"Source Game", image}, {"Patched Game", target}});
    // Only the store is swapped; image and patch stay the same, so the different wording comes
    // from the DAT alone.
    options.dats = &both;
    r = patch_bytes(image, patch, "game.pce", "fan.bps", false, options);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(english(r.lines.front()), "Image: this is " + card.title + " (" + region +
                                            "), a known good dump (CRC32 " + crc_of(image) + ").");
    EXPECT_EQ(english(r.lines.back()),
              "The result is a known good dump: " + card.title + " (" + region + ").");
    EXPECT_EQ(r.result.verdict, catalog::Verdict::DatGood);
}

// Each refusal says why in words of its own; a check let through is said as
// a warning before the result.
TEST(PatchFile, EveryRefusalSaysWhy) {
    const Image image = test::made_up_image(0x4000, 2);
    Image other = image;
    // One flipped bit keeps the size and changes the CRC, so a patch made from this copy fails on
    // the checksum alone.
    other[9] ^= 1;
    const std::string crc = crc_of(image);
    // The IPS patches are written out by hand: PATCH, a 3-byte offset, a 2-byte length, the data,
    // then EOF. Offset 0x800000 with one data byte ends at 8388609, one byte past the largest
    // card. The patch that changes nothing writes the image's first byte over itself.
    const struct {
        const char* what;
        Image file;
        Image patch;
        std::string name;
        std::string refusal;
    } cases[] = {
        {"made for another image", image, createBpsPatch(other, image).bytes, "p.bps",
         "The patch was made for another image: source checksum expected " + crc_of(other) +
             " (16384 bytes), got " + crc + " (16384 bytes); tried also in the other byte form."},
        {"made for another image, with a header", with_header(image),
         createBpsPatch(other, image).bytes, "p.bps",
         "The patch was made for another image: source checksum expected " + crc_of(other) +
             " (16384 bytes), got " + crc +
             " (16384 bytes); tried also with the 512-byte header and in the other byte form."},
        {"a CRC in the name", image,
         Image{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 7, 'E', 'O', 'F'}, "Game [0badf00d].ips",
         "The patch's file name gives CRC32 0badf00d, but the image has " + crc +
             " (and no other form of it has 0badf00d)."},
        {"not a patch", image, Image{'U', 'P', 'S', '1'}, "p.ups",
         "p.ups is neither an IPS nor a BPS patch: it begins with neither PATCH nor BPS1."},
        {"damaged", image, Image{'P', 'A', 'T', 'C', 'H'}, "p.ips",
         "The patch p.ips is damaged: it ends without the EOF that closes its records."},
        {"nothing changed", image,
         Image{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, image[0], 'E', 'O', 'F'}, "p.ips",
         "The patch changes nothing in this image: is the image patched already?"},
        {"past the card", image, Image{'P', 'A', 'T', 'C', 'H', 0x80, 0, 0, 0, 1, 7, 'E', 'O', 'F'},
         "p.ips", "The result is 8388609 bytes, more than the largest card holds (8388608 bytes)."},
    };
    catalog::IdentifyOptions options;
    // No DAT takes part, so the refusals depend only on the image, the patch and the patch's name.
    options.use_dats = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchReport r = patch_bytes(c.file, c.patch, "game.pce", c.name, false, options);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(english(r.refusal), c.refusal);
        // The same input again, now with the override set, to see whether the refusal gives way.
        const PatchReport forced = patch_bytes(c.file, c.patch, "game.pce", c.name, true, options);
        // A refusal that cannot be overridden must stand even when forced. Any other must let the
        // patch through and repeat its full wording in the lines.
        if (!r.overridable()) {
            EXPECT_FALSE(forced.ok());
            continue;
        }
        ASSERT_TRUE(forced.ok());
        const std::vector<std::string> lines = english_lines(forced);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Let through as asked: " + c.refusal),
                  lines.end());
    }
}

// The files: read whole, or why not; nothing is patched then.
TEST(PatchFile, FilesThatCannotBeUsedAreNamed) {
    // The random number keeps runs that share the temporary directory out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("patch-files-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const auto put = [&](const std::string& name, const Image& bytes) {
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are on file before the path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    const std::string image = put("game.pce", test::made_up_image(0x4000, 3));
    const std::string patch =
        put("p.ips", Image{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 9, 'E', 'O', 'F'});
    const std::string empty = put("empty.ips", {});
    const std::string large = put("large.pce", {});
    // Growing an empty file gives the size without writing the data. It is one byte over the
    // limit: 8388608 for the card, 512 for the header, and 1.
    fs::resize_file(large, kPatchMaxImageFile + 1);
    // This path is never created; its refusal carries the system's own error text.
    const std::string missing = (dir / "missing.pce").string();
    const struct {
        std::string image, patch, refusal;
    } cases[] = {
        {missing, patch, "Cannot read " + missing + " (No such file or directory)."},
        {image, empty, empty + " is empty."},
        {large, patch,
         large + " is 8389121 bytes, more than the largest card and a header (8389120 bytes)."},
        {dir.string(), patch, "Cannot read " + dir.string() + " (is a directory)."},
    };
    catalog::IdentifyOptions options;
    options.use_dats = false;
    for (const auto& c : cases) {
        PatchFiles files;
        files.image = c.image;
        files.patch = c.patch;
        const PatchReport r = patch_files(files, options);
        // This tells files that could not be used from a patch that was read and then refused.
        EXPECT_FALSE(r.read);
        EXPECT_EQ(english(r.refusal), c.refusal);
        EXPECT_TRUE(r.lines.empty());
    }
    // The files left over from the table are good ones, so the same call must now succeed, also
    // with a separate name given for showing the image.
    PatchFiles files;
    files.image = image;
    files.patch = patch;
    files.image_shown = "shown.pce";
    const PatchReport r = patch_files(files, options);
    EXPECT_TRUE(r.ok()) << english(r.refusal);
    // The checks above are EXPECTs, which do not leave the test, so the directory is removed even
    // after one of them fails.
    fs::remove_all(dir);
}

} // namespace
} // namespace quelpa
