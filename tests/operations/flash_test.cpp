// Writing an image onto a flash card end to end against the in-process
// emulated reader/writer: the size rules, the form lines, the pieces and
// their windows, the time limit per piece, Stop, commands that never reach
// the device, and the read-back check.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "device/discovery.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/buffers.h"
#include "operations/erase.h"
#include "operations/erase_times.h"
#include "operations/flash.h"
#include "operations/flash_chip.h"
#include "recorder.h"
#include "romtools/transforms.h"

namespace quelpa {
namespace {

using emu::ChipFamily;
using emu::FlashCard;
using emu::FlashCardConfig;
using emu::InstalledEmulator;
using test::Recorder;
using Bytes = std::vector<std::uint8_t>;

constexpr int MiB = 1048576;

// Most calls leave the seed alone; tests that need two different contents pass different seeds,
// which shift every byte by 101 per step.
Bytes pattern(std::size_t n, unsigned seed = 1) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 31 + (i >> 9) * 7 + seed * 101) & 0xFF);
    return v;
}

// Calls with the same name overwrite the same file, so a test that needs two images at once must
// name them apart. The stream is a temporary and closes at the end of its statement, so the file
// is complete when the path is returned.
std::string write_image(const Bytes& bytes, const std::string& name = "image.pce") {
    // Tests run as parallel processes: each keeps its files apart.
    const std::string path =
        ::testing::TempDir() + "quelpa-flash-test-" + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// rfind with position 0 can match at the start of the line alone, so a prefix that turns up later
// in a line does not count.
int count_prefix(const std::vector<std::string>& trace, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        trace.begin(), trace.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A flash card in an emulated reader/writer with a key of its own.
struct Rig {
    // Declared before `emu`, and so destroyed after it: the card and the emulator both work with
    // this clock for as long as they live.
    ManualClock clock;
    // Not owned. It points at the card inside `emu` and gives the tests a way to the chip's state
    // that sends no command.
    FlashCard* card = nullptr;
    std::unique_ptr<InstalledEmulator> emu;

    // Both configs are taken by value: the key and the family are set here whatever the caller
    // passed, without touching the caller's copy. An empty `initial` gives a blank chip.
    explicit Rig(ChipFamily family, const Bytes& initial = {}, emu::DeviceConfig config = {},
                 FlashCardConfig card_config = {}) {
        config.key = {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0};
        card_config.family = family;
        auto c = std::make_unique<FlashCard>(card_config, clock, initial);
        // Has to be taken before the next line moves the card into the emulator, after which `c`
        // is null.
        card = c.get();
        emu = std::make_unique<InstalledEmulator>(std::move(c), clock, config);
    }
    FlashOutcome flash(const std::string& path, Recorder& r) {
        return flash_cartridge(FlashRequest{path, ""}, r, clock);
    }
    // Returns a copy, so a trace kept by a test does not grow with later commands, and two calls
    // may give different results.
    std::vector<std::string> trace() { return emu->device().trace(); }
    // Reads the chip's array directly, past the bus: no window moves and no line is added to the
    // trace. The range must lie inside the array, as nothing checks it.
    Bytes flash_bytes(std::size_t from, std::size_t n) const {
        return Bytes(card->array().begin() + static_cast<long>(from),
                     card->array().begin() + static_cast<long>(from + n));
    }
};

TEST(FlashImage, SizeRules) {
    const Bytes source = pattern(9 * MiB);
    auto take = [&](std::size_t n) {
        return Bytes(source.begin(), source.begin() + static_cast<long>(n));
    };
    // 384 KiB are three blocks of 128 KiB. Laid out as 1 MiB they become eight: blocks 0 and 1,
    // the same two again, then block 2 four times.
    Bytes split(MiB);
    for (int b = 0, from[] = {0, 1, 0, 1, 2, 2, 2, 2}; b < 8; ++b)
        std::copy_n(source.begin() + from[b] * 131072, 131072, split.begin() + b * 131072);
    // `file` is what is put on disk and `written` what the chip must hold from offset 0
    // afterwards; the two differ wherever a header is dropped or the image is cut or laid out
    // anew.
    struct Row {
        const char* name;
        ChipFamily family;
        Bytes file;
        Bytes written;
        const char* size_line;
        // One step of 0x08 in the window register moves the base by 0x08 * 0x20000, which is 1
        // MiB. An image of 2.5 MiB therefore goes through 0x00, 0x08 and 0x10.
        std::vector<std::string> windows; // 0xFFE0 writes while writing
        bool chip_erase;
    };
    const std::vector<Row> rows = {
        {"384 KiB laid out as 1 MiB",
         ChipFamily::V3,
         take(393216),
         split,
         "SIZE: 1024KB",
         {"0x00"},
         false},
        {"2.5 MiB on V1 is its first 1 MiB",
         ChipFamily::V1,
         take(2621440),
         take(MiB),
         "SIZE: 1024KB",
         {"0x00"},
         false},
        {"2.5 MiB on V3 through three windows",
         ChipFamily::V3,
         take(2621440),
         take(2621440),
         "SIZE: 2560KB",
         {"0x00", "0x08", "0x10"},
         false},
        {"1 MiB + 512 loses its header",
         ChipFamily::V1,
         take(MiB + 512),
         Bytes(source.begin() + 512, source.begin() + 512 + MiB),
         "SIZE: 1024KB",
         {"0x00"},
         false},
        {"8 MiB + 512 loses its header, chip erased",
         ChipFamily::V3,
         take(8 * MiB + 512),
         Bytes(source.begin() + 512, source.begin() + 512 + 8 * MiB),
         "SIZE: 8192KB",
         {"0x00", "0x08", "0x10", "0x18", "0x20", "0x28", "0x30", "0x38"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every sector of an 8 MiB chip to erase takes the chip erase.
        Rig rig(row.family, row.chip_erase ? pattern(8 * MiB, 9) : Bytes{});
        Recorder r;
        // The file name is the same in each row; the file of the row before is simply replaced.
        const FlashOutcome out = rig.flash(write_image(row.file), r);
        EXPECT_EQ(out.size, static_cast<int>(row.written.size()));
        EXPECT_TRUE(r.saw(row.size_line));
        EXPECT_TRUE(out.verified);
        // The header aside, a cut image is never a finished flash: said
        // before writing and in the last line, and a failure.
        const int image_bytes = static_cast<int>(
            row.file.size() % 4096 == 512 ? row.file.size() - 512 : row.file.size());
        // The size without the header, before any cut or new layout: 393216 for the 384 KiB row
        // although `size` is 1048576.
        EXPECT_EQ(out.image_bytes, image_bytes);
        const bool cut = row.family == ChipFamily::V1 && image_bytes == 2621440;
        EXPECT_EQ(out.written_bytes, cut ? MiB : image_bytes);
        EXPECT_EQ(out.partial(), cut);
        // `verified` and `ok` part ways here: the first MiB of the cut image was read back and
        // matched, yet the run does not count as a success.
        EXPECT_EQ(out.ok, !cut) << (r.lines.empty() ? "" : r.lines.back());
        if (cut) {
            const std::string counts = "1048576, 2621440";
            EXPECT_TRUE(r.saw("The card's chip holds less than the image: only the first part "
                              "will be written, and the card cannot run the game. Bytes written, "
                              "bytes in the image: " +
                              counts));
            EXPECT_EQ(r.lines.back(), "Not finished: only part of the image was written, as much "
                                      "as the card's chip holds. Bytes written, bytes in the "
                                      "image: " +
                                          counts);
            EXPECT_FALSE(r.saw("Flash finished. Time: 0s"));
        } else {
            EXPECT_EQ(r.lines.back(), "Flash finished. Time: 0s");
        }
        EXPECT_EQ(rig.flash_bytes(0, row.written.size()), row.written);
        const auto trace = rig.trace();
        // Window writes are collected from this command up to the next card start, so those of the
        // earlier probe and plan stay out. If it were absent the list would be empty and the
        // comparison would fail.
        const auto info = std::find(trace.begin(), trace.end(), "REQUEST_INFO");
        // The fixed prefix "BUS_WRITE 0x00FFE0 " is 19 characters long, so substr(19) leaves just
        // the value, such as 0x08.
        std::vector<std::string> windows;
        // The read-back after the write starts with a card start.
        for (auto it = info; it != trace.end() && *it != "CARD_START"; ++it)
            if (it->rfind("BUS_WRITE 0x00FFE0 ", 0) == 0)
                windows.push_back(it->substr(19));
        // The image record goes through the last window of a V3 chip the
        // image leaves room on.
        const bool record = row.family == ChipFamily::V3 && row.written.size() < 8 * MiB;
        // The record follows the image's own pieces, so its window comes last in the list: 0x38 is
        // the base of the chip's eighth and last MiB.
        std::vector<std::string> expected_windows = row.windows;
        if (record)
            expected_windows.push_back("0x38");
        EXPECT_EQ(windows, expected_windows);
        EXPECT_EQ(out.record_written, record);
        // Left as a card start leaves it, not on the last window written.
        EXPECT_EQ(rig.card->window_offset(), 0u);
        EXPECT_FALSE(rig.card->work_mode());
        EXPECT_FALSE(rig.card->registers_unlocked());
        // Rounded up to pieces of 8 KiB, plus one for the record: a V3 image of 1 MiB takes 128 +
        // 1 pieces and so 129 * 17 = 2193 block writes.
        const int pieces = static_cast<int>((row.written.size() + 8191) / 8192) + (record ? 1 : 0);
        EXPECT_EQ(count_prefix(trace, "WRITE_V"), pieces * 17) << "17 blocks a piece";
        // This is the last command of the V3 chip erase. The V1 one goes to 0x000555, but both V1
        // rows start from a blank chip and need no erase.
        EXPECT_EQ(count_prefix(trace, "BUS_WRITE 0x000AAA 0x10"), row.chip_erase ? 1 : 0);
    }
}

// The header rule before the limit, and nothing erased or written for an
// image that does not fit or holds nothing.
TEST(FlashImage, TooLargeOrEmptyImagesAreRefusedBeforeTheCardIsTouched) {
    // The remainder by 4096 decides about a header. 8 MiB + 1 leaves 1, so the byte counts as
    // image and is one too many. 8 MiB + 4096 + 512 leaves 512: the header goes and 8392704 bytes
    // remain, still too many. A file of 512 bytes is all header and leaves nothing.
    const struct {
        std::size_t size;
        const char* says;
    } rows[] = {
        {8 * MiB + 1, "is 8388609 bytes, more than the 8388608 bytes (8 MiB) a flash card holds."},
        {9 * MiB, "is 9437184 bytes, more than the 8388608 bytes"},
        {8 * MiB + 4096 + 512, "(8392704 without its 512-byte header), more than the 8388608"},
        {512, "open rom file error. (no image in the file)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        // Puts known data on the card, so that an erase or a write would be visible in the array
        // as well as in the trace.
        const Bytes before = pattern(4096, 9);
        Rig rig(ChipFamily::V3, before);
        Recorder r;
        EXPECT_FALSE(rig.flash(write_image(pattern(row.size)), r).ok);
        // The messages are matched in part, because the full line can contain more than the
        // numbers that matter here.
        EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [&](const std::string& l) {
            return l.find(row.says) != std::string::npos;
        })) << (r.lines.empty() ? "" : r.lines.back());
        const auto trace = rig.trace();
        // On a V3 chip the sector erase and the chip erase both send 0x80 to this address, so a
        // count of 0 excludes both.
        EXPECT_EQ(count_prefix(trace, "BUS_WRITE 0x000AAA 0x80"), 0) << "no erase";
        EXPECT_EQ(count_prefix(trace, "WRITE_V"), 0);
        EXPECT_EQ(rig.flash_bytes(0, 4096), before);
    }
}

TEST(FlashImage, RunReportsItsStepsAndEndsWithFullProgress) {
    const Bytes image = pattern(MiB);
    // 8 KiB of other data in the first sector are enough: V1 can only erase the whole chip, so the
    // run must announce the erase and write all 16 sectors.
    Rig rig(ChipFamily::V1, pattern(8192, 3));
    Recorder r;
    const std::string path = write_image(image);
    ASSERT_TRUE(rig.flash(path, r).ok);
    // The whole list is compared, so order and completeness count: erase, summary, form line,
    // writing, read-back, and the closing line last.
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           "Cartridge is not empty,please wait erase...", "Erase finish. Time: 2s",
                           "Sectors changed, sectors of the image, erased, written, kept: 16, 16, "
                           "16, 16, 0",
                           "The whole chip was erased: every sector of the card, not only those "
                           "of the image.",
                           "<span style=\"color:#FF0000;\">Flash Unknow ROM.</span>",
                           "Flashing cartridge,please wait ...", "FILE: " + path, "SIZE: 1024KB",
                           "Verifying the card...", "Verified: the card matches the image.",
                           "Flash finished. Time: 0s"}));
    const auto n = r.progresses.size();
    // The byte progress reaches its total first, and a final 100 of 100 closes the run whatever
    // the image size was.
    EXPECT_EQ(r.progresses[n - 2], std::make_pair(MiB, MiB));
    EXPECT_EQ(r.progresses[n - 1], std::make_pair(100, 100));
    // Writing progress never goes backwards and never passes its total.
    auto first = std::find(r.progresses.begin(), r.progresses.end(), std::make_pair(0, MiB));
    ASSERT_NE(first, r.progresses.end());
    // The end is one short because the last entry is the closing 100 of 100, which is smaller than
    // the byte count before it.
    for (auto it = first + 1; it != r.progresses.end() - 1; ++it)
        EXPECT_TRUE(it->first >= (it - 1)->first && it->first <= MiB);
    // V1: 16 blocks of 502 bytes and one of 160 per piece; the card holds
    // the plain image, so the enciphered window start was deciphered right.
    const auto trace = rig.trace();
    // 16 * 502 + 160 = 8192, so a piece is 17 blocks, and 1 MiB is 128 pieces.
    EXPECT_EQ(count_prefix(trace, "WRITE_V1 "), 128 * 17);
    // One short block for each piece: the lines that end in " 160" must number 128. The size check
    // keeps substr within the string.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& l) {
                                return l.rfind("WRITE_V1 ", 0) == 0 && l.size() > 4 &&
                                       l.substr(l.size() - 4) == " 160";
                            }),
              128);
    EXPECT_EQ(rig.flash_bytes(0, MiB), image);
}

TEST(FlashImage, FormLines) {
    Bytes plain = pattern(8192);
    // The last two bytes of the 8 KiB bank are the reset vector, low byte first: 0xE010. The bank
    // appears at 0xE000, so the vector leads to offset 0x10, where 0x78 is placed.
    plain[0x1FFE] = 0x10, plain[0x1FFF] = 0xE0, plain[0x10] = 0x78;
    // The same image with the bits of every byte reversed: 0x78 becomes 0x1E and the vector's high
    // byte 0xE0 becomes 0x07.
    Bytes tgx = plain;
    for (auto& b : tgx)
        b = reverseBits(b);
    Bytes low = plain;
    low[0x1FFF] = 0x80; // vector below 0xE000: written all the same
    const std::pair<Bytes, std::string> rows[] = {{plain, "Flash PC-Engine ROM."},
                                                  {tgx, "Flash TurboGrafx-16 ROM."},
                                                  {low, "Flash Unknow ROM."}};
    // The form decides about the message and nothing else: the array must equal the file byte for
    // byte, so a reversed image is written reversed.
    for (const auto& [image, text] : rows) {
        Rig rig(ChipFamily::V3);
        Recorder r;
        ASSERT_TRUE(rig.flash(write_image(image), r).ok);
        EXPECT_TRUE(r.saw("<span style=\"color:#FF0000;\">" + text + "</span>")) << text;
        EXPECT_EQ(rig.flash_bytes(0, image.size()), image);
    }
}

TEST(FlashImage, BytesPastTheImageInTheLastPieceAreErasedFlash) {
    Rig rig(ChipFamily::V3);
    // Two runs on one rig: the first leaves 16384 bytes of other data both on the card and in the
    // buffer.
    Recorder first, second;
    ASSERT_TRUE(rig.flash(write_image(pattern(16384, 5)), first).ok);
    const Bytes small = pattern(10000, 6);
    ASSERT_TRUE(rig.flash(write_image(small), second).ok); // the ROM buffer still holds the first
    EXPECT_EQ(rig.flash_bytes(0, small.size()), small);
    // 10000 bytes end 1808 bytes into the second piece of 8192. The remaining 6384 bytes must be
    // 0xFF, not the tail of the first image.
    EXPECT_EQ(rig.flash_bytes(10000, 16384 - 10000), Bytes(6384, 0xFF));
}

TEST(FlashImage, APieceOverItsTimeLimitEndsTheRun) {
    emu::DeviceConfig config;
    // The delay passes on the manual clock, so the test itself does not wait five seconds.
    config.faults.write_delay_ms = 5001;
    Rig rig(ChipFamily::V3, {}, config);
    Recorder r;
    EXPECT_FALSE(rig.flash(write_image(pattern(65536)), r).ok);
    EXPECT_EQ(r.lines.back(), "Flash time out at: 0");
    // A failed run moves the progress to its total as well, so that a display does not hang
    // halfway.
    EXPECT_EQ(r.last_progress(), std::make_pair(65536, 65536));
    // One piece is 17 blocks: the run ends with the first piece, without trying it again or going
    // on to the second.
    EXPECT_EQ(count_prefix(rig.trace(), "WRITE_V3 "), 17);
}

TEST(FlashImage, StopDuringWritingEndsAfterThePieceAndTheNextRunIsNormal) {
    const Bytes image = pattern(MiB);
    Rig rig(ChipFamily::V3);
    Recorder r;
    // Turns true once three pieces of 8192 bytes are reported, so the stop falls at a known place:
    // 24576 bytes.
    r.stop = [&] { return r.last_progress() == std::make_pair(3 * 8192, MiB); };
    EXPECT_FALSE(rig.flash(write_image(image), r).ok);
    // What the card holds now, and what makes it whole.
    ASSERT_GE(r.lines.size(), 3u);
    // The size check above makes end() - 3 valid. No line may follow the two that tell what state
    // the card is in.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 3, r.lines.end()),
              (std::vector<std::string>{
                  "SIZE: 1024KB",
                  "Stopped: the card is only partly written now. Bytes of the image on the card "
                  "(from its start), bytes in the image: 24576, 1048576",
                  "What the card held before is gone from the sectors that were erased. Flash the "
                  "image again to make the card whole."}));
    EXPECT_EQ(r.last_progress(), std::make_pair(MiB, MiB));
    // The piece in progress is finished before the run ends, so the count is a whole multiple of
    // 17: 51 blocks.
    EXPECT_EQ(count_prefix(rig.trace(), "WRITE_V3 "), 3 * 17);

    // The pieces written hold the image, the rest is blank: nothing to erase.
    Recorder again;
    // The first sector holds 24576 bytes of the image and is blank behind them. No bit has to be
    // set, so it is written again without an erase like the 15 blank ones.
    ASSERT_TRUE(rig.flash(write_image(image), again).ok);
    EXPECT_FALSE(again.saw("Cartridge is not empty,please wait erase..."));
    EXPECT_TRUE(again.saw(
        "Sectors changed, sectors of the image, erased, written, kept: 16, 16, 0, 16, 0"));
    EXPECT_EQ(rig.flash_bytes(0, MiB), image);
}

TEST(FlashImage, StopDuringTheEraseEndsTheRunWithoutWriting) {
    Rig rig(ChipFamily::V1, pattern(4096));
    Recorder r;
    // Answers yes whenever it is asked. The erase is announced before that, so the run ends while
    // waiting for the erase.
    r.stop = [] { return true; };
    EXPECT_FALSE(rig.flash(write_image(pattern(65536, 2)), r).ok);
    // The list has no form, FILE or SIZE line: the run does not reach the writing step. 0 bytes of
    // the image are on the card, yet its old contents are given as lost.
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{
                  "Cartridge is not empty,please wait erase...",
                  "Stopped: the card is only partly written now. Bytes of the image on the card "
                  "(from its start), bytes in the image: 0, 65536",
                  "What the card held before is gone from the sectors that were erased. Flash the "
                  "image again to make the card whole."}));
    EXPECT_EQ(r.last_progress(), std::make_pair(65536, 65536));
    EXPECT_EQ(count_prefix(rig.trace(), "WRITE_V1 "), 0);
}

TEST(FlashImage, CommandsThatNeverReachTheDeviceAreAFailure) {
    // Two ways for a command to fail: it cannot be created, or it cannot be written. Both must end
    // the run with the same message. The conditional below picks which of the two fault fields is
    // set.
    for (bool create : {true, false}) {
        emu::DeviceConfig config;
        (create ? config.faults.cmd_create_fails : config.faults.cmd_write_fails) = true;
        Rig rig(ChipFamily::V3, {}, config);
        Recorder r;
        EXPECT_FALSE(rig.flash(write_image(pattern(65536)), r).ok);
        // Exactly one line: the run must notice this before it speaks of an erase or of a missing
        // chip.
        EXPECT_EQ(r.lines, (std::vector<std::string>{
                               "Can not send commands to the device; the card was not changed."}));
    }
    // The device goes away in the middle of writing.
    emu::DeviceConfig config;
    // Enough commands to get through the probe and the plan, but far fewer than the 128 * 17
    // blocks of a 1 MiB image, so the device is lost during writing.
    config.faults.unplug_after_commands = 300;
    Rig rig(ChipFamily::V3, {}, config);
    Recorder r;
    EXPECT_FALSE(rig.flash(write_image(pattern(MiB)), r).ok);
    ASSERT_FALSE(r.lines.empty());
    // Compared as a prefix, because the offset that follows depends on how many commands came
    // before the writing.
    EXPECT_EQ(r.lines.back().rfind("Can not send data to the device; the card is only partly "
                                   "written. Stopped at: ",
                                   0),
              0u)
        << r.lines.back();
    EXPECT_FALSE(r.saw("Flash finished. Time: 0s"));
    EXPECT_EQ(r.last_progress(), std::make_pair(MiB, MiB));
}

TEST(FlashImage, NoChipOrNoFile) {
    {
        ManualClock clock;
        InstalledEmulator emu(std::make_unique<emu::NoCard>(), clock);
        Recorder r;
        EXPECT_FALSE(flash_cartridge({write_image(pattern(8192)), ""}, r, clock).ok);
        // An empty reader gets two lines: first that nothing but erased bytes is read, then that
        // no flash chip was found.
        EXPECT_EQ(r.lines, (std::vector<std::string>{"No card answers: the reader reads only "
                                                     "erased bytes. Is a card inserted?",
                                                     "can not find flash cart."}));
    }
    // A path that does not exist and a file of 0 bytes must be told in the same way.
    for (const std::string& path :
         {std::string("/nonexistent/quelpa.pce"), write_image({}, "empty.pce")}) {
        Rig rig(ChipFamily::V3);
        Recorder r;
        EXPECT_FALSE(rig.flash(path, r).ok);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].rfind("open rom file error.", 0), 0u) << r.lines[0];
        // The file is opened before the reader is used, so a bad path leaves even a connected card
        // untouched.
        EXPECT_TRUE(rig.trace().empty()) << "the reader got commands";
        // Runs the flash a second time, after the checks on lines and trace, to look at the
        // outcome itself.
        EXPECT_FALSE(rig.flash(path, r).commands_sent);
    }
}

// The sectors a run erased and wrote, from the trace: the window register
// gives the base of the card addresses that follow it.
struct Touched {
    // Sectors of 64 KiB, numbered from the start of the chip and not of the window. As a set it
    // holds a sector once, however many commands went to it.
    std::set<int> erased;
    std::set<int> written;
    // A chip erase names no sector, so it is kept apart and `erased` stays empty.
    bool chip = false;
};

Touched touched(const std::vector<std::string>& trace) {
    Touched t;
    // Starts at 0, the window a card start leaves. Each later write to 0xFFE0 changes the base for
    // the lines that follow, so the trace must be read in order and from its beginning.
    unsigned window = 0;
    for (const std::string& l : trace) {
        unsigned a = 0, v = 0;
        // The result is 2 only if both numbers were read, so other commands fall through to the
        // next test.
        if (std::sscanf(l.c_str(), "BUS_WRITE 0x%x 0x%x", &a, &v) == 2) {
            // Has to be tested first: 0x30 is also a valid window value, and a write of it to
            // 0xFFE0 would otherwise be taken for a sector erase. For an erase at 0x010000 in
            // window 0x08 the sum is 0x110000, which is sector 17.
            if (a == 0xFFE0)
                window = v;
            else if (v == 0x30)
                t.erased.insert(static_cast<int>((window * 0x20000 + a) / 0x10000));
            else if (v == 0x10 && (a == 0x555 || a == 0xAAA))
                t.chip = true;
        } else if (std::sscanf(l.c_str(), "WRITE_V%*d 0x%x", &a) == 1) {
            // %*d skips the family number without counting it, so one converted value means
            // success for WRITE_V1 and WRITE_V3 alike.
            t.written.insert(static_cast<int>((window * 0x20000 + a) / 0x10000));
        }
    }
    return t;
}

std::set<int> all_sectors(int n) {
    std::set<int> s;
    for (int i = 0; i < n; ++i)
        s.insert(i);
    return s;
}

TEST(Reflash, ErasesAndWritesOnlyTheSectorsThatChange) {
    constexpr int kSectors = 24; // 1.5 MiB: three erase windows, two write windows
    constexpr int kSector = 65536;
    const Bytes image = pattern(kSectors * kSector, 4);
    // Changes the buffer in place and, without a bounds check, needs the whole sector to be
    // present.
    auto sector = [](Bytes& b, int s, auto change) {
        for (int i = s * kSector; i < (s + 1) * kSector; ++i)
            b[static_cast<std::size_t>(i)] = change(b[static_cast<std::size_t>(i)]);
    };
    // Sectors 3 and 17 hold other data, sector 9 has bits set that the
    // image clears, sector 23 is blank.
    Bytes changed = image;
    sector(changed, 3, [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
    // One flipped bit is enough for an erase: wherever the image has bit 0 set, the card now has
    // it clear.
    sector(changed, 17, [](std::uint8_t b) { return static_cast<std::uint8_t>(b ^ 0x01); });
    sector(changed, 9, [](std::uint8_t b) { return static_cast<std::uint8_t>(b | 0x81); });
    sector(changed, 23, [](std::uint8_t) { return std::uint8_t{0xFF}; });
    // No sector here needs a bit set, so this card must get through without an erase on both
    // families.
    Bytes bits_only = image;
    sector(bits_only, 9, [](std::uint8_t b) { return static_cast<std::uint8_t>(b | 0x81); });
    sector(bits_only, 23, [](std::uint8_t) { return std::uint8_t{0xFF}; });
    const std::set<int> all = all_sectors(kSectors);
    // A V1 chip holds 1 MiB: its rows flash the first 16 sectors.
    auto first_mib = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + MiB); };
    // Cutting to the first 16 sectors removes the changes in sectors 17 and 23, so the V1 rows
    // deal with sectors 3 and 9 alone.
    const Bytes image1 = first_mib(image), changed1 = first_mib(changed),
                bits_only1 = first_mib(bits_only);
    const std::set<int> all1 = all_sectors(16);

    struct Row {
        const char* name;
        ChipFamily family;
        // A pointer and not a copy: the loop compares it with &image to find which of the two
        // files on disk belongs to the row.
        const Bytes* image;
        const Bytes* card; // null: a blank card
        bool full_erase;
        bool chip;
        // Stays empty when the whole chip is erased, as the trace then names no sector; `chip`
        // covers that case.
        std::set<int> erased; // by sector erase
        std::set<int> written;
        // In the order of the summary line: changed, sectors of the image, erased, written, kept.
        // In "4, 24, 2, 4, 20" the two erased sectors are among the four written, and 4 + 20 makes
        // 24.
        const char* line; // the counts of the summary line, none for a full erase
    };
    const Row rows[] = {
        {"blank V3", ChipFamily::V3, &image, nullptr, false, false, {}, all, "24, 24, 0, 24, 0"},
        {"same image V3", ChipFamily::V3, &image, &image, false, false, {}, {}, "0, 24, 0, 0, 24"},
        {"same image V1",
         ChipFamily::V1,
         &image1,
         &image1,
         false,
         false,
         {},
         {},
         "0, 16, 0, 0, 16"},
        {"changed V3",
         ChipFamily::V3,
         &image,
         &changed,
         false,
         false,
         {3, 17},
         {3, 9, 17, 23},
         "4, 24, 2, 4, 20"},
        {"changed V1: one chip erase, all written",
         ChipFamily::V1,
         &image1,
         &changed1,
         false,
         true,
         {},
         all1,
         "16, 16, 16, 16, 0"},
        {"bits only V1: no erase",
         ChipFamily::V1,
         &image1,
         &bits_only1,
         false,
         false,
         {},
         {9},
         "1, 16, 0, 1, 15"},
        {"bits only V3",
         ChipFamily::V3,
         &image,
         &bits_only,
         false,
         false,
         {},
         {9, 23},
         "2, 24, 0, 2, 22"},
        {"full erase V3", ChipFamily::V3, &image, &image, true, false, all, all, nullptr},
        {"full erase V1", ChipFamily::V1, &image1, &image1, true, true, {}, all1, nullptr},
        {"full erase of a blank V3: nothing to erase",
         ChipFamily::V3,
         &image,
         nullptr,
         true,
         false,
         {},
         all,
         nullptr},
    };
    const std::string path = write_image(image);
    const std::string path1 = write_image(image1, "image1.pce");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig(row.family, row.card ? *row.card : Bytes{});
        Recorder r;
        // Built here instead of through Rig::flash, because full_erase has to be set on the
        // request.
        FlashRequest request{row.image == &image ? path : path1, ""};
        request.full_erase = row.full_erase;
        const FlashOutcome out = flash_cartridge(request, r, rig.clock);
        ASSERT_TRUE(out.ok) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_TRUE(out.verified);
        EXPECT_EQ(rig.flash_bytes(0, row.image->size()), *row.image);
        // Taken after the run, so it also covers the read-back. Reads do not count as touched:
        // only erase and write commands are collected.
        const Touched t = touched(rig.trace());
        EXPECT_EQ(t.chip, row.chip);
        EXPECT_EQ(out.chip_erased, row.chip);
        EXPECT_EQ(r.saw("The whole chip was erased: every sector of the card, not only those of "
                        "the image."),
                  row.chip);
        EXPECT_EQ(t.erased, row.erased);
        // The 1.5 MiB image leaves the V3 chip's last sector free: its
        // record goes there (blank on these cards); the V1 chip has no room.
        std::set<int> written = row.written;
        // 8 MiB are 128 sectors, so the last one is 127, far behind the 24 of the image.
        if (row.family == ChipFamily::V3)
            written.insert(127);
        EXPECT_EQ(t.written, written);
        EXPECT_EQ(out.record_written, row.family == ChipFamily::V3);
        const std::string summary =
            "Sectors changed, sectors of the image, erased, written, kept: ";
        // A full erase does not compare sector by sector, so the summary of changed and kept
        // sectors must be absent there.
        if (row.line)
            EXPECT_TRUE(r.saw(summary + row.line));
        else
            EXPECT_FALSE(r.saw_prefix(summary));
        // The record's sector is not included: the outcome counts sectors of the image, while the
        // trace above shows one more on V3.
        EXPECT_EQ(out.sectors_written, static_cast<int>(row.written.size()));
        // A chip erase counts every sector of the image erased.
        EXPECT_EQ(out.sectors_erased, row.chip ? out.sectors : static_cast<int>(row.erased.size()));
        // The announcement appears exactly when something is erased. A full erase of a blank card
        // erases nothing and must not announce it.
        EXPECT_EQ(r.saw("Cartridge is not empty,please wait erase..."),
                  row.chip || !row.erased.empty());
    }
}

// Many sectors to erase on a V3 chip whose kept times make one chip erase
// quicker: a chip that holds nothing past the image gets it, and one whose
// past is cleared anyway; one whose past is kept, as asked, does not.
TEST(Reflash, AChipEraseOnlyWhereItLosesNothingPastTheImage) {
    // A directory of this process alone, so that kept times from elsewhere cannot change the
    // estimates.
    const std::string data =
        ::testing::TempDir() + "quelpa-flash-test-" + std::to_string(::getpid()) + "-kept-times";

    const Bytes image = pattern(5 * MiB, 4);
    const struct {
        const char* name;
        // 8 MiB fill the chip and leave 3 MiB of other data behind the image; 5 MiB end exactly
        // where the image ends.
        std::size_t card_data; // bytes of other data on the card, from 0
        // Without it, what lies past the image is cleared too, so the choice is between one chip
        // erase and the erases of all 128 sectors, not of the image's 80.
        bool keep_past;
        bool chip;
        // Writing 5 MiB at 8.25 us a byte takes 43.3 s. With the 8 s chip erase that gives about
        // 51 s; with 80 or 128 sector erases of about 1 s it gives 123 s or 172 s.
        const char* says;
    } rows[] = {
        {"data past the image, kept: sector by sector", 8 * MiB, true, false,
         "80 sector erases, about 123 s, and not one chip erase, about 51 s, by this chip's "
         "times and datasheet figures: a chip erase would also clear the data past the image."},
        {"data past the image, cleared: one chip erase, said", 8 * MiB, false, true,
         "One chip erase, about 51 s, instead of 128 sector erases, about 172 s, by this chip's "
         "times and datasheet figures. What an earlier image left past this one is cleared "
         "either way."},
        {"nothing past the image: one chip erase, said", 5 * MiB, false, true,
         "One chip erase, about 51 s, instead of 80 sector erases, about 123 s, by this chip's "
         "times and datasheet figures. The card reads empty past the image: nothing there is "
         "lost."},
    };
    const std::string path = write_image(image);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes card = pattern(row.card_data, 9);
        // This chip's chip erase was timed at 8 s; its sectors never were.
        std::filesystem::remove_all(data);
        // The 0 stands for a sector time that was not taken, so the estimate uses the datasheet
        // there and mixes it with the measured 8000 ms. The directory is emptied before every row,
        // or the times of the run before would count as well.
        ASSERT_TRUE(keep_erase_time(data + "/erase-times.json", FLASH_TYPE_V3, EraseTook{0, 8000}));
        Rig rig(ChipFamily::V3, card);
        // Must be set before the flash, which looks for the kept erase times in this directory.
        rig.emu->platform().set_data_dir(data);
        Recorder r;
        FlashRequest request{path, ""};
        request.keep_past = row.keep_past;
        const FlashOutcome out = flash_cartridge(request, r, rig.clock);
        ASSERT_TRUE(out.ok) << (r.lines.empty() ? "" : r.lines.back());
        EXPECT_TRUE(r.saw(row.says)) << ::testing::PrintToString(r.lines);
        EXPECT_EQ(rig.flash_bytes(0, image.size()), image);
        const Touched t = touched(rig.trace());
        EXPECT_EQ(t.chip, row.chip);
        EXPECT_EQ(out.chip_erased, row.chip);
        EXPECT_EQ(r.saw("The whole chip was erased: every sector of the card, not only those of "
                        "the image."),
                  row.chip);
        // True for all three rows, with 80 or 128 sectors; it makes sure the case with many erases
        // is really the one under test.
        EXPECT_GT(out.sectors_erased, 64);
        // What lay past the image: kept whole (and no record over it), or
        // gone but for the record.
        const Bytes past = rig.flash_bytes(image.size(), 3 * MiB - 8192);
        // The compared range starts behind the image and stops 8192 bytes before the end of the
        // chip, leaving out the last piece, where the record goes.
        if (row.keep_past) {
            // With the past kept, each counted erase must be visible in the trace as a sector
            // erase of its own.
            EXPECT_EQ(static_cast<int>(t.erased.size()), out.sectors_erased);
            EXPECT_EQ(past,
                      Bytes(card.begin() + static_cast<long>(image.size()), card.end() - 8192));
            // The record would need the last sector, which holds data that was asked to be kept.
            // Leaving it out is reported, since a later dump has to do without it.
            EXPECT_FALSE(out.record_written);
            EXPECT_TRUE(r.saw("No image record is written: the card's last sector holds data that "
                              "is kept. A dump then sizes the image by what the card holds."));
        } else {
            EXPECT_EQ(past, Bytes(past.size(), 0xFF));
            EXPECT_TRUE(out.record_written);
        }
    }
    // Cleans up after the last row. A failed ASSERT leaves the test before this point, which is
    // why the loop also removes the directory at its start.
    std::filesystem::remove_all(data);
}

// The rule behind the table: equal bytes are kept; if every bit the image needs set is already set
// on the card, a write is enough; otherwise the sector is erased.
TEST(Reflash, SectorActionByTheBytesOfCardAndImage) {
    const struct {
        Bytes card;
        Bytes image;
        SectorAction action;
    } rows[] = {
        {{0x12, 0x34}, {0x12, 0x34}, SectorAction::Keep},
        {{0xFF, 0xFF}, {0x12, 0x34}, SectorAction::Write}, // blank
        {{0x13, 0x34}, {0x12, 0x34}, SectorAction::Write}, // one bit to clear
        {{0x12, 0x34}, {0x12, 0x35}, SectorAction::Erase}, // one bit to set
        {{0xFF, 0x00}, {0x00, 0xFF}, SectorAction::Erase},
    };
    // The length passed is 2, so these few bytes stand for a sector. In the last row the first
    // byte could be programmed, but the second needs bits set, and one such byte decides for the
    // whole sector.
    for (const auto& row : rows)
        EXPECT_EQ(sector_action(row.card.data(), row.image.data(), 2), row.action);
}

// A card that cannot be read is planned as the full erase does it: every
// sector erased and written.
TEST(Reflash, ACardThatCannotBeReadIsErasedWhole) {
    emu::DeviceConfig config;
    config.faults.failing_read_rate = 1.0;
    // The card holds the very image that is planned below. Could it be read, all 16 sectors would
    // be kept, so the erases show that the failed read decided.
    Rig rig(ChipFamily::V3, pattern(MiB, 4), config);
    // plan_reflash is called directly here, so the test has to find the device itself, which a
    // full flash run would do.
    ASSERT_TRUE(find_device("PCE"));
    const Bytes image = pattern(MiB, 4);
    const ReflashPlan plan = plan_reflash(image.data(), MiB);
    EXPECT_FALSE(plan.read);
    EXPECT_EQ(plan.count(SectorAction::Erase), 16);
}

TEST(VerifyFlash, FindsTheFirstDifferenceThroughTheWindows) {
    const Bytes image = pattern(2621440, 4);
    Rig rig(ChipFamily::V3, pattern(MiB, 8));
    Recorder r;
    const FlashOutcome out = rig.flash(write_image(image), r);
    ASSERT_TRUE(out.ok);
    Recorder v;
    // The flash run loaded its image into the shared ROM buffer and it is still there, so the card
    // is compared with what was actually sent.
    VerifyOutcome same = verify_flash(rom_buffer(), out.size, v);
    EXPECT_TRUE(same.read);
    // -1 means no difference; 0 could not serve, as it is a valid offset.
    EXPECT_EQ(same.first_difference, -1);
    EXPECT_EQ(v.last_progress(), std::make_pair(2621440, 2621440));
    Bytes other = image;
    // The two offsets lie in the second and third MiB, so the comparison must change windows
    // correctly to find both.
    other[0x123457] ^= 0x40;
    other[0x234567] ^= 0x01;
    VerifyOutcome differs = verify_flash(other.data(), out.size, v);
    EXPECT_TRUE(differs.read);
    EXPECT_EQ(differs.first_difference, 0x123457);
    // Counting goes on after the first difference, through to the end of the image.
    EXPECT_EQ(differs.differing, 2);
}

// Something else changes the card between the write and the read-back (as a
// second program at the reader once did): the flash fails and says where.
TEST(FlashImage, ACardThatDiffersWhenReadBackIsAFailureNamingOffsetAndCount) {
    const Bytes image = pattern(2 * MiB, 5);
    Rig rig(ChipFamily::V3);
    Recorder r;
    const Bytes zeros(16, 0x00);
    // The stop question is used as a hook between pieces. It returns false throughout, so the run
    // itself is not stopped.
    r.stop = [&] {
        // After the last piece: program zeros over 16 bytes of the second window.
        if (rig.card->array()[2 * MiB - 1] == image[2 * MiB - 1])
            rig.card->program(ChipFamily::V3, 0x100000 + 0x20, zeros.data(), zeros.size());
        return false;
    };
    const FlashOutcome out = rig.flash(write_image(image), r);
    EXPECT_FALSE(out.ok);
    // Programming zeros clears all bits, so a byte differs only if the image has something other
    // than zero there. With seed 5 none of the 16 bytes is zero, so the count is 16, and the
    // first, 0xD9 at 0x100020, is the first difference.
    int differing = 0;
    for (int i = 0; i < 16; ++i)
        differing += image[static_cast<std::size_t>(0x100020 + i)] != 0 ? 1 : 0;
    EXPECT_TRUE(r.saw("Verify failed: the card differs from the image. First differing offset, "
                      "bytes that differ: 1048608 (0x100020), " +
                      std::to_string(differing)));
    EXPECT_FALSE(r.saw("Flash finished. Time: 0s"));
}

TEST(FlashImage, NoVerifyWritesWithoutReadingBackAndSaysSo) {
    Rig rig(ChipFamily::V1);
    Recorder r;
    FlashRequest request{write_image(pattern(8192, 2)), ""};
    request.verify = false;
    const FlashOutcome out = flash_cartridge(request, r, rig.clock);
    // Without a read-back the run can still succeed: `ok` speaks of the writing, and `verified`
    // alone tells that nothing was compared.
    EXPECT_TRUE(out.ok);
    EXPECT_FALSE(out.verified);
    EXPECT_TRUE(r.saw("Not verified: the card was not read back."));
    EXPECT_FALSE(r.saw("Verifying the card..."));
}

// A flash stopped during its erase leaves the chip erasing; the next flash
// waits for it instead of taking its status bytes for a chip id.
// Data whose toggle bit alternates from byte to byte reads the same twice:
// it is card data, and the card can be flashed, erased and read again.
TEST(FlashImage, DataThatAlternatesTheToggleBitIsNotABusyChip) {
    Bytes image = pattern(131072, 5);
    // 0x00 and 0x40 differ in bit 6, the bit that a chip busy with an erase flips from one status
    // read to the next. Here it changes with the address and not with time, so a second read of
    // the same place gives the same value.
    for (int i = 0; i < 512; ++i)
        image[static_cast<std::size_t>(i)] = i % 2 ? 0x40 : 0x00;
    Rig rig(ChipFamily::V3);
    Recorder first;
    ASSERT_TRUE(rig.flash(write_image(image), first).ok);
    EXPECT_EQ(chip_activity(), ChipActivity::Idle);
    Recorder again;
    // The time is taken after the first flash, so the limit below covers the second one alone.
    const std::int64_t before = rig.clock.now_ms();
    // Other contents than before, so this run has sectors to erase and passes through the busy
    // check with the alternating data still on the card.
    ASSERT_TRUE(rig.flash(write_image(pattern(131072, 6)), again).ok) << again.lines.back();
    EXPECT_FALSE(again.saw("The flash chip is still busy (an erase that was stopped goes on); "
                           "waiting for it..."));
    // The figure is on the manual clock: two sectors are erased and written in it, but a wait for
    // a chip wrongly held to be busy would not go unseen.
    EXPECT_LT(rig.clock.now_ms() - before, 10000);
}

TEST(FlashImage, AnEraseLeftRunningIsWaitedForBeforeTheProbe) {
    for (const ChipFamily family : {ChipFamily::V1, ChipFamily::V3}) {
        FlashCardConfig slow;
        // Both times are raised, because V1 uses the chip erase and V3 the sector erase.
        slow.chip_erase_ms = 30000;
        slow.sector_erase_ms = 30000;
        Rig rig(family, pattern(4096, 6), {}, slow);
        Recorder stopped;
        stopped.stop = [] { return true; };
        ASSERT_FALSE(rig.flash(write_image(pattern(MiB, 7)), stopped).ok);
        // Makes sure the stop left the chip erasing; without that the second run would have
        // nothing to wait for.
        ASSERT_TRUE(rig.card->erase_busy());

        Recorder r;
        const Bytes image = pattern(MiB, 8);
        const FlashOutcome out = rig.flash(write_image(image), r);
        ASSERT_TRUE(out.ok) << (r.lines.empty() ? "" : r.lines.back());
        // While it is erasing, the chip answers reads with status bytes. The right family shows
        // that the probe came after the wait.
        EXPECT_EQ(out.type, family == ChipFamily::V1 ? FLASH_TYPE_V1 : FLASH_TYPE_V3);
        EXPECT_TRUE(r.saw("The flash chip is still busy (an erase that was stopped goes on); "
                          "waiting for it..."));
        EXPECT_EQ(rig.flash_bytes(0, MiB), image);
    }
}

TEST(FlashImage, AReaderThatGoesAwayDuringTheEraseEndsTheRunSayingSo) {
    FlashCardConfig slow;
    slow.chip_erase_ms = 60000;
    emu::DeviceConfig config;
    // The reader goes away at 5 s, well inside the 60 s of the erase, so the loss is met while
    // polling.
    config.faults.unplug_after_ms = 5000;
    Rig rig(ChipFamily::V1, pattern(4096, 6), config, slow);
    Recorder r;
    EXPECT_FALSE(rig.flash(write_image(pattern(MiB, 7)), r).ok);
    EXPECT_TRUE(r.saw("The device went away (the card can no longer be read); the card is not "
                      "completely erased."));
    // The run must give up after a fixed number of failed polls, with one more allowed here, and
    // not wait for the erase time to pass.
    EXPECT_LT(rig.clock.now_ms(), 5000 + (kGoneAfterFailedReads + 1) * kChipErasePollMs);
}

TEST(FlashImage, AChipThatNeverStopsErasingEndsAtTheLimitOrAtStop) {
    FlashCardConfig stuck;
    stuck.erase_never_finishes = true;
    Rig rig(ChipFamily::V3, pattern(4096, 6), {}, stuck);
    Recorder first;
    // The first run starts the erase and is stopped at once; the chip stays busy, and both runs
    // below meet it in that state.
    first.stop = [] { return true; };
    ASSERT_FALSE(rig.flash(write_image(pattern(MiB, 7)), first).ok);

    Recorder r;
    int polls = 0;
    // The first three questions get false and the fourth gets true, so the stop falls in the
    // middle of the wait.
    r.stop = [&] { return ++polls > 3; };
    const std::int64_t before = rig.clock.now_ms();
    EXPECT_FALSE(rig.flash(write_image(pattern(MiB, 8)), r).ok);
    EXPECT_LE(rig.clock.now_ms() - before, 4 * kSectorErasePollMs + 1000) << "Stop within a poll";

    Recorder timed;
    // This recorder has no stop set, so the time limit is the only thing left to end the wait. The
    // manual clock lets it pass at once.
    EXPECT_FALSE(rig.flash(write_image(pattern(MiB, 8)), timed).ok);
    EXPECT_TRUE(timed.saw("Erase chip time out..."));
    // The trace covers all three runs: none of them may write to a chip that is still erasing.
    EXPECT_EQ(count_prefix(rig.trace(), "WRITE_V"), 0);
}

} // namespace
} // namespace quelpa
