#include "device/commands.h"

#include "device/discovery.h"
#include "device/protocol.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

namespace quelpa {
namespace {

using test::FakePlatform;
using test::info_file;
using test::ScopedPlatform;

class Commands : public test::FoundDeviceTest {
protected:

    // The expected block: the given leading bytes, zeros, then the CRC.
    static std::vector<std::uint8_t> block(std::vector<std::uint8_t> head, std::uint8_t crc_hi,
                                           std::uint8_t crc_lo) {
        head.resize(kBlockSize, 0);
        head[510] = crc_hi;
        head[511] = crc_lo;
        return head;
    }
};

TEST_F(Commands, ExactBlocks) {
    struct Case {
        const char* name;
        WriteResult (*send)();
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"card_start", [] { return card_start(); }, block({0x5A, 0x11, 0x01}, 0xD4, 0x38)},
        {"bus_write FFE2=80", [] { return bus_write(0xFFE2, 0x80); },
         block({0x5A, 0x11, 0x02, 0xE2, 0xFF, 0x00, 0x80}, 0xF9, 0x30)},
        {"bus_write 0=F0", [] { return bus_write(0, 0xF0); },
         block({0x5A, 0x11, 0x02, 0x00, 0x00, 0x00, 0xF0}, 0x54, 0x7E)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult r = c.send();
        EXPECT_TRUE(r.complete(512));
        EXPECT_EQ(fake.writes.back().first, "/dev0/CMD.CMD");
        EXPECT_EQ(fake.last_write(), c.expected);
    }
}

TEST_F(Commands, RequestInfoSendsItsBlockThenReadsTheReply) {
    std::vector<std::uint8_t> info = info_file("PCE_PCB02_FW301");
    for (int i = 0; i < 2048; ++i)
        info[i] = static_cast<std::uint8_t>(i + 3);
    fake.files["/dev0/VARNOKIO.DMP"] = info;
    std::vector<std::uint8_t> reply(2048, 0);
    EXPECT_EQ(request_info(reply.data()), 2048u);
    EXPECT_EQ(fake.last_write(), block({0x5A, 0xF0, 0x04}, 0x54, 0x36));
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), info.begin()));
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].offset, 0u);
    EXPECT_EQ(fake.reads[0].length, 2048u);
}

TEST_F(Commands, RequestInfoWithoutReplyFileLeavesTheDestination) {
    fake.files.erase("/dev0/VARNOKIO.DMP");
    std::vector<std::uint8_t> reply(2048, 0xAB);
    EXPECT_EQ(request_info(reply.data()), 0u);
    EXPECT_EQ(reply, std::vector<std::uint8_t>(2048, 0xAB));
}

TEST_F(Commands, RequestInfoThatCannotBeSentReadsNoOlderReply) {
    fake.fail_create = true;
    std::vector<std::uint8_t> reply(2048, 0xAB);
    EXPECT_EQ(request_info(reply.data()), 0u);
    EXPECT_TRUE(fake.reads.empty());
    EXPECT_EQ(reply, std::vector<std::uint8_t>(2048, 0xAB));
}

TEST_F(Commands, BusWriteBatchPutsEntryIInBlockIInOneFile) {
    const std::uint32_t addresses[] = {0xFFE4, 0x555, 0x2AA};
    const std::uint8_t values[] = {0xA5, 0xAA, 0x55};
    const std::size_t before = fake.writes.size();
    EXPECT_TRUE(bus_write_batch(addresses, values, 3).complete(1536));
    ASSERT_EQ(fake.writes.size(), before + 1);
    const std::vector<std::uint8_t>& file = fake.last_write();
    ASSERT_EQ(file.size(), 1536u);
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t* b = file.data() + 512 * i;
        EXPECT_TRUE(block_is_valid(b));
        EXPECT_EQ(block_opcode(b), OP_BUS_WRITE);
        EXPECT_EQ(get_le24(b + 3), addresses[i]);
        EXPECT_EQ(b[6], values[i]);
        EXPECT_TRUE(std::all_of(b + 7, b + 510, [](std::uint8_t x) { return x == 0; }));
    }
}

TEST_F(Commands, SendReportsAWriteThatFailed) {
    fake.fail_create = true;
    const WriteResult r = card_start();
    EXPECT_FALSE(r.created);
    EXPECT_FALSE(r.complete(512));
}

TEST_F(Commands, ReadDumpReadsDumpRomAtTheOffset) {
    std::vector<std::uint8_t> card(0x10000);
    for (std::size_t i = 0; i < card.size(); ++i)
        card[i] = static_cast<std::uint8_t>(i >> 8);
    fake.files["/dev0/DUMP.ROM"] = card;
    std::vector<std::uint8_t> dst(1024);
    EXPECT_EQ(read_dump(dst.data(), 1024, 0x2000), 1024u);
    EXPECT_EQ(dst[0], 0x20);
    EXPECT_EQ(dst[1023], 0x23);
}

TEST_F(Commands, WriteWholeFileReturnsTheByteCount) {
    const std::uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(write_whole_file("/host/out.pce", data, 3), 3u);
    EXPECT_EQ(fake.files["/host/out.pce"], (std::vector<std::uint8_t>{1, 2, 3}));
    fake.fail_create = true;
    EXPECT_EQ(write_whole_file("/host/out.pce", data, 3), 0u);
}

TEST(CommandsWithoutDevice, NothingIsSentOrRead) {
    FakePlatform fake;
    fake.add_volume("/dev0", true, "PCE");
    fake.files["/dev0/DUMP.ROM"] = std::vector<std::uint8_t>(1024);
    ScopedPlatform use(fake);
    testing::internal::CaptureStdout();
    ASSERT_FALSE(find_device("PCE")); // no identity file
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(card_start().created);
    std::uint8_t dst[1024];
    EXPECT_EQ(read_dump(dst, sizeof dst, 0), 0u);
    EXPECT_TRUE(fake.writes.empty());
}

} // namespace
} // namespace quelpa
