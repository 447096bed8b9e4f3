// The in-process platform: volumes, uncached reads of device files, CMD.CMD
// writes, host files.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "commands.h"
#include "emu_platform.h"

using namespace quelpa;
using namespace quelpa::emu;
using quelpa::emu::test::Bytes;
using quelpa::emu::test::Commands;

TEST(EmulatorPlatform, VolumesInLetterThenRootOrder) {
    ManualClock clock;
    Device a(DeviceConfig{}, nullptr, clock), b(DeviceConfig{}, nullptr, clock);
    EmulatorPlatform p;
    // Attached out of order on purpose: /media/z comes first here but must be listed last, after
    // the lettered volumes and /media/a. The same device is mounted at two roots and counts as two
    // volumes.
    p.attach(&a, "/media/z");
    platform::Volume fixed;
    fixed.root = "C:";
    fixed.letter = 2;
    fixed.label = "PCE_FIXED";
    p.add_volume(fixed);
    // A label passed to attach replaces the device's own, which /media/a still shows as PCE_EMU.
    const std::string generic = "GENERIC";
    p.attach(&b, "E:", 4, &generic);
    p.attach(&a, "/media/a");
    const auto v = p.list_volumes();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].root, "C:");
    EXPECT_FALSE(v[0].removable);
    EXPECT_EQ(v[1].root, "E:");
    EXPECT_EQ(v[1].label, "GENERIC");
    EXPECT_EQ(v[2].root, "/media/a");
    EXPECT_TRUE(v[2].removable);
    EXPECT_EQ(v[2].label, "PCE_EMU");
    EXPECT_EQ(v[3].root, "/media/z");
}

TEST(EmulatorPlatform, DeviceFilesThroughThePlatform) {
    ManualClock clock;
    DeviceConfig config;
    config.key = {1, 2, 3, 4, 5, 6, 7, 8};
    Device device(config, nullptr, clock);
    EmulatorPlatform p;
    p.attach(&device, "/emu");

    Commands c;
    c.request_info();
    // The request has to be written to CMD.CMD before VARNOKIO.DMP is read, since the reply there
    // answers it; its first eight bytes are the device's key.
    const platform::WriteResult w = p.write_file(p.join("/emu", "CMD.CMD"), c.bytes.data(), c.bytes.size());
    EXPECT_TRUE(w.complete(512));
    auto info = p.open_uncached(p.join("/emu", "VARNOKIO.DMP"));
    ASSERT_NE(info, nullptr);
    Bytes reply(2048);
    EXPECT_EQ(info->read_at(reply.data(), 2048, 0), 2048);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(info->read_at(reply.data(), 100, 0), -1) << "uncached reads are whole sectors";
    EXPECT_EQ(info->read_at(reply.data(), 512, 100), -1);
    EXPECT_EQ(p.open_uncached("/emu/NOPE.TXT"), nullptr);
    EXPECT_FALSE(p.write_file("/emu/DUMP.ROM", c.bytes.data(), 512).created);
    // The log holds uncached opens in order, including the failed one, but not the paths passed to
    // write_file.
    EXPECT_EQ(p.opened(), (std::vector<std::string>{"/emu/VARNOKIO.DMP", "/emu/NOPE.TXT"}));
}

TEST(EmulatorPlatform, UnpluggedDeviceFilesCannotBeOpened) {
    ManualClock clock;
    DeviceConfig config;
    // Zero commands allowed means the device is gone from the start, so neither the read nor the
    // write finds a file to open.
    config.faults.unplug_after_commands = 0;
    Device device(config, nullptr, clock);
    EmulatorPlatform p;
    p.attach(&device, "/emu");
    EXPECT_EQ(p.open_uncached("/emu/DUMP.ROM"), nullptr);
    const std::uint8_t block[512] = {};
    EXPECT_FALSE(p.write_file("/emu/CMD.CMD", block, 512).created);
}

TEST(EmulatorPlatform, HostFilesOutsideTheVolumes) {
    EmulatorPlatform p;
    const std::string path = ::testing::TempDir() + "emu_platform_host.bin";
    const Bytes data = test::pattern(40000, 2);
    EXPECT_TRUE(p.write_file(path, data.data(), data.size()).complete(data.size()));
    auto file = p.open_uncached(path);
    ASSERT_NE(file, nullptr);
    Bytes back(65536);
    // The request is a whole number of sectors, as uncached reads need, but the file ends inside
    // one: 40000 is 78 * 512 + 64. The count returned is the file's real length, and the buffer is
    // cut to it before comparing.
    EXPECT_EQ(file->read_at(back.data(), 65536, 0), 40000);
    back.resize(40000);
    EXPECT_EQ(back, data);
    std::remove(path.c_str());
}
