// quelpa-emu's command line and the cards it builds.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "commands.h"
#include "options.h"

using namespace quelpa;
using namespace quelpa::emu;

namespace {

bool parse(std::vector<std::string> args, EmulatorOptions& o, std::string& error) {
    return parse_options(args, o, error);
}

// Returns the path of a patterned file of the given size in the test's temporary directory. The
// stream closes when the function returns, so the data is on file before a caller opens it.
std::string write_image(const std::string& name, std::size_t size) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    const auto data = test::pattern(size, 1);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return path;
}

} // namespace

TEST(EmulatorOptions, Defaults) {
    EmulatorOptions o;
    std::string error;
    ASSERT_TRUE(parse({"/mnt/x"}, o, error)) << error;
    EXPECT_EQ(o.mountpoint, "/mnt/x");
    EXPECT_EQ(o.device.label, "PCE_EMU");
    EXPECT_EQ(o.device.identity, "PCE_PCB02_FW301");
    // Tells a key set on the command line from the one the device configuration starts with.
    EXPECT_FALSE(o.key_given);
    EXPECT_FALSE(o.windows_label);
    EXPECT_EQ(o.card_kind(), CardKind::None);
    EmulatorOptions none;
    EXPECT_FALSE(parse({}, none, error)) << "a mount point is needed";
    EmulatorOptions help;
    // Help is accepted without a mount point, although the empty command line just above is
    // refused for lacking one.
    EXPECT_TRUE(parse({"--help"}, help, error));
    EXPECT_TRUE(help.help);
    EXPECT_NE(usage_text().find("--erase-never-finishes"), std::string::npos);
}

// Sets many options in one command line and checks the field behind each, so an option that lands
// in its neighbour's field shows up. Both spellings are covered: --label=GENERIC carries its value
// after the equals sign, --identity takes the next argument.
TEST(EmulatorOptions, EveryOptionReachesItsField) {
    EmulatorOptions o;
    std::string error;
    ASSERT_TRUE(parse({"m",
                       "--label=GENERIC",
                       "--identity",
                       "PCE_X",
                       "--key=0011223344556677",
                       "--card=flash-v1",
                       "--capacity=2M",
                       "--erase-ms=50",
                       "--sector-erase-ms=5",
                       "--trace=/tmp/t",
                       "--seed=9",
                       "--unplug-after-commands=3",
                       "--unplug-after-ms=400",
                       "--unplug-mode=fail",
                       "--short-reads=0.5",
                       "--failing-reads=0.25",
                       "--bit-flips=1",
                       "--cmd-create-fails",
                       "--cmd-write-fails",
                       "--write-delay-ms=20",
                       "--erase-never-finishes",
                       "--demo-image",
                       "--windows-label",
                       "--no-cfi"},
                      o, error))
        << error;
    EXPECT_FALSE(o.cfi);
    EXPECT_EQ(o.device.label, "GENERIC");
    EXPECT_EQ(o.device.identity, "PCE_X");
    // Sixteen hex digits make eight bytes in the order written: the first pair, 00, is byte 0 and
    // the last, 77, is byte 7.
    EXPECT_EQ(o.device.key,
              (std::array<std::uint8_t, 8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    EXPECT_EQ(o.card_kind(), CardKind::FlashV1);
    EXPECT_EQ(o.capacity, 2u * 1024 * 1024);
    EXPECT_EQ(o.chip_erase_ms, 50);
    EXPECT_EQ(o.sector_erase_ms, 5);
    EXPECT_EQ(o.device.trace_path, "/tmp/t");
    const Faults& f = o.device.faults;
    EXPECT_EQ(f.seed, 9u);
    EXPECT_EQ(f.unplug_after_commands, 3);
    EXPECT_EQ(f.unplug_after_ms, 400);
    EXPECT_EQ(f.unplug_kind, UnplugKind::Fail);
    // These rates are exact in binary (0.5, 0.25, 1), so comparing doubles for equality holds.
    EXPECT_EQ(f.short_read_rate, 0.5);
    EXPECT_EQ(f.failing_read_rate, 0.25);
    EXPECT_EQ(f.bit_flip_rate, 1.0);
    EXPECT_TRUE(f.cmd_create_fails && f.cmd_write_fails && f.erase_never_finishes);
    EXPECT_EQ(f.write_delay_ms, 20);
    EXPECT_TRUE(o.demo_image);
    EXPECT_TRUE(o.windows_label);
}

TEST(EmulatorOptions, BadUsageIsRefused) {
    // Each row has a mount point and one mistake, so the refusal can't come from a missing mount
    // point. Among them are a key of 8 digits instead of 16, a rate above 1, a value given to a
    // plain switch, an option without its value, a second mount point, and two sources for the
    // card's image at once.
    const std::vector<std::vector<std::string>> cases = {
        {"m", "--label=a,b"},
        {"m", "--label="},
        {"m", "--label=A B"},
        {"m", "--key=00112233"},
        {"m", "--key=001122334455667G"},
        {"m", "--card=cdrom"},
        {"m", "--layout=odd"},
        {"m", "--capacity=1000"},
        {"m", "--short-reads=1.5"},
        {"m", "--erase-ms=-1"},
        {"m", "--bogus"},
        {"m", "--demo-image=1"},
        {"m", "--label"},
        {"m", "n"},
        {"m", "--image=x", "--demo-image"},
    };
    for (const auto& args : cases) {
        EmulatorOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args.back();
        // A refusal has to come with a message as well, or the user would be told nothing.
        EXPECT_FALSE(error.empty());
    }
}

TEST(EmulatorOptions, LinesThatDoNotWork) {
    const struct {
        std::vector<std::string> args;
        int data, data_level, address, address_level;
    } rows[] = {
        {{"m"}, -1, 0, -1, 0},
        {{"m", "--dead-data-line=3"}, 3, 0, -1, 0},
        {{"m", "--dead-data-line", "7:1", "--stuck-address-line=19:0"}, 7, 1, 19, 0},
        {{"m", "--stuck-address-line=0:1"}, -1, 0, 0, 1},
    };
    for (const auto& row : rows) {
        EmulatorOptions o;
        std::string error;
        ASSERT_TRUE(parse(row.args, o, error)) << error;
        const Faults& f = o.device.faults;
        EXPECT_EQ(f.dead_data_line, row.data);
        EXPECT_EQ(f.dead_data_level, row.data_level);
        EXPECT_EQ(f.stuck_address_line, row.address);
        EXPECT_EQ(f.stuck_address_level, row.address_level);
    }
    // The limits are tested one step outside: data lines run from 0 to 7 and address lines from 0
    // to 19, so 8 and 20 are refused. A level must be 0 or 1, and a colon with nothing after it is
    // an error, not level 0.
    for (const char* bad : {"--dead-data-line=8", "--dead-data-line=3:2", "--dead-data-line=-1",
                            "--stuck-address-line=20", "--stuck-address-line=4:",
                            "--stuck-address-line=x", "--dead-data-line"}) {
        EmulatorOptions o;
        std::string error;
        EXPECT_FALSE(parse({"m", bad}, o, error)) << bad;
    }
    EXPECT_NE(usage_text().find("--dead-data-line=N[:L]"), std::string::npos);
    EXPECT_NE(usage_text().find("--stuck-address-line=N[:L]"), std::string::npos);
}

TEST(EmulatorOptions, CardsFromImages) {
    ManualClock clock;
    std::string error;
    struct Case {
        std::size_t size;
        std::string extra;
        std::string description; // empty: refused
    };
    // Without options the image's size picks the HuCard layout: 0x60000 is split, 0x280000 banked,
    // 0x40000 linear. A layout forced on an unsuitable size is refused, and so is an image larger
    // than the flash chip, as with 2 MiB on a V1 card of 1 MiB.
    const Case cases[] = {
        {0x60000, "", "HuCard 384 KiB split"},
        {0x280000, "", "HuCard 2560 KiB banked"},
        {0x40000, "", "HuCard 256 KiB linear"},
        {0x40000, "--layout=banked", ""},
        {0x40000, "--card=flash-v3", "flash card V3 8192 KiB"},
        {0x200000, "--card=flash-v1 --capacity=1M", ""},
        // The family's capacity unless --capacity names another.
        {0x40000, "--card=flash-v1", "flash card V1 1024 KiB"},
        {0x200000, "--card=flash-v1", ""},
        {0x200000, "--card=flash-v1 --capacity=2M", "flash card V1 2048 KiB"},
    };
    for (const Case& c : cases) {
        EmulatorOptions o;
        // One file name serves all the cases; opening it for output truncates it, so a smaller
        // image keeps nothing of a larger one before it.
        std::vector<std::string> args = {"m", "--image=" + write_image("emu_opt.pce", c.size)};
        // Splits extra at its spaces. In "--card=flash-v1 --capacity=1M" the space is at 15, so
        // the next piece starts at 16 and runs to the end, where substr clamps the oversized
        // length. An empty extra adds no argument.
        for (std::size_t at = 0; at < c.extra.size();) {
            const std::size_t space = c.extra.find(' ', at);
            args.push_back(c.extra.substr(at, space - at));
            at = space == std::string::npos ? c.extra.size() : space + 1;
        }
        // Parsing succeeds even for the cases that are refused: whether the image fits the card is
        // decided in make_card, and the missing file below is likewise reported there.
        ASSERT_TRUE(parse(args, o, error)) << error;
        std::unique_ptr<Card> card = make_card(o, clock, error);
        if (c.description.empty()) {
            EXPECT_EQ(card, nullptr) << c.extra;
        } else {
            ASSERT_NE(card, nullptr) << error;
            EXPECT_EQ(card->describe(), c.description);
        }
    }
    EmulatorOptions missing;
    ASSERT_TRUE(parse({"m", "--image=/nonexistent/card.pce"}, missing, error));
    EXPECT_EQ(make_card(missing, clock, error), nullptr);
    EXPECT_NE(error.find("cannot open image"), std::string::npos);
    std::remove((::testing::TempDir() + "emu_opt.pce").c_str());
}

TEST(EmulatorOptions, DemoImageIsAPceProgram) {
    ManualClock clock;
    EmulatorOptions o;
    std::string error;
    ASSERT_TRUE(parse({"m", "--card=flash-v3", "--demo-image"}, o, error));
    std::unique_ptr<Card> card = make_card(o, clock, error);
    ASSERT_NE(card, nullptr);
    std::uint8_t head[0x2000];
    card->read(0, head, sizeof head);
    // The reset vector points into bank 0 at 0xE000, where the code begins with SEI.
    EXPECT_EQ(head[0x1FFE], 0x00);
    // The vector is stored low byte first, so 0x00 and 0xE0 give 0xE000. With bank 0 mapped at
    // 0xE000, offset 0x1FFE is the CPU's address 0xFFFE, and the code's first byte is at offset 0.
    EXPECT_EQ(head[0x1FFF], 0xE0);
    EXPECT_EQ(head[0], 0x78);
}

TEST(EmulatorOptions, FirmwareModeOptions) {
    EmulatorOptions o;
    std::string error;
    ASSERT_TRUE(parse({"m", "--firmware-version=300", "--boot-loader=BOOT0299",
                       "--boot-loader-mode", "--restart-ms=250", "--bad-firmware-page=7",
                       "--restart-never-returns", "--update-begin-fails"},
                      o, error))
        << error;
    // The version given becomes the end of the identity string.
    EXPECT_EQ(o.device.identity, "PCE_PCB02_FW300");
    EXPECT_EQ(o.device.boot_loader, "BOOT0299");
    EXPECT_TRUE(o.device.start_in_boot_loader);
    EXPECT_EQ(o.device.restart_ms, 250);
    EXPECT_EQ(o.device.faults.bad_firmware_page, 7);
    EXPECT_TRUE(o.device.faults.restart_never_returns && o.device.faults.update_begin_fails);
    EmulatorOptions d;
    ASSERT_TRUE(parse({"m"}, d, error));
    EXPECT_EQ(d.device.restart_ms, 4000);
    EXPECT_EQ(d.device.boot_loader, "BOOT0301");
    // Firmware pages count from 0 to 23, so page 24 is the first one outside.
    for (const std::string bad : {"--bad-firmware-page=24", "--boot-loader=BOOT", "--restart-ms=x",
                                  "--firmware-version=12345"}) {
        EmulatorOptions b;
        EXPECT_FALSE(parse({"m", bad}, b, error)) << bad;
    }
}

TEST(EmulatorOptions, TheTimeModelTakesTheProfileAndScalesTheErases) {
    struct Row {
        std::vector<std::string> args;
        bool enabled;
        int chip_ms, sector_ms; // in effect on the card, scaled
        double bytes_per_s, request_us, program_us, scale;
    };
    // Sectors are 64 KiB, so 512K has 8 and its chip erase takes 8 * 1000 ms. With
    // --time-scale=0.5 and 600 ms sectors, 1M gives 16 * 600 * 0.5 = 4800 ms. An explicit
    // --erase-ms replaces the sum. Link values given before --timing survive the profile, and a
    // later --timing=none brings the defaults back.
    const Row rows[] = {
        {{"m"}, false, 2000, 100, 1e6, 1000, 7, 1},
        // The chip erase is the sectors' erases added up: 128 of an 8 MiB chip.
        {{"m", "--timing=usb-full-speed"}, true, 128000, 1000, 1e6, 1000, 7, 1},
        {{"m", "--timing=usb-full-speed", "--capacity=512K"}, true, 8000, 1000, 1e6, 1000, 7, 1},
        // A V1 chip's 1 MiB: 16 sectors.
        {{"m", "--timing=usb-full-speed", "--card=flash-v1"}, true, 16000, 1000, 1e6, 1000, 7, 1},
        {{"m", "--timing=usb-full-speed", "--time-scale=0.5", "--sector-erase-ms=600",
          "--capacity=1M"},
         true,
         4800,
         300,
         1e6,
         1000,
         7,
         0.5},
        {{"m", "--timing=usb-full-speed", "--erase-ms=9000", "--capacity=1M"},
         true,
         9000,
         1000,
         1e6,
         1000,
         7,
         1},
        {{"m", "--link-bytes-per-s=500000", "--request-us=0", "--program-us=9",
          "--timing=usb-full-speed", "--capacity=512K"},
         true,
         8000,
         1000,
         5e5,
         0,
         9,
         1},
        {{"m", "--timing=usb-full-speed", "--timing=none"}, false, 2000, 100, 1e6, 1000, 7, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.size());
        EmulatorOptions o;
        std::string error;
        ASSERT_TRUE(parse(row.args, o, error)) << error;
        EXPECT_EQ(o.timing.enabled, row.enabled);
        EXPECT_EQ(o.chip_erase_ms, row.chip_ms);
        EXPECT_EQ(o.sector_erase_ms, row.sector_ms);
        EXPECT_EQ(o.timing.bytes_per_s, row.bytes_per_s);
        EXPECT_EQ(o.timing.request_us, row.request_us);
        EXPECT_EQ(o.timing.program_us_per_byte, row.program_us);
        EXPECT_EQ(o.timing.scale, row.scale);
    }
    for (const char* bad :
         {"--timing=fast", "--time-scale=0", "--link-bytes-per-s=-1", "--transfer-bytes=10"}) {
        EmulatorOptions o;
        std::string error;
        EXPECT_FALSE(parse({"m", bad}, o, error)) << bad;
    }
}

// What the model charges, without waiting for it (a tiny scale).
TEST(ModelledLink, ChargesCommandsBytesAndProgramming) {
    TimingModel model = usb_full_speed_profile();
    // The scale shrinks about 0.3 s of modelled time to under a microsecond, so the test doesn't
    // really wait.
    model.scale = 1e-6;
    ModelledLink link(model);
    link.read(245760 + 1);  // three commands of at most 122880 bytes
    link.write(8704, 8192); // one command, 8 KiB programmed
    link.close();
    const LinkCounters& c = link.counters();
    // Counts calls, not commands: the read above is charged as three commands but counted once.
    EXPECT_EQ(c.reads, 1u);
    EXPECT_EQ(c.writes, 1u);
    EXPECT_EQ(c.closes, 1u);
    EXPECT_EQ(c.programmed_bytes, 8192u);
    // At 1e6 bytes per second a byte costs 1 us, and each command 1000 us. The read comes to
    // 248761, the write to 67048 with 7 us for each programmed byte, the close to 1000: 316809 us
    // before scaling.
    const double us = 3 * 1000 + 245761 + (1000 + 8704 + 8192 * 7) + 1000;
    EXPECT_NEAR(c.waited_us, us * 1e-6, 1e-9);
    // A default model is disabled, so even a 1 MiB read is charged nothing.
    ModelledLink off{TimingModel{}};
    off.read(1 << 20);
    EXPECT_EQ(off.counters().waited_us, 0);
}
