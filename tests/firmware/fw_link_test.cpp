// The firmware-mode link over a fake platform: its scan, its reads, and the
// exact blocks it sends.

#include "firmware/fw_link.h"

#include "../device/fake_platform.h"
#include "device/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quelpa;
using quelpa::test::FakePlatform;
using quelpa::test::info_file;
using quelpa::test::ScopedPlatform;

namespace {

// A volume with a drive letter, as the Win32 platform lists them.
void add_drive(FakePlatform& fake, char letter, bool removable, const std::string& label) {
    platform::Volume v;
    // The root has no trailing slash: the files below are keyed as "D:/VARNOKIO.DMP", with the
    // slash added when root and name are joined.
    v.root = std::string(1, letter) + ":";
    // Volumes hold the letter as an index, so 'F' is stored as 5, while fw_find_device() and
    // fw_drive() deal in the character itself.
    v.letter = letter - 'A';
    v.removable = removable;
    v.label = label;
    fake.volumes.push_back(v);
}

// Builds the whole block a command is expected to send: `head` at the front, zeros after it, and
// the CRC in the last two bytes, high byte first. Comparing full blocks also shows stray bytes in
// the unused part.
std::vector<std::uint8_t> block_with(std::initializer_list<std::uint8_t> head) {
    std::vector<std::uint8_t> b(kBlockSize, 0);
    std::copy(head.begin(), head.end(), b.begin());
    // The CRC depends on the contents, so it is taken only once `head` is in place.
    const std::uint16_t crc = block_crc16(b.data());
    b[510] = static_cast<std::uint8_t>(crc >> 8);
    b[511] = static_cast<std::uint8_t>(crc);
    return b;
}

// Starts each test with a device already found at /dev0. The link remembers that root between
// calls, which is why the sending functions take no path and their blocks land in /dev0/CMD.CMD.
class FwLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.add_volume("/dev0", true, "ANY");
        fake.files["/dev0/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
        ASSERT_TRUE(fw_find_device());
        // The scan has opened and read the identity file itself. Without clearing both logs, tests
        // that expect exactly one read would count the scan's as well.
        fake.reads.clear();
        fake.opened.clear();
    }

    FakePlatform fake;
    // Declared after `fake`, so it is destroyed first and does not outlive the platform it refers
    // to.
    ScopedPlatform use{fake};
};

} // namespace

// A small read is widened to kFwReadSize bytes from the offset rounded down to 1024, and the
// wanted part is copied out. For 4 bytes at 1030 the device sees a read at 1024, and the caller
// gets bytes 6 to 9 of it.
TEST_F(FwLinkTest, SmallReadsAreOne2048ByteReadAtAMultipleOf1024) {
    struct Case {
        std::size_t count;
        std::uint64_t offset;
        std::uint64_t read_at;
    };
    std::vector<std::uint8_t>& file = fake.files["/dev0/VARNOKIO.DMP"];
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 7);
    for (const Case c : {Case{2, 0, 0}, Case{16, 32768, 32768}, Case{8, 0, 0}, Case{4, 1030, 1024},
                         Case{1023, 0, 0}}) {
        SCOPED_TRACE(c.count);
        fake.reads.clear();
        // The 0xEE filling keeps a buffer that was left untouched from matching the file.
        std::vector<std::uint8_t> got(c.count, 0xEE);
        EXPECT_EQ(fw_read_file("/dev0/VARNOKIO.DMP", got.data(), c.count, c.offset), c.count);
        ASSERT_EQ(fake.reads.size(), 1u);
        EXPECT_EQ(fake.reads[0].length, kFwReadSize);
        EXPECT_EQ(fake.reads[0].offset, c.read_at);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + c.offset));
    }
}

// A 4096-byte request reaches the platform with its own length, as one read and not as two of
// 2048.
TEST_F(FwLinkTest, LargeReadsGoStraightToTheCaller) {
    std::vector<std::uint8_t> got(4096);
    EXPECT_EQ(fw_read_file("/dev0/VARNOKIO.DMP", got.data(), got.size(), 0), 4096u);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].length, 4096u);
    EXPECT_EQ(fake.reads[0].offset, 0u);
}

// A failed read returns 0 and no partial count: 16 bytes wanted from a file of 8 give 0, not 8.
TEST_F(FwLinkTest, FailedReadsGiveNothing) {
    std::uint8_t got[16] = {};
    EXPECT_EQ(fw_read_file("/dev0/MISSING", got, sizeof got, 0), 0u);
    EXPECT_EQ(fw_read_file("/dev0/VARNOKIO.DMP", nullptr, 16, 0), 0u);
    // The file ends before the wanted bytes.
    fake.files["/dev0/SHORT"] = std::vector<std::uint8_t>(8, 1);
    EXPECT_EQ(fw_read_file("/dev0/SHORT", got, sizeof got, 0), 0u);
}

// All three drives are removable and hold a readable identity, so only their letters can rule them
// out. Asking for 'C' by name does not help, and the empty `opened` list shows they are skipped
// before any file is touched.
TEST(FwScan, DrivesABAndCAreNeverTried) {
    FakePlatform fake;
    ScopedPlatform use{fake};
    for (char letter : {'A', 'B', 'C'}) {
        add_drive(fake, letter, true, "PCE");
        fake.files[std::string(1, letter) + ":/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    }
    EXPECT_FALSE(fw_find_device());
    EXPECT_FALSE(fw_find_device('C'));
    EXPECT_TRUE(fake.opened.empty());
    EXPECT_TRUE(fw_root().empty());
}

// Each drive before F fails for one reason: C by its letter, D by its missing file, E by being
// fixed. D has to be opened to find that out, E does not, and the scan ends at F without opening
// G.
TEST(FwScan, TakesTheFirstRemovableDriveWithAReadableIdentityWhateverItsLabel) {
    FakePlatform fake;
    ScopedPlatform use{fake};
    add_drive(fake, 'C', true, "PCE");
    add_drive(fake, 'D', true, "PCE");  // VARNOKIO.DMP cannot be read
    add_drive(fake, 'E', false, "PCE"); // a fixed disk
    add_drive(fake, 'F', true, "USB_STICK");
    add_drive(fake, 'G', true, "PCE");
    fake.files["C:/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    fake.files["E:/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    fake.files["F:/VARNOKIO.DMP"] = info_file("BOOT0301");
    fake.files["G:/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");

    ASSERT_TRUE(fw_find_device());
    EXPECT_EQ(fw_root(), "F:");
    EXPECT_EQ(fw_drive(), 'F');
    EXPECT_STREQ(fw_identity(), "BOOT0301");
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"D:/VARNOKIO.DMP", "F:/VARNOKIO.DMP"}));

    // With an id the identity's first three characters must match it.
    ASSERT_TRUE(fw_find_device(0, "PCE"));
    // F is passed over this time because "BOO" is not "PCE".
    EXPECT_EQ(fw_root(), "G:");
    // One drive alone.
    EXPECT_FALSE(fw_find_device('D'));
    // A failed scan also forgets the root an earlier one found, here "G:", so later sends have no
    // target.
    EXPECT_TRUE(fw_root().empty());
    EXPECT_TRUE(fw_find_device('G'));
    EXPECT_EQ(fw_root(), "G:");
}

TEST(FwScan, WalksMountedVolumesInTheirOrderWhereThereAreNoLetters) {
    FakePlatform fake;
    ScopedPlatform use{fake};
    fake.add_volume("/media/a", false, "PCE");
    fake.add_volume("/media/b", true, "");
    fake.add_volume("/media/c", true, "PCE");
    fake.files["/media/a/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    fake.files["/media/c/VARNOKIO.DMP"] = info_file("PCE_PCB02_FW301");
    ASSERT_TRUE(fw_find_device());
    EXPECT_EQ(fw_root(), "/media/c");
    // A volume without a letter is reported as 0, not as a character.
    EXPECT_EQ(fw_drive(), 0);
    EXPECT_EQ(fake.opened,
              (std::vector<std::string>{"/media/b/VARNOKIO.DMP", "/media/c/VARNOKIO.DMP"}));
}

// Both targets use the same command and differ only in the four bytes after it.
TEST_F(FwLinkTest, BootTargetBlocks) {
    fw_set_boot_target(BootTarget::BootLoader);
    EXPECT_EQ(fake.writes.back().first, "/dev0/CMD.CMD");
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0x07, 0x42, 0x4F, 0x4F, 0x54}));
    fw_set_boot_target(BootTarget::Firmware);
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The return value is the number of bytes written, 512 for one block, and 0 when the command file
// cannot be created.
TEST_F(FwLinkTest, OneBlockCommands) {
    EXPECT_EQ(fw_restart(), 512u);
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0xFF}));
    EXPECT_EQ(fw_update_begin(), 512u);
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0x0A}));
    fw_page_erase(0x08004400);
    // The address goes low byte first: 0x08004400 becomes 00 44 00 08.
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0xE0, 0x00, 0x44, 0x00, 0x08}));
    fake.fail_create = true;
    EXPECT_EQ(fw_update_begin(), 0u);
}

// Each 512-byte block carries 256 bytes of data, so 1024 bytes become four blocks, and the result
// counts the 2048 bytes sent, not the data. Block 3 is addressed to 0x08004300.
TEST_F(FwLinkTest, PageWriteSendsFourBlocksInOneFile) {
    std::vector<std::uint8_t> data(1024);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + 1);
    EXPECT_EQ(fw_page_write(0x08004000, data.data(), data.size()), 2048u);
    ASSERT_EQ(fake.writes.size(), 1u);
    const std::vector<std::uint8_t>& file = fake.last_write();
    ASSERT_EQ(file.size(), 2048u);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* b = file.data() + 512 * k;
        EXPECT_TRUE(block_is_valid(b));
        EXPECT_EQ(block_opcode(b), OP_PAGE_WRITE);
        // Address at 3, length at 7, three zero bytes at 9, data from 12 to 267, then zeros up to
        // the CRC at 510.
        EXPECT_EQ(get_le32(b + 3), 0x08004000u + 256 * k);
        EXPECT_EQ(get_le16(b + 7), 256u);
        EXPECT_EQ(b[9] | b[10] | b[11], 0);
        EXPECT_EQ(std::memcmp(b + 12, data.data() + 256 * k, 256), 0);
        EXPECT_TRUE(std::all_of(b + 268, b + 510, [](std::uint8_t v) { return v == 0; }));
    }
    // The caller keeps lengths at multiples of 256; others send nothing.
    EXPECT_EQ(fw_page_write(0x08004000, data.data(), 1000), 0u);
    // 1000 is three full pieces and 232 bytes over; the call is refused as a whole, without
    // sending the three.
    EXPECT_EQ(fake.writes.size(), 1u);
}

// The check sends its request, then reads the answer from the start of VARNOKIO.DMP, low byte
// first: 34 12 is 0x1234. The two bytes come through the same widened 2048-byte read as other
// small reads.
TEST_F(FwLinkTest, PageCheckReadsTwoBytesOfTheReply) {
    std::vector<std::uint8_t>& info = fake.files["/dev0/VARNOKIO.DMP"];
    info[0] = 0x34;
    info[1] = 0x12;
    EXPECT_EQ(fw_page_check(0x08000C00), 0x1234);
    EXPECT_EQ(fake.writes.back().second, block_with({0x5A, 0xF0, 0xE2, 0x00, 0x0C, 0x00, 0x08}));
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].length, 2048u);
    EXPECT_EQ(fake.reads[0].offset, 0u);

    // An unsent request would leave an older answer in the reply area.
    fake.fail_create = true;
    // The file still holds 0x1234 here, so a result of 0 shows that the reply is not used after a
    // failed send.
    EXPECT_EQ(fw_page_check(0x08000C00), 0);
    fake.fail_create = false;
    fake.files.erase("/dev0/VARNOKIO.DMP");
    EXPECT_EQ(fw_page_check(0x08000C00), 0);
}

TEST_F(FwLinkTest, RequestInfoReadsTheAskedBytes) {
    std::vector<std::uint8_t>& info = fake.files["/dev0/VARNOKIO.DMP"];
    for (int i = 0; i < 8; ++i)
        info[i] = static_cast<std::uint8_t>(0xA0 + i);
    std::uint8_t key[8] = {};
    ASSERT_TRUE(fw_request_info(key, sizeof key));
    EXPECT_EQ(fake.last_write(), block_with({0x5A, 0xF0, 0x04}));
    EXPECT_EQ(key[0], 0xA0);
    EXPECT_EQ(key[7], 0xA7);
    fake.fail_create = true;
    // The reply file is still readable at this point; the failed send alone makes the call return
    // false.
    EXPECT_FALSE(fw_request_info(key, sizeof key));
}

TEST(FwSend, NothingIsSentBeforeADeviceWasFound) {
    FakePlatform fake;
    ScopedPlatform use{fake};
    // The link's root outlives a single test, so this failed scan also drops one that an earlier
    // test may have left.
    EXPECT_FALSE(fw_find_device());
    EXPECT_EQ(fw_restart(), 0u);
    EXPECT_TRUE(fake.writes.empty());
}
