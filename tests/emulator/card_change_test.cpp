// The slot of the emulated reader/writer: cards taken out and put in, by a
// test's hand or by the automatic hand that follows a flash's verify.
#include <gtest/gtest.h>

#include "commands.h"
#include "device.h"
#include "flash_card.h"
#include "options.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::Commands;
using quelpa::emu::test::pattern;

namespace {

constexpr std::array<std::uint8_t, 8> kKey = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};

class CardChangeTest : public ::testing::Test {
  protected:
    ManualClock clock;
    Blowfish cipher;
    std::unique_ptr<Device> device;

    void SetUp() override {
        cipher.set_key(kKey.data(), kKey.size());
        DeviceConfig config;
        config.key = kKey;
        device = std::make_unique<Device>(config, card(), clock);
    }

    std::unique_ptr<FlashCard> card(const Bytes& initial = {}, int bad_sector = -1) {
        FlashCardConfig config;
        config.capacity = 0x40000;
        config.bad_sector = bad_sector;
        return std::make_unique<FlashCard>(config, clock, initial);
    }

    long send(const Commands& commands) {
        return device->write_command_file(commands.bytes.data(), commands.bytes.size());
    }

    Bytes dump(std::size_t length, std::uint64_t offset = 0) {
        Bytes b(length);
        const long n = device->read(DeviceFile::Dump, b.data(), length, offset);
        b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return b;
    }

    // What a flash does to the card, as the automatic hand sees it: write,
    // read back, card start.
    void flash_and_verify(const Bytes& data) {
        send(Commands().write_v3(cipher, 0x2000, data));
        dump(512, 0x2000);
        send(Commands().card_start());
    }
};

} // namespace

TEST_F(CardChangeTest, TheHandTakesCardsOutAndPutsTheQueuedOnesIn) {
    const Bytes used = pattern(0x10000, 4);
    device->queue_card(card(used));
    device->queue_card(card());
    EXPECT_EQ(device->queued_cards(), 2u);

    device->remove_card();
    EXPECT_FALSE(device->card_in_slot());
    // An empty slot is what --card=none gives: the files stay, erased bytes.
    EXPECT_TRUE(device->file_present(DeviceFile::Dump));
    EXPECT_EQ(dump(4096), Bytes(4096, 0xFF));
    EXPECT_EQ(device->trace().back().rfind("CARD_OUT flash card", 0), 0u);

    ASSERT_TRUE(device->insert_next_card());
    EXPECT_TRUE(device->card_in_slot());
    EXPECT_EQ(dump(0x1000, 0x3000), Bytes(used.begin() + 0x3000, used.begin() + 0x4000));
    // Putting the next one in takes the one in the slot out first.
    ASSERT_TRUE(device->insert_next_card());
    EXPECT_EQ(dump(16), Bytes(16, 0xFF));
    EXPECT_FALSE(device->insert_next_card()); // none left: the slot stays empty
    EXPECT_FALSE(device->card_in_slot());

    auto lock = device->lock();
    ASSERT_EQ(device->removed_cards().size(), 3u);
    const auto& second = dynamic_cast<const FlashCard&>(*device->removed_cards()[1]);
    EXPECT_EQ(Bytes(second.array().begin(), second.array().begin() + 0x10000), used);
}

TEST_F(CardChangeTest, TheAutomaticHandFollowsTheVerifyAndWaitsForTheEmptySlotToBeSeen) {
    device->queue_card(card());
    device->set_auto_change(100, 300);

    // Reads and card starts of an unchanged card (a poll) move nothing.
    dump(512);
    send(Commands().card_start());
    clock.advance(1000);
    EXPECT_TRUE(device->card_in_slot());
    // A change not yet read back (the writes, before the verify) neither.
    send(Commands().write_v3(cipher, 0, pattern(498, 1)));
    send(Commands().card_start());
    clock.advance(1000);
    EXPECT_TRUE(device->card_in_slot());

    flash_and_verify(pattern(498, 2));
    clock.advance(99);
    EXPECT_TRUE(device->card_in_slot());
    clock.advance(1);
    EXPECT_FALSE(device->card_in_slot());
    // However long nobody looks, the next card waits until the empty slot
    // has been read ...
    clock.advance(5000);
    EXPECT_FALSE(device->card_in_slot());
    EXPECT_EQ(dump(512), Bytes(512, 0xFF));
    clock.advance(299);
    EXPECT_FALSE(device->card_in_slot());
    clock.advance(1);
    EXPECT_TRUE(device->card_in_slot());
    EXPECT_EQ(device->queued_cards(), 0u);

    // ... and after the last card the slot stays empty.
    flash_and_verify(pattern(498, 3));
    clock.advance(100);
    EXPECT_FALSE(device->card_in_slot());
    dump(512);
    clock.advance(1000);
    EXPECT_FALSE(device->card_in_slot());
}

TEST_F(CardChangeTest, AHandThatMovesAtOnceLetsTheLookAtTheEmptySlotEnd) {
    device->queue_card(card());
    device->set_auto_change(0, 0);
    flash_and_verify(pattern(498, 1));

    // The program's look at the slot: a card start, its first block, and
    // (erased bytes) the chip probe. The card is out from the first read
    // on, and the next one, due at once, stays out until the look's
    // closing card start: the probe finds no chip, so the look says empty.
    send(Commands().card_start());
    EXPECT_EQ(dump(512), Bytes(512, 0xFF));
    send(Commands().open_registers().identify(false));
    EXPECT_EQ(dump(4), Bytes(4, 0xFF));
    send(Commands().identify(true));
    EXPECT_EQ(dump(4), Bytes(4, 0xFF));
    EXPECT_EQ(device->queued_cards(), 1u);
    send(Commands().bus_write(0, 0xF0).card_start());
    EXPECT_EQ(device->queued_cards(), 0u);
    // The next look finds the blank card's chip.
    send(Commands().open_registers().identify(true));
    EXPECT_NE(dump(4), Bytes(4, 0xFF));
}

TEST_F(CardChangeTest, AFaultyCardsBadSectorNeverTakesTheData) {
    device->insert_card(card({}, 1));
    const Bytes data = pattern(498, 5);
    send(Commands().write_v3(cipher, 0x0000, data).write_v3(cipher, 0x10000, data));
    EXPECT_EQ(dump(498, 0), data);
    EXPECT_EQ(dump(498, 0x10000), Bytes(498, 0xFF));
}

TEST(CardChangeOptions, NextCardsAutoChangeAndControl) {
    EmulatorOptions o;
    std::string error;
    ASSERT_TRUE(
        parse_options({"m", "--card=flash-v1", "--next-card=blank", "--next-card=used:x.pce",
                       "--next-card=faulty:3", "--auto-change=50,400", "--control=/tmp/c",
                       "--removed-cards=/tmp/d", "--bad-sector=2"},
                      o, error))
        << error;
    ASSERT_EQ(o.next_cards.size(), 3u);
    EXPECT_EQ(o.next_cards[0].kind, NextCard::Kind::Blank);
    EXPECT_EQ(o.next_cards[1].kind, NextCard::Kind::Used);
    EXPECT_EQ(o.next_cards[1].image_path, "x.pce");
    EXPECT_EQ(o.next_cards[2].kind, NextCard::Kind::Faulty);
    EXPECT_EQ(o.next_cards[2].bad_sector, 3);
    EXPECT_EQ(o.auto_out_ms, 50);
    EXPECT_EQ(o.auto_in_ms, 400);
    EXPECT_EQ(o.control_path, "/tmp/c");
    EXPECT_EQ(o.removed_dir, "/tmp/d");
    EXPECT_EQ(o.device.faults.bad_sector, 2);

    ManualClock clock;
    auto next = make_next_card(o, o.next_cards[2], clock, error);
    ASSERT_TRUE(next);
    EXPECT_EQ(dynamic_cast<FlashCard&>(*next).family(), ChipFamily::V1);

    for (const char* bad : {"--next-card=new", "--next-card=used:", "--next-card=faulty:x",
                            "--auto-change=50", "--auto-change=a,1", "--bad-sector=-1"}) {
        EmulatorOptions bad_options;
        EXPECT_FALSE(parse_options({"m", bad}, bad_options, error)) << bad;
    }
}
