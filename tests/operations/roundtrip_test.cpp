// A flash card gives back exactly what was flashed: the image the flash
// wrote comes back from a dump byte for byte, on both chip families, for
// every size the flash takes, with erased (0xFF) tails and runs, for the
// multi-game builder's images, onto a blank card and onto one that held a
// larger image before. Where the chip leaves the image record no room, the
// dump says which other image the card cannot tell it from. Also: the chip's
// capacity, what the flash refuses, what it clears past the image, and a
// card flashed elsewhere (no record).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "catalog/user_dats.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "emu_platform.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "op_fixtures.h"
#include "operations/card_read.h"
#include "operations/dump.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"
#include "operations/image_record.h"
#include "operations/info_report.h"
#include "recorder.h"
#include "romtools/multirom.h"

namespace quelpa {
namespace {

namespace fs = std::filesystem;
using emu::ChipFamily;
using emu::FlashCard;
using emu::FlashCardConfig;
using emu::InstalledEmulator;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1048576;

// Made-up bytes of a PC Engine image; the last `tail` bytes and `run` bytes
// from a third of the way in are erased (0xFF).
Bytes image_of(std::size_t size, std::uint32_t seed, std::size_t tail = 0, std::size_t run = 0) {
    Bytes b = test::made_up_image(size, seed);
    std::fill(b.end() - static_cast<long>(tail), b.end(), 0xFF);
    const std::size_t at = size / 3;
    std::fill_n(b.begin() + static_cast<long>(at), std::min(run, size - at), 0xFF);
    return b;
}

// The multi-game builder's image of games of these sizes (the built-in
// menu, PC Engine form), made in memory.
Bytes multigame_image(const std::vector<Bytes>& games) {
    std::map<std::string, Bytes> files;
    for (std::size_t k = 0; k < games.size(); ++k)
        files["games/GAME" + std::to_string(k + 1) + ".pce"] = games[k];
    MultiRomFiles access;
    access.list = [&](const std::string&) {
        std::vector<std::string> names;
        for (const auto& f : files)
            names.push_back(f.first.substr(6));
        return names;
    };
    access.read = [&](const std::string& path, std::uint8_t* buffer,
                      std::int32_t max) -> std::int64_t {
        const auto it = files.find(path);
        if (it == files.end())
            return 0;
        const auto n = static_cast<std::int64_t>(it->second.size());
        if (n <= max)
            std::memcpy(buffer, it->second.data(), it->second.size());
        return n;
    };
    MultiRomBuilder builder(access);
    EXPECT_TRUE(builder.build("games", "cwd", true));
    EXPECT_EQ(builder.entries().size(), games.size());
    return Bytes(builder.image(), builder.image() + builder.length());
}

class Roundtrip : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("quelpa-roundtrip-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        emu_.reset();
        fs::remove_all(dir_);
    }

    // A reader/writer holding a flash card of `family` with `initial` at its
    // start (a card flashed elsewhere: no record), of the family's capacity
    // unless `capacity` says another.
    FlashCard& insert(ChipFamily family, const Bytes& initial = {}, std::uint32_t capacity = 0,
                      bool cfi = true) {
        emu_.reset();
        FlashCardConfig config;
        config.family = family;
        config.capacity = capacity;
        config.cfi = cfi;
        auto card = std::make_unique<FlashCard>(config, clock_, initial);
        FlashCard& ref = *card;
        emu::DeviceConfig device;
        device.key = {9, 8, 7, 6, 5, 4, 3, 2};
        emu_ = std::make_unique<InstalledEmulator>(std::move(card), clock_, device);
        emu_->platform().set_data_dir((dir_ / "data").string());
        return ref;
    }
    std::string file(const Bytes& bytes, const std::string& name = "image.pce") {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    FlashOutcome flash(const Bytes& image, test::Recorder& r, bool keep_past = false) {
        FlashRequest request{file(image), ""};
        request.keep_past = keep_past;
        return flash_cartridge(request, r, clock_);
    }
    FlashOutcome flash(const Bytes& image, bool keep_past = false) {
        test::Recorder r;
        return flash(image, r, keep_past);
    }
    // Dumps the card; the bytes saved in `saved`.
    DumpResult dump(Bytes& saved, test::Recorder& r) {
        const std::string out = (dir_ / "back.pce").string();
        fs::remove(out);
        const DumpResult result = dump_card(out, r);
        std::ifstream in(out, std::ios::binary | std::ios::ate);
        saved.assign(in ? static_cast<std::size_t>(in.tellg()) : 0, 0);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
        return result;
    }
    DumpResult dump(Bytes& saved) {
        test::Recorder r;
        return dump(saved, r);
    }
    emu::Device& device() { return emu_->device(); }
    // Imports a DAT of the user's naming `image` a verified good dump.
    void vouch_for(const Bytes& image) {
        const Digests d = digests(image.data(), image.size());
        auto hex = [](const std::uint8_t* p, std::size_t n) {
            std::string s;
            char two[3];
            for (std::size_t i = 0; i < n; ++i) {
                std::snprintf(two, sizeof two, "%02x", p[i]);
                s += two;
            }
            return s;
        };
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", d.crc32);
        std::ofstream((dir_ / "mine.dat").string())
            << "<?xml version=\"1.0\"?>\n<datafile><header><name>Mine</name></header>\n"
               "<game name=\"Big (World)\"><rom name=\"Big (World).pce\" size=\""
            << image.size() << "\" crc=\"" << crc << "\" md5=\"" << hex(d.md5.data(), 16)
            << "\" sha1=\"" << hex(d.sha1.data(), 20) << "\" status=\"verified\"/></game>\n"
            << "</datafile>\n";
        const DatImportResult imported = import_dat((dir_ / "mine.dat").string());
        ASSERT_TRUE(imported.ok) << imported.error;
    }

    ManualClock clock_;
    fs::path dir_;
    std::unique_ptr<InstalledEmulator> emu_;
};

// Clears byte `offset` of the chip (programming only clears bits), as a
// later change to the card would, and restarts the card.
void clear_byte(FlashCard& card, std::uint32_t offset) {
    for (const std::uint8_t v : kRegisterUnlock)
        card.bus_write(kRegisterUnlockAddress, v);
    card.bus_write(kRegisterWindow, static_cast<std::uint8_t>(offset / kWindowUnit));
    const std::uint8_t zero = 0x00;
    card.program(ChipFamily::V3, offset % kWindowUnit, &zero, 1);
    card.start();
}

bool said(const test::Recorder& r, const std::string& part) {
    return std::any_of(r.lines.begin(), r.lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// What a dump of a card whose image left the record no room may give: the
// image itself, or its first bytes up to the size a rule took, with the
// other image named.
void expect_image_or_named_other(const Bytes& image, const Bytes& saved, const DumpResult& result,
                                 const test::Recorder& r) {
    if (saved == image)
        return;
    EXPECT_GT(result.other_size, 0);
    EXPECT_TRUE(said(r, "The card cannot tell an image of " + std::to_string(saved.size()) +
                            " bytes from one of " + std::to_string(result.other_size) + " bytes"))
        << ::testing::PrintToString(r.lines);
    // The other image named is the one flashed; or the same bytes as far as
    // both go, and erased bytes past the shorter.
    if (result.other_size == static_cast<std::int32_t>(image.size()))
        return;
    const std::size_t common = std::min(saved.size(), image.size());
    EXPECT_TRUE(
        std::equal(saved.begin(), saved.begin() + static_cast<long>(common), image.begin()));
    const Bytes& longer = saved.size() > image.size() ? saved : image;
    EXPECT_TRUE(std::all_of(longer.begin() + static_cast<long>(common), longer.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
}

// Every size the flash takes, with erased tails and runs, the 384 KiB
// layout and the builder's multi-game images, on both families, onto a
// blank card and onto one that held a larger image (flashed here, so its
// record tells what lay past it, or flashed elsewhere).
TEST_F(Roundtrip, FlashThenDumpGivesBackTheImageByteForByte) {
    enum class Before { Blank, OurLarger, ElsewhereLarger };
    struct Row {
        std::string name;
        ChipFamily family;
        Bytes image;
        Before before;
        bool exact; // the record has room: the dump gives the image back
    };
    std::vector<Row> rows;
    const std::size_t v3_sizes[] = {8 * KiB,     16 * KiB,  32 * KiB,    64 * KiB,
                                    200 * KiB,   256 * KiB, 384 * KiB,   512 * KiB,
                                    768 * KiB,   MiB,       3 * MiB / 2, 2 * MiB,
                                    5 * MiB / 2, 3 * MiB,   4 * MiB,     8 * MiB - 64 * KiB};
    const std::size_t v1_sizes[] = {8 * KiB,   16 * KiB,  32 * KiB,  64 * KiB, 200 * KiB,
                                    256 * KiB, 512 * KiB, 768 * KiB, 960 * KiB};
    // Sizes also flashed with an erased quarter at their end and an erased
    // run inside.
    const std::size_t with_ff[] = {64 * KiB, 384 * KiB, 512 * KiB, MiB, 5 * MiB / 2};
    std::uint32_t seed = 100;
    auto add_sizes = [&](ChipFamily family, const char* chip, const auto& sizes) {
        for (const std::size_t size : sizes) {
            const std::string n = std::string(chip) + " " + std::to_string(size / KiB) + " KiB";
            rows.push_back({n, family, image_of(size, ++seed), Before::Blank, true});
            if (std::find(std::begin(with_ff), std::end(with_ff), size) == std::end(with_ff))
                continue;
            rows.push_back(
                {n + ", 0xFF tail", family, image_of(size, ++seed, size / 4), Before::Blank, true});
            rows.push_back({n + ", 0xFF run", family, image_of(size, ++seed, 0, 64 * KiB),
                            Before::Blank, true});
        }
    };
    add_sizes(ChipFamily::V3, "V3", v3_sizes);
    add_sizes(ChipFamily::V1, "V1", v1_sizes);
    // A 384 KiB image fills a V1 chip in its 1 MiB layout: no record; the
    // layout names the 1 MiB image it cannot be told from.
    rows.push_back(
        {"V1 384 KiB", ChipFamily::V1, image_of(384 * KiB, ++seed), Before::Blank, false});
    // A 384 KiB image whose last 128 KiB are erased: its layout is a 512 KiB
    // image's; the record tells them apart where it has room.
    rows.push_back({"V3 384 KiB, last 128 KiB erased", ChipFamily::V3,
                    image_of(384 * KiB, ++seed, 128 * KiB), Before::Blank, true});
    rows.push_back({"V1 384 KiB, last 128 KiB erased", ChipFamily::V1,
                    image_of(384 * KiB, ++seed, 128 * KiB), Before::Blank, false});
    // The whole chip, and the last sector taken: no room for the record.
    rows.push_back({"V3 8 MiB", ChipFamily::V3, image_of(8 * MiB, ++seed), Before::Blank, true});
    rows.push_back({"V3 8 MiB - 8 KiB", ChipFamily::V3, image_of(8 * MiB - 8 * KiB, ++seed),
                    Before::Blank, false});
    rows.push_back({"V1 1 MiB", ChipFamily::V1, image_of(MiB, ++seed), Before::Blank, true});
    rows.push_back({"V1 1 MiB, 0xFF tail", ChipFamily::V1, image_of(MiB, ++seed, 384 * KiB),
                    Before::Blank, false});
    rows.push_back({"V1 1 MiB - 8 KiB", ChipFamily::V1, image_of(MiB - 8 * KiB, ++seed),
                    Before::Blank, false});
    // The multi-game builder's images: three games (the second ending
    // erased), two games, and one 256 KiB game (384 KiB in all).
    const Bytes three =
        multigame_image({image_of(256 * KiB, 1), image_of(MiB, 2, 384 * KiB), image_of(MiB, 3)});
    const Bytes two = multigame_image({image_of(256 * KiB, 4), image_of(128 * KiB, 5)});
    const Bytes one = multigame_image({image_of(256 * KiB, 6)});
    ASSERT_EQ(three.size(), 2490368u);
    ASSERT_EQ(one.size(), 384 * KiB);
    rows.push_back({"V3 three games", ChipFamily::V3, three, Before::Blank, true});
    rows.push_back({"V3 two games", ChipFamily::V3, two, Before::Blank, true});
    rows.push_back({"V3 one game", ChipFamily::V3, one, Before::Blank, true});
    rows.push_back({"V1 two games", ChipFamily::V1, two, Before::Blank, true});
    // Onto a card that held a larger image.
    for (const Before before : {Before::OurLarger, Before::ElsewhereLarger}) {
        const std::string how = before == Before::OurLarger
                                    ? ", over a larger one flashed here"
                                    : ", over a larger one flashed elsewhere";
        rows.push_back({"V3 8 KiB" + how, ChipFamily::V3, image_of(8 * KiB, ++seed), before, true});
        rows.push_back(
            {"V3 384 KiB" + how, ChipFamily::V3, image_of(384 * KiB, ++seed), before, true});
        rows.push_back({"V3 1 MiB, 0xFF tail" + how, ChipFamily::V3,
                        image_of(MiB, ++seed, 384 * KiB), before, true});
        rows.push_back({"V3 three games" + how, ChipFamily::V3, three, before, true});
        rows.push_back(
            {"V1 256 KiB" + how, ChipFamily::V1, image_of(256 * KiB, ++seed), before, true});
        rows.push_back({"V1 512 KiB, 0xFF tail" + how, ChipFamily::V1,
                        image_of(512 * KiB, ++seed, 128 * KiB), before, true});
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t larger = row.family == ChipFamily::V3 ? 3 * MiB : MiB;
        const Bytes old = image_of(larger, 7);
        FlashCard& card = insert(row.family, row.before == Before::ElsewhereLarger ? old : Bytes{});
        if (row.before == Before::OurLarger) {
            ASSERT_TRUE(flash(old).ok);
        }
        test::Recorder flashing;
        const FlashOutcome out = flash(row.image, flashing);
        ASSERT_TRUE(out.ok) << ::testing::PrintToString(flashing.lines);
        EXPECT_EQ(out.record_written, row.exact && row.image.size() < card.capacity());
        // Nothing of the old image is left past the new one (the record aside).
        const std::size_t range = card_range(static_cast<std::uint32_t>(row.image.size()));
        const std::size_t end = (range + 0xFFFF) / 0x10000 * 0x10000;
        if (end + 0x10000 <= card.capacity()) {
            EXPECT_TRUE(std::all_of(card.array().begin() + static_cast<long>(end),
                                    card.array().end() - 0x10000,
                                    [](std::uint8_t b) { return b == 0xFF; }));
        }
        Bytes saved;
        test::Recorder r;
        const DumpResult result = dump(saved, r);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(r.lines);
        if (row.exact) {
            EXPECT_EQ(saved, row.image)
                << saved.size() << " bytes saved, rule " << size_rule_name(result.size_rule);
            EXPECT_EQ(result.other_size, 0);
        } else {
            expect_image_or_named_other(row.image, saved, result, r);
        }
    }
}

// Seeded random images, sizes, erased runs and tails, chips and what the
// card held before: whenever the image leaves the record room, the dump
// gives it back byte for byte; otherwise it gives its first bytes and names
// the other image it cannot tell them from.
TEST_F(Roundtrip, RandomImagesComeBackWhole) {
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        const ChipFamily family = below(2) ? ChipFamily::V3 : ChipFamily::V1;
        const std::size_t capacity = family == ChipFamily::V3 ? 8 * MiB : MiB;
        // Sizes spread over every power of two from 8 KiB, in whole KiB (a
        // length 512 past a multiple of 4 KiB would be a header).
        const std::size_t top = 8 * KiB << below(family == ChipFamily::V3 ? 10 : 7);
        std::size_t size = std::min(capacity, top + below(top / KiB) * KiB);
        Bytes image = image_of(size, seed);
        for (std::size_t runs = size > 16 * KiB ? below(4) : 0; runs > 0; --runs) {
            const std::size_t at = 0x2000 + below(size - 0x2000);
            std::fill_n(image.begin() + static_cast<long>(at),
                        std::min(size - at, below(256 * KiB)), 0xFF);
        }
        if (below(2))
            std::fill(image.end() - static_cast<long>(below(size / 2)), image.end(), 0xFF);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " +
                     (family == ChipFamily::V3 ? "V3, " : "V1, ") + std::to_string(size) +
                     " bytes");
        const int before = static_cast<int>(below(3));
        insert(family, before == 2 ? image_of(below(capacity / KiB) * KiB, seed + 1000) : Bytes{});
        if (before == 1) {
            ASSERT_TRUE(flash(image_of(capacity / (1 + below(4)), seed + 2000)).ok);
        }
        ASSERT_TRUE(flash(image).ok);
        Bytes saved;
        test::Recorder r;
        const DumpResult result = dump(saved, r);
        ASSERT_TRUE(result.ok) << ::testing::PrintToString(r.lines);
        if (record_fits(card_range(static_cast<std::uint32_t>(size)),
                        static_cast<std::uint32_t>(capacity)))
            EXPECT_EQ(saved, image) << saved.size() << " bytes saved";
        else
            expect_image_or_named_other(image, saved, result, r);
    }
}

// The multi-game builder's three games (256 KiB; 1 MiB whose last 384 KiB
// are erased; 1 MiB) flash and verify; Info lists three games, and the dump
// gives back the whole 2,490,368 bytes, not the first 768 KiB: by the record,
// and on a card flashed elsewhere by the game table.
TEST_F(Roundtrip, AMultiGameImageComesBackWithEveryGame) {
    const Bytes image =
        multigame_image({image_of(256 * KiB, 1), image_of(MiB, 2, 384 * KiB), image_of(MiB, 3)});
    ASSERT_EQ(image.size(), 2490368u);
    for (const bool flashed_here : {true, false}) {
        SCOPED_TRACE(flashed_here ? "flashed here" : "flashed elsewhere");
        insert(ChipFamily::V3, flashed_here ? Bytes{} : image);
        if (flashed_here) {
            const FlashOutcome out = flash(image);
            ASSERT_TRUE(out.ok);
            EXPECT_TRUE(out.verified);
        }
        test::Recorder info;
        const InfoReport report = info_report(info);
        EXPECT_EQ(report.games.size(), 3u);
        Bytes saved;
        test::Recorder r;
        const DumpResult result = dump(saved, r);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(saved.size(), image.size());
        EXPECT_TRUE(saved == image);
        EXPECT_STREQ(size_rule_name(result.size_rule),
                     flashed_here ? "flash-record" : "flash-game-table");
    }
}

// A V3 card flashed elsewhere (no record) is read past its first MiB
// whatever the end of that MiB holds: a 2 MiB image whose 0xC0000..0xFFFFF
// is erased, a 3 MiB one whose second MiB is erased, a 2.5 MiB one whose
// last 512 KiB are erased.
TEST_F(Roundtrip, AV3CardIsReadPastAFirstMibThatEndsErased) {
    Bytes two = image_of(2 * MiB, 11);
    std::fill_n(two.begin() + 0xC0000, 0x40000, 0xFF);
    Bytes three = image_of(3 * MiB, 12);
    std::fill_n(three.begin() + static_cast<long>(MiB), MiB, 0xFF);
    const Bytes banked = image_of(5 * MiB / 2, 13, 512 * KiB);
    const struct {
        const char* name;
        const Bytes& image;
        std::size_t saved; // by the erased-tail rule
    } rows[] = {
        {"2 MiB, 0xC0000..0xFFFFF erased", two, 2 * MiB},
        {"3 MiB, second MiB erased", three, 3 * MiB},
        {"2.5 MiB, last 512 KiB erased", banked, 2 * MiB},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        insert(ChipFamily::V3, row.image);
        Bytes saved;
        test::Recorder r;
        const DumpResult result = dump(saved, r);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(saved.size(), row.saved);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), row.image.begin()));
        // Flashed here, the same image comes back whole by its record.
        insert(ChipFamily::V3);
        ASSERT_TRUE(flash(row.image).ok);
        dump(saved);
        EXPECT_TRUE(saved == row.image);
    }
}

// A V1 card holds 1 MiB: the flash refuses a larger image before anything
// is erased, naming what the card holds, and the dump reads what the flash
// may write.
TEST_F(Roundtrip, AV1CardHoldsOneMibForTheFlashAsForTheDump) {
    for (const std::size_t size : {3 * MiB / 2, 4 * MiB}) {
        SCOPED_TRACE(size);
        const Bytes before = image_of(64 * KiB, 21);
        insert(ChipFamily::V1, before);
        test::Recorder r;
        const FlashOutcome out = flash(image_of(size, 22), r);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.too_big);
        EXPECT_TRUE(r.saw("The image does not fit on the card: its chip holds 1048576 bytes, the "
                          "image has " +
                          std::to_string(size) + " bytes. Nothing was erased or written."))
            << ::testing::PrintToString(r.lines);
        for (const std::string& line : device().trace())
            EXPECT_TRUE(line.rfind("WRITE_V", 0) != 0 && line != "BUS_WRITE 0x000555 0x10") << line;
        Bytes saved;
        dump(saved);
        EXPECT_EQ(saved, before);
    }
    // The 2.5 MiB rule stays: its first 1 MiB, said, and no success.
    insert(ChipFamily::V1);
    const FlashOutcome cut = flash(image_of(5 * MiB / 2, 23));
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.partial());
    EXPECT_EQ(cut.written_bytes, static_cast<int>(MiB));
}

// A 384 KiB image whose last 128 KiB are erased leaves the same bytes as a
// 512 KiB image: with the record the dump gives back 384 KiB; without (a V1
// chip it fills) it takes 512 KiB and says that it could be 384 KiB, and by
// which rule.
TEST_F(Roundtrip, The384And512KiBLayoutsAreToldApartOrNamed) {
    const Bytes image = image_of(384 * KiB, 31, 128 * KiB);
    insert(ChipFamily::V3);
    ASSERT_TRUE(flash(image).ok);
    Bytes saved;
    EXPECT_STREQ(size_rule_name(dump(saved).size_rule), "flash-record");
    EXPECT_TRUE(saved == image);

    insert(ChipFamily::V1);
    ASSERT_TRUE(flash(image).ok);
    test::Recorder r;
    const DumpResult result = dump(saved, r);
    EXPECT_EQ(saved.size(), 512 * KiB);
    EXPECT_EQ(result.other_size, static_cast<int>(384 * KiB));
    EXPECT_TRUE(r.saw("The card cannot tell an image of 524288 bytes from one of 393216 bytes, "
                      "nor from a larger one that ends in erased bytes (0xFF): they leave the "
                      "same bytes on it. The rule flash-erased-tail took 524288 bytes."))
        << ::testing::PrintToString(r.lines);
    EXPECT_NE(dump_report_json(result).find("\"other_size\": 393216"), std::string::npos);
}

// An image of the user's DAT larger than 1 MiB, on a card flashed elsewhere,
// is found at its own size: a 2.5 MiB image whose last 512 KiB are erased.
TEST_F(Roundtrip, ADatEntryLargerThanOneMibIsFoundOnAFlashCard) {
    const Bytes image = image_of(5 * MiB / 2, 41, 512 * KiB);
    insert(ChipFamily::V3, image);
    vouch_for(image);
    Bytes saved;
    test::Recorder r;
    const DumpResult result = dump(saved, r);
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(size_rule_name(result.size_rule), "dat-contents");
    EXPECT_TRUE(saved == image) << saved.size();
    EXPECT_EQ(result.verdict, DumpVerdict::Confirmed);
}

// A chip smaller than the image (a 2 MiB chip, a 2.5 MiB image): refused
// before anything is erased; the card keeps what it held.
TEST_F(Roundtrip, AnImageLargerThanTheChipIsRefusedBeforeTheErase) {
    const Bytes before = image_of(MiB, 51);
    FlashCard& card = insert(ChipFamily::V3, before, 2 * MiB);
    test::Recorder r;
    const FlashOutcome out = flash(image_of(5 * MiB / 2, 52), r);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.too_big);
    EXPECT_EQ(out.capacity, 2 * MiB);
    EXPECT_TRUE(r.saw("The image does not fit on the card: its chip holds 2097152 bytes, the "
                      "image has 2621440 bytes. Nothing was erased or written."));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), card.array().begin()));
    for (const std::string& line : device().trace())
        EXPECT_TRUE(line.rfind("WRITE_V", 0) != 0 && line.find(" 0x30") == std::string::npos &&
                    line.find(" 0x10") == std::string::npos)
            << line;
    // What fits goes on a 2 MiB chip, its record in its own last 8 KiB.
    const Bytes fits = image_of(MiB + 256 * KiB, 53);
    ASSERT_TRUE(flash(fits).ok);
    Bytes saved;
    EXPECT_STREQ(size_rule_name(dump(saved).size_rule), "flash-record");
    EXPECT_TRUE(saved == fits);
}

// The probe reads the chip's size from its CFI answer, for both families
// and any size; a chip that gives none is taken at its family's capacity.
TEST_F(Roundtrip, TheProbeReadsTheCapacityByCfiOrTakesTheFamilys) {
    const struct {
        ChipFamily family;
        std::uint32_t capacity;
        bool cfi;
        std::uint32_t probed;
    } rows[] = {
        {ChipFamily::V3, 8 * MiB, true, 8 * MiB},
        {ChipFamily::V3, 2 * MiB, true, 2 * MiB},
        {ChipFamily::V3, 4 * MiB, false, 8 * MiB},
        {ChipFamily::V1, MiB, true, MiB},
        {ChipFamily::V1, 512 * KiB, true, 512 * KiB},
        {ChipFamily::V1, 512 * KiB, false, MiB},
        // More than the family's windows reach: what they reach.
        {ChipFamily::V1, 2 * MiB, true, MiB},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.capacity) + (row.cfi ? " with CFI" : " without CFI"));
        FlashCard& card = insert(row.family, image_of(64 * KiB, 61), row.capacity, row.cfi);
        ASSERT_TRUE(find_device("PCE"));
        const FlashProbe probe = probe_flash();
        EXPECT_EQ(probe.type, row.family == ChipFamily::V1 ? FLASH_TYPE_V1 : FLASH_TYPE_V3);
        EXPECT_EQ(probe.cfi_bytes, row.cfi ? row.capacity : 0u);
        EXPECT_EQ(probe.capacity, row.probed);
        // Reset after the query: the card reads as data again.
        EXPECT_FALSE(card.query_mode());
        EXPECT_FALSE(card.identify_mode());
    }
}

// What an earlier, larger image left past the new one is erased, and said;
// with keep_past it stays (and the record goes where only a record was).
// An earlier record of ours that still matches the card spares reading the
// chip past that image; a card flashed elsewhere is read to its end.
TEST_F(Roundtrip, WhatAnEarlierImageLeftPastTheNewOneIsClearedUnlessKept) {
    const Bytes old = image_of(4 * MiB, 71);
    const Bytes image = image_of(MiB, 72);
    const Bytes blank;
    // Blank over the new image's range, data from 4 MiB to the chip's end
    // (a card flashed elsewhere whose erase was stopped).
    Bytes erased_start = image_of(8 * MiB, 73);
    std::fill_n(erased_start.begin(), 4 * MiB, 0xFF);
    const struct {
        const char* name;
        const Bytes* card; // as flashed elsewhere; null: `old` flashed here, with its record
        bool keep;
        bool read_past_old; // the flash read the chip past 4 MiB
        int cleared;
    } rows[] = {
        {"ours, cleared", nullptr, false, false, 48},
        {"ours, kept", nullptr, true, false, 0},
        {"flashed elsewhere, cleared", &old, false, true, 48},
        {"blank card: the chip past the image is not read", &blank, false, false, 0},
        {"blank start, data past it", &erased_start, false, true, 63},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlashCard& card = insert(ChipFamily::V3, row.card ? *row.card : Bytes{});
        if (!row.card) {
            ASSERT_TRUE(flash(old).ok);
        }
        const std::size_t from = device().trace().size();
        test::Recorder r;
        const FlashOutcome out = flash(image, r, row.keep);
        ASSERT_TRUE(out.ok);
        // The window at 5 MiB is opened only to read the chip past 4 MiB.
        const std::vector<std::string> trace = device().trace();
        EXPECT_EQ(std::count(trace.begin() + static_cast<long>(from), trace.end(),
                             "BUS_WRITE 0x00FFE0 0x28") > 0,
                  row.read_past_old);
        EXPECT_EQ(out.sectors_cleared, row.cleared);
        EXPECT_EQ(r.saw("Sectors past the image that held what an earlier image left, erased: " +
                        std::to_string(row.cleared)),
                  row.cleared > 0);
        const Bytes past(card.array().begin() + static_cast<long>(MiB),
                         card.array().end() - static_cast<long>(64 * KiB));
        if (row.keep)
            EXPECT_TRUE(std::equal(past.begin(), past.begin() + static_cast<long>(3 * MiB),
                                   old.begin() + static_cast<long>(MiB)));
        else
            EXPECT_EQ(past, Bytes(past.size(), 0xFF));
        EXPECT_TRUE(out.record_written);
        Bytes saved;
        dump(saved);
        EXPECT_TRUE(saved == image);
    }
}

// A record the card's bytes do not match (the card changed after that
// flash) or one damaged is not used, and the dump says so.
TEST_F(Roundtrip, ARecordThatDoesNotMatchTheCardIsIgnoredAndSaid) {
    const Bytes image = image_of(512 * KiB, 81);
    const struct {
        const char* name;
        std::uint32_t offset; // of the byte cleared, from the chip's start
        const char* record;
        const char* line;
    } rows[] = {
        {"image changed", 0x1000, "mismatch",
         "The card's image record names an image of 524288 bytes, but the card's bytes do not "
         "have its CRC32 (the card changed after that flash); it is not used."},
        // The record's version byte.
        {"record damaged", 8 * MiB - 8 * KiB + 0x0C, "damaged",
         "The card's image record is damaged (its own CRC32 does not agree, or it names no size "
         "the chip holds); it is not used."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlashCard& card = insert(ChipFamily::V3);
        ASSERT_TRUE(flash(image).ok);
        ASSERT_NE(card.array()[row.offset], 0x00);
        clear_byte(card, row.offset);
        ASSERT_EQ(card.array()[row.offset], 0x00);
        Bytes saved;
        test::Recorder r;
        const DumpResult result = dump(saved, r);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(r.saw(row.line)) << ::testing::PrintToString(r.lines);
        EXPECT_NE(
            dump_report_json(result).find(std::string("\"flash_record\": \"") + row.record + "\""),
            std::string::npos);
        EXPECT_STRNE(size_rule_name(result.size_rule), "flash-record");
    }
}

// The verify reads the record back too: one that does not read as written
// fails the flash.
TEST_F(Roundtrip, TheVerifyChecksTheRecord) {
    struct Meddler : test::Recorder {
        std::function<void()> after_record;
        void show(const char* source, const std::string& tail) override {
            Recorder::show(source, tail);
            if (lines.back().rfind("The image's size and CRC32 are recorded", 0) == 0)
                after_record();
        }
    };
    FlashCard& card = insert(ChipFamily::V3);
    Meddler r;
    r.after_record = [&] { clear_byte(card, 8 * MiB - 8 * KiB + 0x0C); };
    const FlashOutcome out = flash(image_of(256 * KiB, 91), r);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.verified);
    EXPECT_TRUE(r.saw("Verify failed: the image record at the card's end does not read back as "
                      "it was written."))
        << ::testing::PrintToString(r.lines);
}

} // namespace
} // namespace quelpa
