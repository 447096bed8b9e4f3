// The program's device link against the in-process emulator: discovery, the
// senders and the flash writers meet the device model exactly as they meet
// the hardware.

#include <gtest/gtest.h>

#include "commands.h"
#include "device/cipher.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "device/flash_write.h"
#include "installed_emulator.h"
#include "flash_card.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::pattern;

namespace {

DeviceConfig keyed() {
    DeviceConfig config;
    config.key = {9, 8, 7, 6, 5, 4, 3, 2};
    return config;
}

// Points the flash window at one part of the card, counted in 128 KiB units: offset 0x100000 /
// 0x20000 is unit 8. The unlock bytes go out before the registers are written, and run mode is set
// again at the end.
void select_window(std::uint8_t unit) {
    for (std::uint8_t v : kRegisterUnlock)
        bus_write(kRegisterUnlockAddress, v);
    bus_write(kRegisterMode, kModeFlashWork);
    bus_write(kRegisterWindow, unit);
    bus_write(0xFFE1, 0xFF);
    bus_write(0xFFE3, 0x00);
    bus_write(kRegisterMode, kModeRun);
}

} // namespace

TEST(DeviceLink, DumpPlansReadEveryLayout) {
    ManualClock clock;
    const Bytes split = pattern(HuCard::kSplitSize, 1);
    InstalledEmulator emu(std::make_unique<HuCard>(split, HuCardLayout::Split384), clock);
    ASSERT_TRUE(find_device("PCE"));
    Bytes out(HuCard::kSplitSize);
    // The card's last 0x20000 bytes are read at address 0x80000 but follow directly after the
    // first 0x40000 in the image, hence out + 0x40000.
    EXPECT_EQ(read_dump(out.data(), 0x40000, 0), 0x40000u);
    EXPECT_EQ(read_dump(out.data() + 0x40000, 0x20000, 0x80000), 0x20000u);
    EXPECT_EQ(out, split);

    const Bytes banked = pattern(HuCard::kBankedSize, 2);
    emu.device().insert_card(std::make_unique<HuCard>(banked, HuCardLayout::Banked));
    Bytes all(HuCard::kBankedSize);
    bus_write(0x1FF0, 0);
    read_dump(all.data(), 0x100000, 0);
    for (int k = 1; k < 4; ++k) {
        // The address written picks the bank; the value is 0 each time. Bank k is read at 0x80000
        // and belongs at 0x80000 * (k + 1), so k = 3 fills 0x200000 up to the image's end at
        // 0x280000.
        bus_write(0x1FF0 + k, 0);
        read_dump(all.data() + 0x80000 * (k + 1), 0x80000, 0x80000);
    }
    EXPECT_EQ(all, banked);
}

TEST(DeviceLink, FlashWritersProgramPlainDataThroughTheirWindows) {
    ManualClock clock;
    for (ChipFamily family : {ChipFamily::V1, ChipFamily::V3}) {
        FlashCardConfig config;
        config.family = family;
        config.capacity = 2 * 1024 * 1024;
        auto card = std::make_unique<FlashCard>(config, clock);
        // The card is moved into the emulator below, so the pointer used to inspect its array must
        // be taken first.
        FlashCard* flash = card.get();
        InstalledEmulator emu(std::move(card), clock, keyed());
        ASSERT_TRUE(find_device("PCE"));
        card_start();
        Bytes reply(2048);
        ASSERT_EQ(request_info(reply.data()), 2048u);
        cipher_set_key(reply.data());
        // The first piece of each of two windows, and one inside the window.
        const Bytes image = pattern(0x100000 + 8192, static_cast<std::uint32_t>(family == ChipFamily::V1));
        for (std::uint32_t off : {0x000000u, 0x002000u, 0x100000u}) {
            // Offset 0x002000 stays in the window selected for 0. The writers take offsets within
            // the window, so 0x100000 selects unit 8 and is then written at 0.
            if (off % 0x100000 == 0)
                select_window(static_cast<std::uint8_t>(off / 0x20000));
            Bytes piece(image.begin() + off, image.begin() + off + 8192);
            auto writer = family == ChipFamily::V1 ? flash_write_v1 : flash_write_v3;
            // 17 sectors are 8704 bytes: 16 for the 8192 bytes of data and one more sent along
            // with them.
            EXPECT_TRUE(writer(off % 0x100000, piece.data(), 8192).complete(17 * 512));
        }
        const Bytes& a = flash->array();
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 0x4000, image.begin()));
        EXPECT_TRUE(std::equal(a.begin() + 0x100000, a.begin() + 0x102000, image.begin() + 0x100000));
        EXPECT_EQ(emu.device().stats().blocks_rejected, 0);
    }
}
