// The device behind its files: command execution, the info reply and the
// identity, the payload cipher on the device side, faults and the trace.

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "commands.h"
#include "device.h"
#include "flash_card.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::Commands;
using quelpa::emu::test::pattern;

namespace {

constexpr std::array<std::uint8_t, 8> kKey = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};

// Time stands still unless a test advances `clock` or the device waits on it, so erase times and
// unplug times are exact. The devices keep using this clock, so it has to outlive them; those made
// in a test body do end before the fixture.
class DeviceTest : public ::testing::Test {
  protected:
    ManualClock clock;
    Blowfish cipher;

    // The host-side cipher gets the key that make() puts into the device; with two different keys
    // the written data would not read back plain.
    void SetUp() override { cipher.set_key(kKey.data(), kKey.size()); }

    // A null card stands for an empty slot.
    std::unique_ptr<Device> make(std::unique_ptr<Card> card, Faults faults = {}) {
        DeviceConfig config;
        config.key = kKey;
        config.faults = faults;
        return std::make_unique<Device>(config, std::move(card), clock);
    }

    std::unique_ptr<Device> flash(ChipFamily family, Faults faults = {},
                                  const Bytes& initial = {}) {
        FlashCardConfig config;
        config.family = family;
        config.capacity = 4 * 1024 * 1024;
        config.chip_erase_ms = 2000;
        config.sector_erase_ms = 300;
        // The erase fault is handed to the card as well, because the chip model is what keeps the
        // erase going.
        config.erase_never_finishes = faults.erase_never_finishes;
        return make(std::make_unique<FlashCard>(config, clock, initial), faults);
    }

    // Passes the whole vector as one command file; the result is the byte count or a negative
    // errno value.
    static long send(Device& device, const Commands& commands) {
        return device.write_command_file(commands.bytes.data(), commands.bytes.size());
    }

    static Bytes read(Device& device, DeviceFile file, std::size_t length, std::uint64_t offset) {
        Bytes b(length);
        const long n = device.read(file, b.data(), length, offset);
        // A failed read becomes an empty vector and a short one is cut to what arrived, so
        // comparing with the expected bytes also checks the length.
        b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return b;
    }
};

} // namespace

TEST_F(DeviceTest, InfoFileHoldsTheReplyAndTheIdentity) {
    auto device = make(nullptr);
    EXPECT_EQ(device->file_size(DeviceFile::Info), kInfoFileSize);
    EXPECT_EQ(device->file_size(DeviceFile::Dump), 0x100000u);
    const Bytes identity = read(*device, DeviceFile::Info, 1024, kIdentityOffset);
    // The length of 16 is given so that the zero after the 15 characters is compared too.
    EXPECT_EQ(std::string(identity.begin(), identity.begin() + 16),
              std::string("PCE_PCB02_FW301\0", 16));
    EXPECT_EQ(read(*device, DeviceFile::Info, 2048, 0), Bytes(2048, 0))
        << "no reply before a request";

    send(*device, Commands().request_info());
    const Bytes reply = read(*device, DeviceFile::Info, 2048, 0);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), Bytes(kKey.begin(), kKey.end()));
    // The reply is 2048 bytes: 8 of key, then 2040 zeros.
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.end()), Bytes(2040, 0));
    EXPECT_EQ(read(*device, DeviceFile::Dump, 512, 0), Bytes(512, 0xFF))
        << "no card: the bus floats high";
    EXPECT_TRUE(read(*device, DeviceFile::Dump, 512, 0x100000).empty()) << "DUMP.ROM ends at 1 MiB";
}

TEST_F(DeviceTest, BadBlocksAreIgnoredAndCountedWhileTheRestRuns) {
    const Bytes image = pattern(HuCard::kBankedSize, 5);
    auto device = make(std::make_unique<HuCard>(image, HuCardLayout::Banked));
    Commands c;
    c.bus_write(0x1FF1, 0).bus_write(0x1FF2, 0).bus_write(0x1FF3, 0);
    // Blocks start at multiples of 512, so byte 512 is the marker of the second block, and byte
    // 1124 lies inside the third one, where only the CRC can notice the changed bit.
    c.bytes[512] = 'Y';          // second block: wrong marker
    c.bytes[1024 + 100] ^= 0x01; // third block: wrong CRC
    // Bad blocks still count as written: the result is the full 3 * 512 bytes, and only the
    // statistics and the trace tell them apart.
    EXPECT_EQ(send(*device, c), 1536);
    const DeviceStats s = device->stats();
    EXPECT_EQ(s.blocks_executed, 1);
    EXPECT_EQ(s.blocks_bad_marker, 1);
    EXPECT_EQ(s.blocks_bad_crc, 1);
    EXPECT_EQ(device->trace(), (std::vector<std::string>{"BUS_WRITE 0x001FF1 0x00",
                                                         "IGNORED bad-marker", "IGNORED bad-crc"}));
    // The write to 0x1FF1 makes offset 0x80000 show the image from 0x100000. Had one of the two
    // bad blocks run after it, another part of the image would be expected here.
    EXPECT_EQ(read(*device, DeviceFile::Dump, 16, 0x80000),
              Bytes(image.begin() + 0x100000, image.begin() + 0x100010));
}

TEST_F(DeviceTest, BlocksRunAsSoonAsTheyAreCompleteInFileOrder) {
    auto device = make(nullptr);
    Commands c;
    c.card_start().request_info();
    ASSERT_EQ(device->open_command(true), 0);
    // 700 bytes are one full block and 188 bytes of the next, so only CARD_START may run yet. The
    // remaining 324 bytes complete the second block at 1024.
    EXPECT_EQ(device->write_command(c.bytes.data(), 700, 0), 700);
    EXPECT_EQ(device->trace(), std::vector<std::string>{"CARD_START"});
    EXPECT_EQ(device->write_command(c.bytes.data() + 700, 324, 700), 324);
    EXPECT_EQ(device->trace(), (std::vector<std::string>{"CARD_START", "REQUEST_INFO"}));
    EXPECT_EQ(device->file_size(DeviceFile::Command), 1024u);
    EXPECT_EQ(read(*device, DeviceFile::Command, 1024, 0), c.bytes)
        << "CMD.CMD reads back as written";
    // A new file replaces the old one.
    EXPECT_EQ(send(*device, Commands().card_start()), 512);
    EXPECT_EQ(device->file_size(DeviceFile::Command), 512u);
    // The file size starts again with the new file, but the statistics go on: two blocks from the
    // first file and one from the second.
    EXPECT_EQ(device->stats().blocks_executed, 3);
}

TEST_F(DeviceTest, AnEmptyWriteChangesNothing) {
    auto device = make(nullptr);
    EXPECT_EQ(send(*device, Commands().card_start()), 512);
    // Past the end and without a buffer, as a file system may pass it on.
    EXPECT_EQ(device->write_command(nullptr, 0, 4096), 0);
    EXPECT_EQ(device->file_size(DeviceFile::Command), 512u);
    EXPECT_EQ(device->stats().blocks_executed, 1);
}

TEST_F(DeviceTest, ProbeSequencesFindTheRightFamily) {
    // The probe's steps: unlock, work mode, window 0, identify with set A,
    // read, reset; then set B.
    for (ChipFamily family : {ChipFamily::V1, ChipFamily::V3}) {
        // The card needs real content: a chip that ignores the wrong address set goes on showing
        // its data, and the check below must not take that for an ID.
        const Bytes initial = pattern(2048, 3);
        auto device = flash(family, {}, initial);
        int found = 0;
        for (bool set_b : {false, true}) {
            send(*device, Commands().card_start().open_registers().identify(set_b));
            const Bytes b = read(*device, DeviceFile::Dump, 1024, 0);
            // The reset goes out before the result is judged, so the chip is back to plain reading
            // even when the loop ends early.
            send(*device, Commands().bus_write(0, 0xF0));
            // An ID shows as four bytes that repeat 64 bytes later, with a first byte that is
            // neither 0 nor 0xFF. Plain card data fails the repetition, so each family is found
            // with its own address set only.
            if (b[0] != 0 && b[0] != 0xFF && std::equal(b.begin(), b.begin() + 4, b.begin() + 64)) {
                found = set_b ? 3 : 5;
                break;
            }
        }
        EXPECT_EQ(found, family == ChipFamily::V1 ? 5 : 3);
        // The card's own bytes are back after the reset, so probing has changed nothing on it.
        EXPECT_EQ(read(*device, DeviceFile::Dump, 16, 0),
                  Bytes(initial.begin(), initial.begin() + 16));
    }
}

TEST_F(DeviceTest, WritesAreDecipheredWithTheDeviceKey) {
    struct Case {
        ChipFamily family;
        std::uint32_t address;
    };
    // Address 0 matters for V1, where the first 256 bytes are enciphered there and nowhere else.
    // V3 enciphers the start of each block at both addresses.
    for (const Case& c : {Case{ChipFamily::V1, 0}, Case{ChipFamily::V1, 0x2000},
                          Case{ChipFamily::V3, 0}, Case{ChipFamily::V3, 0x2000}}) {
        auto device = flash(c.family);
        // The seed depends on the address, so the pieces for 0 and 0x2000 differ and data read
        // from the wrong place would show.
        const Bytes piece = pattern(8192, c.address + 1);
        Commands commands;
        if (c.family == ChipFamily::V1)
            commands.write_v1(cipher, c.address, piece);
        else
            commands.write_v3(cipher, c.address, piece);
        // Both formats need 17 blocks for 8192 bytes: 16 * 502 leaves 160 for V1, and 16 * 498
        // leaves 224 for V3.
        ASSERT_EQ(commands.bytes.size(), 17u * 512);
        send(*device, commands);
        EXPECT_EQ(device->stats().blocks_executed, 17);
        EXPECT_EQ(device->stats().blocks_rejected, 0);
        EXPECT_EQ(read(*device, DeviceFile::Dump, 8192, c.address), piece)
            << (c.family == ChipFamily::V1 ? "V1 at " : "V3 at ") << c.address;
    }
}

TEST_F(DeviceTest, WriteTraceAndRejections) {
    auto device = flash(ChipFamily::V3);
    Commands c;
    // 600 bytes are cut into 498 and 102, so the second block starts at 0x2000 + 0x1F2 = 0x21F2,
    // as the trace below shows.
    c.write_v3(cipher, 0x2000, pattern(600, 1));
    c.write_v1(cipher, 0x4000, pattern(300, 1)); // a V3 chip never hears V1 programming
    std::uint8_t bad[16] = {};
    // This first block has the right format byte and a wrong length, the second one the reverse,
    // so each rejection has a single cause.
    bad[0] = 0xFF;
    put_le32(bad + 1, 0);
    put_le32(bad + 5, 499); // longer than a block holds
    c.block(OP_WRITE_V3, bad, sizeof bad, 0xFF);
    bad[0] = 0x00;
    put_le32(bad + 5, 8);
    c.block(OP_WRITE_V3, bad, sizeof bad, 0xFF); // byte 3 must be 0xFF
    c.block(OP_PAGE_WRITE);                      // the running firmware never rewrites itself
    send(*device, c);
    EXPECT_EQ(device->trace(),
              (std::vector<std::string>{
                  "WRITE_V3 0x002000 498", "WRITE_V3 0x0021F2 102",
                  "WRITE_V1 0x004000 300 other-chip", "WRITE_V3 0x000000 499 bad-length",
                  "WRITE_V3 0x000000 8 bad-format", "UNSUPPORTED PAGE_WRITE"}));
    // The three rejected blocks are the V1 write, the bad length and the bad format. The page
    // write counts as unknown instead, since this mode does not support the command at all.
    EXPECT_EQ(device->stats().blocks_rejected, 3);
    EXPECT_EQ(device->stats().blocks_unknown, 1);
}

TEST_F(DeviceTest, EraseShowsInDumpUntilDoneAndWritesWaitForIt) {
    const Bytes initial = pattern(0x20000, 8);
    auto device = flash(ChipFamily::V3, {}, initial);
    send(*device, Commands().card_start().open_registers().bus_write(0xFFE1, 0x07).sector_erase(0));
    // The clock has not moved since the erase began, so the chip is still busy and the read must
    // not look like an erased card yet.
    EXPECT_NE(read(*device, DeviceFile::Dump, 1024, 0), Bytes(1024, 0xFF));
    send(*device, Commands().write_v3(cipher, 0, pattern(498, 2)));
    EXPECT_EQ(device->trace().back(), "WRITE_V3 0x000000 498 busy");
    // 300 ms is the sector erase time set in flash(), so the erase is done at exactly this moment.
    clock.advance(300);
    // All 0xFF also shows that the write refused as busy was dropped and not kept for later.
    EXPECT_EQ(read(*device, DeviceFile::Dump, 1024, 0), Bytes(1024, 0xFF));
    // The byte at 0x10000 lies outside the erased sector and keeps its old content.
    EXPECT_EQ(read(*device, DeviceFile::Dump, 16, 0x10000),
              Bytes(initial.begin() + 0x10000, initial.begin() + 0x10010));
}

TEST_F(DeviceTest, UnplugAfterCommands) {
    for (UnplugKind kind : {UnplugKind::Vanish, UnplugKind::Fail}) {
        Faults f;
        f.unplug_after_commands = 2;
        f.unplug_kind = kind;
        auto device = make(nullptr, f);
        // The third block meets a device that is gone, so the whole write fails with -EIO although
        // two of its blocks have run.
        EXPECT_EQ(send(*device, Commands().card_start().card_start().card_start()), -EIO);
        EXPECT_EQ(device->stats().blocks_executed, 2);
        EXPECT_TRUE(device->unplugged());
        // The kinds differ in what stays visible: with Vanish the files are gone, with Fail they
        // are still listed. Reading gives -EIO either way.
        EXPECT_EQ(device->file_present(DeviceFile::Dump), kind == UnplugKind::Fail);
        Bytes b(512);
        EXPECT_EQ(device->read(DeviceFile::Dump, b.data(), 512, 0), -EIO);
        // Only the sign is checked, so the error code may differ between the two kinds.
        EXPECT_LT(send(*device, Commands().card_start()), 0);
    }
}

TEST_F(DeviceTest, UnplugAfterTime) {
    Faults f;
    f.unplug_after_ms = 1000;
    auto device = make(nullptr, f);
    EXPECT_TRUE(device->file_present(DeviceFile::Info));
    // The limit is inclusive: at 999 ms the device is still there, at 1000 ms it is gone.
    clock.advance(999);
    EXPECT_FALSE(device->unplugged());
    clock.advance(1);
    EXPECT_FALSE(device->file_present(DeviceFile::Info));
}

TEST_F(DeviceTest, CommandFileFaultsAndSlowWrites) {
    Faults create;
    create.cmd_create_fails = true;
    // The failure to create the file has its own code, -EACCES, so it can be told from a failed
    // write, which gives -EIO.
    EXPECT_EQ(send(*make(nullptr, create), Commands().card_start()), -EACCES);
    Faults write;
    write.cmd_write_fails = true;
    auto device = make(nullptr, write);
    EXPECT_EQ(send(*device, Commands().card_start()), -EIO);
    EXPECT_EQ(device->stats().blocks_executed, 0);

    Faults slow;
    slow.write_delay_ms = 250;
    auto slow_device = make(nullptr, slow);
    const std::int64_t before = clock.now_ms();
    EXPECT_EQ(send(*slow_device, Commands().card_start()), 512);
    // The device waits on the manual clock, so the delay shows as exactly 250 ms without the test
    // really sleeping.
    EXPECT_EQ(clock.now_ms() - before, 250);
}

TEST_F(DeviceTest, ReadFaultsRepeatWithTheSameSeed) {
    const Bytes image = pattern(0x100000, 4);
    // Runs 60 reads under one seed and returns a line for each, such as "fail" or "32768/1" for a
    // full read with one flipped bit. Comparing two such lists compares the whole run of faults.
    auto outcomes = [&](std::uint64_t seed) {
        Faults f;
        f.seed = seed;
        f.short_read_rate = 0.3;
        f.failing_read_rate = 0.2;
        f.bit_flip_rate = 0.3;
        auto device = make(std::make_unique<HuCard>(image, HuCardLayout::Linear), f);
        std::vector<std::string> seen;
        int shorts = 0, fails = 0, flips = 0;
        for (int i = 0; i < 60; ++i) {
            Bytes b(32768);
            // 32 pieces of 32 KiB cover the 1 MiB image once, then the offsets start over.
            const long n = device->read(DeviceFile::Dump, b.data(), b.size(), 32768u * (i % 32));
            if (n < 0) {
                ++fails;
                seen.push_back("fail");
                continue;
            }
            // EXPECT is used here because ASSERT needs a function that returns void. A short read
            // still ends on a 512-byte boundary.
            EXPECT_EQ(n % 512, 0);
            shorts += n < 32768;
            int bits = 0;
            for (long k = 0; k < n; ++k)
                bits += __builtin_popcount(b[k] ^ image[32768u * (i % 32) + k]);
            // The XOR leaves the bits that differ from the image, and a read may have one of them
            // at most.
            EXPECT_LE(bits, 1);
            flips += bits;
            seen.push_back(std::to_string(n) + "/" + std::to_string(bits));
        }
        // Each kind of fault has to turn up at least once, or equal lists would prove nothing
        // about it. The fixed seeds keep this from failing by chance.
        EXPECT_GT(shorts, 0);
        EXPECT_GT(fails, 0);
        EXPECT_GT(flips, 0);
        return seen;
    };
    EXPECT_EQ(outcomes(11), outcomes(11));
    EXPECT_NE(outcomes(11), outcomes(12));
}

// A dead data line and a stuck address line act on every read of DUMP.ROM,
// wherever it starts and however long it is; with no card in the slot the
// bus reads 0xFF as ever.
TEST_F(DeviceTest, LinesThatDoNotWorkActOnEveryReadOfACard) {
    // The image is 0x40000 bytes, so it appears four times in the 1 MiB of DUMP.ROM; hence the
    // remainder in each expectation.
    const Bytes image = pattern(0x40000, 6);
    const struct {
        const char* what;
        // -1 means that the line works. `level` goes to both faults, but only the line that is
        // named uses it.
        int dead_data, stuck_address, level;
        std::function<std::uint8_t(std::uint32_t)> expected;
    } cases[] = {
        {"D2 dead high", 2, -1, 1, [&](std::uint32_t a) { return image[a % 0x40000] | 0x04; }},
        {"D7 dead low", 7, -1, 0, [&](std::uint32_t a) { return image[a % 0x40000] & 0x7F; }},
        {"A3 held low", -1, 3, 0, [&](std::uint32_t a) { return image[(a & ~8u) % 0x40000]; }},
        {"A17 held high", -1, 17, 1,
         [&](std::uint32_t a) { return image[(a | 0x20000u) % 0x40000]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Faults f;
        f.dead_data_line = c.dead_data;
        f.dead_data_level = c.level;
        f.stuck_address_line = c.stuck_address;
        f.stuck_address_level = c.level;
        auto device = make(std::make_unique<HuCard>(image, HuCardLayout::Linear), f);
        // The ranges are a long read, an odd start that crosses 0x20000 where A17 changes, a
        // crossing from one copy of the image to the next, and the very end. With A17 held high,
        // 0x1FFF5 reads image byte 0x3FFF5; with A3 held low, 0x0B reads byte 0x03.
        for (const auto& [offset, length] : std::vector<std::pair<std::uint32_t, std::size_t>>{
                 {0, 0x1E000}, {0x1FFF5, 0x40}, {0x7FFF0, 0x20}, {0xFFF00, 0x100}}) {
            Bytes b(length);
            ASSERT_EQ(device->read(DeviceFile::Dump, b.data(), length, offset),
                      static_cast<long>(length));
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_EQ(b[i], c.expected(offset + static_cast<std::uint32_t>(i)))
                    << "at " << offset + i;
        }
        auto empty = make(nullptr, f);
        Bytes b(0x100);
        ASSERT_EQ(empty->read(DeviceFile::Dump, b.data(), b.size(), 0x1000), 0x100);
        // A dead low D7 would turn 0xFF into 0x7F if the fault acted on an empty slot.
        EXPECT_EQ(b, Bytes(0x100, 0xFF));
    }
}

TEST_F(DeviceTest, TraceFileGetsOneLinePerCommand) {
    const std::string path = ::testing::TempDir() + "emu_trace_test.txt";
    DeviceConfig config;
    config.trace_path = path;
    {
        // The inner scope ends the device before the file is read, so the check does not depend on
        // when trace lines reach the disk.
        Device device(config, nullptr, clock);
        Commands c;
        c.card_start().bus_write(0xFFE2, 0x80).request_info();
        device.write_command_file(c.bytes.data(), c.bytes.size());
    }
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "CARD_START\nBUS_WRITE 0x00FFE2 0x80\nREQUEST_INFO\n");
    std::remove(path.c_str());
}
