// The device's firmware mode: identities, the boot target and the restart
// gap, the page commands of the boot loader and the check value.

#include <gtest/gtest.h>

#include "commands.h"
#include "device.h"
#include "firmware/package/recipe.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::Commands;

namespace {

constexpr std::array<std::uint8_t, 8> kKey = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F};

// Like the other device tests, this one runs on a manual clock, so the restart gap is exact and
// takes no real time.
class FirmwareModeTest : public ::testing::Test {
  protected:
    ManualClock clock;

    // Tests pass a config only to add faults; the key and the restart time are overwritten here
    // whatever the caller set.
    std::unique_ptr<Device> make(DeviceConfig config = {}) {
        config.key = kKey;
        config.restart_ms = 1000;
        return std::make_unique<Device>(config, std::make_unique<NoCard>(), clock);
    }

    static long send(Device& d, const Commands& c) {
        return d.write_command_file(c.bytes.data(), c.bytes.size());
    }
    // The page commands take a 32-bit little-endian address as their first parameter.
    static Commands with_address(std::uint16_t opcode, std::uint32_t address) {
        std::uint8_t p[4];
        put_le32(p, address);
        return Commands().block(opcode, p, 4);
    }
    // Exactly four bytes are copied and no terminating zero is sent, so the argument may be a
    // plain array without one.
    static Commands boot_target(const char* target) { // four bytes
        return Commands().block(OP_SET_BOOT_TARGET, reinterpret_cast<const std::uint8_t*>(target),
                                4);
    }
    static std::string identity(Device& d) {
        // One byte more than is read, all zero at first, so the text ends properly even if all 16
        // bytes are used. An empty result means that the file could not be read.
        char text[17] = {};
        if (d.read(DeviceFile::Info, reinterpret_cast<std::uint8_t*>(text), 16, 0x8000) != 16)
            return {};
        return text;
    }
    static std::uint16_t check(Device& d, std::uint32_t address) {
        send(d, with_address(OP_PAGE_CHECK, address));
        // The reply starts as zeros, so a failed read gives 0, the same value as an address that
        // is refused.
        std::uint8_t reply[2] = {};
        d.read(DeviceFile::Info, reply, 2, 0);
        return get_le16(reply);
    }
    // Chooses the boot loader or the firmware, restarts and waits until the
    // drive is back.
    void restart_into(Device& d, bool boot_loader) {
        // Four 0xFF bytes as the target choose the firmware. The target has to go out before the
        // restart, because the device takes no commands while it is away.
        const char firmware[4] = {'\xFF', '\xFF', '\xFF', '\xFF'};
        send(d, boot_target(boot_loader ? "BOOT" : firmware).block(OP_RESTART));
        // Equal to restart_ms in make(); a shorter wait would leave the drive absent.
        clock.wait_ms(1000);
    }
    void into_boot_loader(Device& d) {
        restart_into(d, true);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(d.mode(), DeviceMode::BootLoader);
    }
};

} // namespace

TEST_F(FirmwareModeTest, RestartTakesTheDriveAwayAndBringsItBackInTheChosenMode) {
    auto d = make();
    EXPECT_EQ(identity(*d), "PCE_PCB02_FW301");
    send(*d, boot_target("BOOT"));
    // The restart command itself is still accepted in full; the drive goes away after it.
    EXPECT_EQ(send(*d, Commands().block(OP_RESTART)), 512);
    EXPECT_FALSE(d->file_present(DeviceFile::Info));
    EXPECT_EQ(identity(*d), "");
    EXPECT_LT(send(*d, Commands().request_info()), 0);
    // One millisecond short of the restart time the device is still away, and the next one brings
    // it back.
    clock.wait_ms(999);
    EXPECT_TRUE(d->restarting());
    clock.wait_ms(1);
    EXPECT_TRUE(d->file_present(DeviceFile::Info));
    EXPECT_EQ(identity(*d), "BOOT0301");

    // The untouched firmware starts again when chosen.
    restart_into(*d, false);
    EXPECT_EQ(d->mode(), DeviceMode::Normal);
    EXPECT_EQ(identity(*d), "PCE_PCB02_FW301");
}

TEST_F(FirmwareModeTest, ARestartThatNeverReturns) {
    DeviceConfig config;
    config.faults.restart_never_returns = true;
    auto d = make(config);
    send(*d, Commands().block(OP_RESTART));
    // One hour on the manual clock, 3600 times the normal restart time.
    clock.wait_ms(3600 * 1000);
    EXPECT_FALSE(d->file_present(DeviceFile::Command));
}

TEST_F(FirmwareModeTest, CheckValueIsTheCrcOfThePage) {
    auto d = make();
    const Bytes boot = firmware_recipe::boot_loader_image("BOOT0301");
    const Bytes firmware = firmware_recipe::firmware_image("PCE_PCB02_FW301");
    // Pages are 1024 bytes: 0x08000400 is the second page of the boot loader, and the firmware
    // image starts at 0x08004000. Both are checked here while the normal firmware runs.
    EXPECT_EQ(check(*d, 0x08000400), crc16_xmodem(boot.data() + 1024, 1024));
    EXPECT_EQ(check(*d, 0x08004000 + 23 * 1024), crc16_xmodem(firmware.data() + 23 * 1024, 1024));
    EXPECT_EQ(check(*d, 0x08004001), 0) << "not a page start";
}

TEST_F(FirmwareModeTest, PagesAreWrittenOnlyByTheBootLoaderAfterUpdateBegin) {
    auto d = make();
    // Page 3 starts at 0x08004C00. The same erase is sent three times, and it takes effect only
    // when the boot loader runs and an update has begun.
    const std::uint32_t page3 = 0x08004000 + 3 * 1024;
    const Bytes before = d->firmware_page(3);
    send(*d, with_address(OP_PAGE_ERASE, page3));
    EXPECT_EQ(d->firmware_page(3), before) << "the running firmware ignores it";

    into_boot_loader(*d);
    send(*d, with_address(OP_PAGE_ERASE, page3));
    EXPECT_EQ(d->firmware_page(3), before) << "no update begun";

    send(*d, Commands().block(OP_UPDATE_BEGIN));
    send(*d, with_address(OP_PAGE_ERASE, 0x08000000));
    EXPECT_NE(check(*d, 0x08000000), 0) << "the boot loader is protected";
    send(*d, with_address(OP_PAGE_ERASE, page3));
    EXPECT_EQ(d->firmware_page(3), Bytes(1024, 0xFF));

    // Data arrive masked with the device key (by position in the image) and
    // only clear bits.
    Bytes wanted(256);
    // 4 bytes of address, 2 of length, 3 left at zero, then the data from offset 9.
    std::uint8_t params[4 + 2 + 3 + 256] = {};
    put_le32(params, page3 + 256);
    put_le16(params + 4, 256);
    for (std::size_t i = 0; i < 256; ++i) {
        wanted[i] = static_cast<std::uint8_t>(i * 3);
        // The key byte follows from the position in the whole firmware image, not in the page or
        // block. Here that is 3328 + i, and as 3328 is a multiple of 8 the data start with
        // kKey[0].
        params[9 + i] = wanted[i] ^ kKey[(3 * 1024 + 256 + i) % 8];
    }
    send(*d, Commands().block(OP_PAGE_WRITE, params, sizeof params));
    const Bytes page = d->firmware_page(3);
    // The bytes fit exactly because the page was erased before; a write can clear bits but not set
    // them.
    EXPECT_EQ(Bytes(page.begin() + 256, page.begin() + 512), wanted);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 256), Bytes(256, 0xFF));
}

TEST_F(FirmwareModeTest, ABrokenFirmwareIsNeverStarted) {
    auto d = make();
    into_boot_loader(*d);
    send(*d, Commands().block(OP_UPDATE_BEGIN));
    // Erasing the first page is enough to spoil the firmware, so asking for it afterwards must
    // bring the boot loader back.
    send(*d, with_address(OP_PAGE_ERASE, 0x08004000));
    restart_into(*d, false);
    EXPECT_EQ(d->mode(), DeviceMode::BootLoader);
    EXPECT_EQ(identity(*d), "BOOT0301");
}

TEST_F(FirmwareModeTest, AnUpdateBeginThatCannotBeWritten) {
    DeviceConfig config;
    config.faults.update_begin_fails = true;
    auto d = make(config);
    into_boot_loader(*d);
    // The fault does not hinder the way into the boot loader; it shows as a failed write of the
    // command file.
    EXPECT_LT(send(*d, Commands().block(OP_UPDATE_BEGIN)), 0);
}
