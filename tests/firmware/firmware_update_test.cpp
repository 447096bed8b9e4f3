// The firmware update against the emulated reader/writer: the messages in
// their order, every failure of the procedure, the pages written and what
// the device and the package are left with.

#include "update_harness.h"

#include "device/discovery.h"
#include "device/reader_lock.h"
#include "firmware/fw_link.h"
#include "firmware/package/recipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace quelpa {
namespace {

using test::device_config;
using test::kDeviceKey;
using test::UpdateRig;

// Expected messages of the wait before the boot loader, from "4s" down to "0s": five lines, in
// step with the 5000 ms that the first update test expects on the clock.
std::vector<std::string> countdown() {
    std::vector<std::string> lines;
    for (int n = 4; n >= 0; --n)
        lines.push_back("System reboot...." + std::to_string(n) + "s");
    return lines;
}

// Joins the parts in the order given, so an expected transcript can mix fixed messages with
// generated runs such as countdown().
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies page k of the payload, 1024 bytes from offset 1024 * k; page 5 is bytes 5120 to 6143.
// Nothing checks k, so callers must stay within 0 to 23.
std::vector<std::uint8_t> package_page(const FirmwarePackage& p, int k) {
    return std::vector<std::uint8_t>(p.payload.begin() + 1024 * k,
                                     p.payload.begin() + 1024 * (k + 1));
}

// rfind with start position 0 can match only at the beginning of a line, which makes this a
// starts-with test. An empty prefix would count every line.
int count_lines(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Ties the built-in package to what the recipe computes: the payload, the 24 page checks and the
// four boot loader checks. The update tests below take their expected device pages from this
// package.
TEST(FirmwarePackage, IsTheEmulatedReaderWritersFirmware) {
    const FirmwarePackage& p = builtin_firmware_package();
    EXPECT_EQ(p.model_id, "PCE_PCB02_FW302");
    EXPECT_EQ(p.version(), 302);
    const auto image = firmware_recipe::firmware_image("PCE_PCB02_FW302");
    // The length compared is that of image, so the payload must be at least that long; payload
    // bytes beyond it are not looked at.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), p.payload.begin()));
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(p.page_check[k], firmware_recipe::page_check(p.payload.data() + 1024 * k));
    // The package carries one check for each of the four 1024-byte pages of the boot loader it
    // accepts, here BOOT0301.
    const auto boot = firmware_recipe::boot_loader_image("BOOT0301");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.boot_check[i], firmware_recipe::page_check(boot.data() + 1024 * i));
}

TEST(FirmwareUpdate, BringsA301DeviceToThePackage) {
    UpdateRig rig;
    FirmwarePackage package = builtin_firmware_package();
    // The update masks the payload in place while it sends it, so expectations need a copy that it
    // never touches.
    const FirmwarePackage original = package;
    ASSERT_EQ(rig.update(package), 1);
    EXPECT_EQ(rig.reporter.readers, std::vector<std::string>{"/emu (PCE_EMU)"});

    std::vector<std::string> written;
    // Pages are reported from 23 down to 0, the order in which they are written.
    for (int k = 23; k >= 0; --k)
        written.push_back("Update success for bank: " + std::to_string(k));
    EXPECT_EQ(rig.reporter.lines, concat({{"Start Update firmware.", "Device: PCE_PCB02_FW301",
                                           "Try reboot to bootloader please wait....",
                                           "System reboot, please wait 5 s...."},
                                          countdown(),
                                          {"Start update firmware.", "Updating..."},
                                          written,
                                          {"Update firmware successful."}}));
    // One step for each of the 24 pages and a closing 100 of 100. The size is asserted first
    // because the loop below indexes the vector.
    ASSERT_EQ(rig.reporter.steps.size(), 25u);
    for (int s = 1; s <= 24; ++s)
        EXPECT_EQ(rig.reporter.steps[s - 1], std::make_pair(s, 24));
    EXPECT_EQ(rig.reporter.steps.back(), std::make_pair(100, 100));
    // Five countdown seconds and 100 ms after each of the 25 page erases.
    EXPECT_EQ(rig.clock.now_ms(), 5000 + 25 * 100);

    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(rig.device().firmware_page(k), package_page(original, k)) << "page " << k;
    EXPECT_EQ(package.payload, original.payload) << "the package is unmasked again";

    // Pages go out masked with the device key, 23 first and 0 last.
    const auto writes = rig.recorder.blocks(OP_PAGE_WRITE);
    // Each 1024-byte page goes out as four blocks of 256 bytes, so 24 pages make 96 writes.
    ASSERT_EQ(writes.size(), 96u);
    // A write block holds its target address in little-endian form at offset 3. The first is the
    // start of page 23, 0x08004000 + 0x5C00 = 0x08009C00.
    EXPECT_EQ(get_le32(writes.front().data() + 3), 0x08004000u + 23 * 1024);
    // The last write is the fourth quarter of page 0: 3 * 256 = 768 bytes in, at 0x08004300.
    EXPECT_EQ(get_le32(writes.back().data() + 3), 0x08004000u + 3 * 256);
    // Data starts at offset 12 of the block and is XORed with the repeating 8-byte key. For i = 9
    // this expects payload[777] ^ kDeviceKey[1]. As 768 is a multiple of 8, counting the key from
    // the page start or from the block start gives the same bytes.
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(writes.back()[12 + i], original.payload[768 + i] ^ kDeviceKey[i % 8]);
    const auto erases = rig.recorder.blocks(OP_PAGE_ERASE);
    // One more erase than there are pages: page 0 is erased before anything is written, and again
    // when its own turn comes at the end.
    ASSERT_EQ(erases.size(), 25u);
    EXPECT_EQ(get_le32(erases[0].data() + 3), 0x08004000u);

    // The device restarts into the new firmware.
    EXPECT_TRUE(rig.device().restarting());
    // The emulated restart runs on the manual clock, so the device does not reach its new firmware
    // until the test moves time forward.
    rig.clock.wait_ms(5000);
    EXPECT_EQ(rig.device().mode(), emu::DeviceMode::Normal);
    EXPECT_EQ(rig.device().identity(), "PCE_PCB02_FW302");
    // Run again, it finds the firmware current: a success that writes nothing.
    ASSERT_EQ(rig.update(package), 1);
    EXPECT_EQ(rig.reporter.lines.back(), "Device not need update firmware.");
}

// The device already holds the package's bytes but still identifies as 301, so the update goes
// ahead. Pages 23 to 1 pass their check and are skipped; page 0 has to be written because the
// update erased it at the start.
TEST(FirmwareUpdate, OnlyPage0IsWrittenWhenTheOthersAreCurrent) {
    UpdateRig rig;
    FirmwarePackage package = builtin_firmware_package();
    rig.device().set_firmware(
        std::vector<std::uint8_t>(package.payload.begin(), package.payload.end()));
    ASSERT_EQ(rig.update(package), 1);
    EXPECT_EQ(count_lines(rig.reporter.lines, "Update success for bank: "), 1);
    EXPECT_NE(std::find(rig.reporter.lines.begin(), rig.reporter.lines.end(),
                        "Update success for bank: 0"),
              rig.reporter.lines.end());
    EXPECT_EQ(rig.reporter.lines.back(), "Update firmware successful.");
    // Skipped pages still advance the progress, so the steps are as many as in a full update.
    ASSERT_EQ(rig.reporter.steps.size(), 25u);
    EXPECT_EQ(rig.reporter.steps.front(), std::make_pair(1, 24));
    EXPECT_EQ(rig.reporter.steps[23], std::make_pair(24, 24));
    // Four writes are the four 256-byte blocks of page 0; the two erases are the opening one and
    // the one before page 0 is written.
    EXPECT_EQ(rig.recorder.blocks(OP_PAGE_WRITE).size(), 4u);
    EXPECT_EQ(rig.recorder.blocks(OP_PAGE_ERASE).size(), 2u);
}

// Each end of the procedure short of writing: its last message, its
// progress, what the device received. A device already current is a success,
// every other row a failure.
TEST(FirmwareUpdate, FailureTable) {
    struct Row {
        const char* what;
        std::string identity;
        std::string boot_loader;
        // A plain function pointer, so a row's lambda must not capture anything.
        void (*fault)(emu::Faults&);
        bool no_device;
        // Compared with the tail of the reported lines, so a row lists just as many closing
        // messages as it wants to pin down.
        std::vector<std::string> last;
        std::pair<int, int> progress;
        bool touched; // sent anything past the identity checks
    };
    auto none = [](emu::Faults&) {};
    // The rows also pin the order of the checks: identity first, then the device key, then the
    // boot loader. An identity without version digits passes the first check and is stopped by the
    // boot loader, while versions 302 and 400 both count as current against the package's 302.
    const std::vector<Row> rows = {
        {"no device",
         "PCE_PCB02_FW301",
         "BOOT0301",
         none,
         true,
         {"Start Update firmware.", "Can not found device Driver."},
         {1, 1},
         false},
        {"current",
         "PCE_PCB02_FW302",
         "BOOT0301",
         none,
         false,
         {"Device: PCE_PCB02_FW302", "Device not need update firmware."},
         {1, 1},
         false},
        {"newer",
         "PCE_PCB02_FW400",
         "BOOT0301",
         none,
         false,
         {"Device not need update firmware."},
         {1, 1},
         false},
        {"other model",
         "XYZ_PCB02_FW301",
         "BOOT0301",
         none,
         false,
         {"Device: XYZ_PCB02_FW301", "Device not support."},
         {1, 1},
         false},
        {"other boot loader text",
         "BOOT0300",
         "BOOT0301",
         none,
         false,
         {"Device not support."},
         {1, 1},
         false},
        {"key unreadable",
         "PCE_PCB02_FW301",
         "BOOT0301",
         [](emu::Faults& f) { f.cmd_write_fails = true; },
         false,
         {"The device key could not be read; the firmware was not changed."},
         {1, 1},
         false},
        {"other boot loader",
         "PCE_PCB02_FW301",
         "BOOT0302",
         none,
         false,
         {"Bootloader not support"},
         {1, 1},
         false},
        {"no version digits, other boot loader",
         "PCE_PCB02_FW",
         "BOOTXXXX",
         none,
         false,
         {"Device: PCE_PCB02_FW", "Bootloader not support"},
         {1, 1},
         false},
        {"update-begin not written",
         "PCE_PCB02_FW301",
         "BOOT0301",
         [](emu::Faults& f) { f.update_begin_fails = true; },
         false,
         {"Waiting for the device to come back (up to 30 s)...", "Update init error."},
         {100, 100},
         true},
        {"page 5 fails its check",
         "PCE_PCB02_FW301",
         "BOOT0301",
         [](emu::Faults& f) { f.bad_firmware_page = 5; },
         false,
         {"Update success for bank: 6", "Error Write Firmware: 5", "Upgrade firmware failed!"},
         {1, 1},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        emu::DeviceConfig config = device_config(row.identity);
        config.boot_loader = row.boot_loader;
        // The fault has to be in the config before the rig is built from it.
        row.fault(config.faults);
        UpdateRig rig(config);
        // With no volumes listed the update finds no reader, yet rig.device() still exists and can
        // be examined at the end of the row.
        if (row.no_device)
            rig.emulator.platform().clear();
        FirmwarePackage package = builtin_firmware_package();
        const FirmwarePackage original = package;
        // The expected result comes from the row's last message, so rewording that message in the
        // table alone would turn an expected 1 into 0.
        const bool current = row.last.back() == "Device not need update firmware.";
        EXPECT_EQ(rig.update(package), current ? 1 : 0);
        const auto& lines = rig.reporter.lines;
        // Without this guard, a transcript shorter than the row's list would make the iterator
        // below point before the first line.
        ASSERT_GE(lines.size(), row.last.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - row.last.size(), lines.end()), row.last);
        ASSERT_FALSE(rig.reporter.steps.empty());
        EXPECT_EQ(rig.reporter.steps.back(), row.progress);
        EXPECT_EQ(package.payload, original.payload);
        // Untouched does not mean that nothing was sent: reading the key and checking the boot
        // loader pages are allowed here. What must be absent are the requests that switch,
        // restart, erase or write.
        if (!row.touched) {
            EXPECT_TRUE(rig.recorder.blocks(OP_SET_BOOT_TARGET).empty());
            EXPECT_TRUE(rig.recorder.blocks(OP_RESTART).empty());
            EXPECT_TRUE(rig.recorder.blocks(OP_PAGE_ERASE).empty());
            EXPECT_TRUE(rig.recorder.blocks(OP_PAGE_WRITE).empty());
            EXPECT_EQ(rig.device().mode(), emu::DeviceMode::Normal);
        }
    }
}

// Stricter than the "current" row of the table: the recorder must have seen no send of any kind,
// so the identity has to be learned without a command.
TEST(FirmwareUpdate, ACurrentDeviceGetsNoCommandAtAll) {
    UpdateRig rig(device_config("PCE_PCB02_FW302"));
    FirmwarePackage package = builtin_firmware_package();
    EXPECT_EQ(rig.update(package), 1);
    EXPECT_TRUE(rig.recorder.sent.empty());
}

// A boot loader that does not match still has all its four pages checked before the update
// refuses, and page 0 of the firmware stays as it was.
TEST(FirmwareUpdate, AnotherBootLoaderIsReadWholeAndNeverWritten) {
    emu::DeviceConfig config = device_config();
    config.boot_loader = "BOOT0205";
    UpdateRig rig(config);
    FirmwarePackage package = builtin_firmware_package();
    const auto before = rig.device().firmware_page(0);
    EXPECT_EQ(rig.update(package), 0);
    EXPECT_EQ(rig.reporter.lines.back(), "Bootloader not support");
    EXPECT_EQ(rig.recorder.blocks(OP_PAGE_CHECK).size(), 4u) << "all four pages are read";
    EXPECT_TRUE(rig.recorder.blocks(OP_UPDATE_BEGIN).empty());
    EXPECT_TRUE(rig.recorder.blocks(OP_PAGE_ERASE).empty());
    EXPECT_TRUE(rig.recorder.blocks(OP_PAGE_WRITE).empty());
    EXPECT_EQ(rig.device().firmware_page(0), before);
    EXPECT_EQ(rig.device().mode(), emu::DeviceMode::Normal);
}

// The fault stays in the device for both runs, so the second also fails at page 5. That lets the
// test compare the bytes of the two attempts.
TEST(FirmwareUpdate, AFailureAtPage5LeavesTheBootLoaderAndASecondRunSendsTheSameBytes) {
    emu::DeviceConfig config = device_config();
    config.faults.bad_firmware_page = 5;
    UpdateRig rig(config);
    FirmwarePackage package = builtin_firmware_package();
    const FirmwarePackage original = package;
    ASSERT_EQ(rig.update(package), 0);
    // Pages 23 down to 6 succeed before the failure, which makes 18.
    EXPECT_EQ(count_lines(rig.reporter.lines, "Update success for bank: "), 18);
    for (int k = 6; k < 24; ++k)
        EXPECT_EQ(rig.device().firmware_page(k), package_page(original, k)) << "page " << k;
    EXPECT_NE(rig.device().firmware_page(5), package_page(original, 5));
    // Page 0 was erased at the start and its turn to be written never came, so it reads as 1024
    // bytes of 0xFF.
    EXPECT_EQ(rig.device().firmware_page(0), std::vector<std::uint8_t>(1024, 0xFF));
    EXPECT_EQ(rig.device().mode(), emu::DeviceMode::BootLoader);
    EXPECT_EQ(rig.device().identity(), "BOOT0301");
    // The single restart is the one that took the device into its boot loader.
    EXPECT_TRUE(rig.recorder.blocks(OP_RESTART).size() == 1) << "no restart into the firmware";
    EXPECT_EQ(package.payload, original.payload);
    const auto first = rig.recorder.blocks(OP_PAGE_WRITE);

    // The device now answers as its boot loader; the update starts over,
    // skips the pages already written and sends page 5 exactly as before.
    ASSERT_EQ(rig.update(package), 0);
    EXPECT_EQ(rig.reporter.lines[1], "Device: BOOT0301");
    EXPECT_EQ(count_lines(rig.reporter.lines, "Update success for bank: "), 0);
    const auto second = rig.recorder.blocks(OP_PAGE_WRITE);
    // Lines and recorded blocks start afresh with each rig.update(), so these four blocks belong
    // to the second run alone. They are page 5; the 18 pages above it were skipped.
    ASSERT_EQ(second.size(), 4u);
    // The last four blocks of the first run are its attempt at page 5. Had the payload been left
    // masked, masking it a second time would have changed these bytes.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), first.end() - 4));
    EXPECT_EQ(package.payload, original.payload);
}

// The switch to the boot loader is requested but the device does not reappear, so the run ends
// with the init error and its progress at 100 of 100.
TEST(FirmwareUpdate, ARestartThatNeverComesBackEndsAtUpdateBegin) {
    emu::DeviceConfig config = device_config();
    config.faults.restart_never_returns = true;
    UpdateRig rig(config);
    FirmwarePackage package = builtin_firmware_package();
    EXPECT_EQ(rig.update(package), 0);
    EXPECT_EQ(rig.reporter.lines.back(), "Update init error.");
    EXPECT_EQ(rig.reporter.steps.back(), std::make_pair(100, 100));
}

// ---- The reader that comes back after the restart ----

namespace readers {

using test::RecordingReporter;
using test::SendRecorder;

// Must differ from kDeviceKey, since the key is what tells the second reader from the one being
// updated.
constexpr std::array<std::uint8_t, 8> kOtherKey = {1, 2, 3, 4, 5, 6, 7, 8};

// The window's choice of reader for one test, forgotten at its end.
struct ChosenReader {
    explicit ChosenReader(const std::string& root) { choose_reader(root); }
    // Runs even when a failed ASSERT leaves the test early, so the choice does not leak into the
    // next test.
    ~ChosenReader() { choose_reader({}); }
};

// Shows the emulated reader at "/emu" while it runs its firmware and at
// "/emu-new" while it is in its boot loader, as a desktop that mounts a
// restarted drive on a new mount point does.
class Remount : public platform::Platform {
  public:
    // Keeps references only, so the wrapped platform and the device must outlive this object.
    Remount(platform::Platform& inner, emu::Device& device) : inner_(inner), device_(device) {}
    std::vector<platform::Volume> list_volumes() override {
        std::vector<platform::Volume> volumes = inner_.list_volumes();
        // The root is worked out from the device's mode on each listing, so the move shows up at
        // the next call after a restart. Volumes with other roots pass through unchanged.
        for (platform::Volume& v : volumes)
            if (v.root == "/emu" && device_.mode() == emu::DeviceMode::BootLoader)
                v.root = "/emu-new";
        return volumes;
    }
    // Joins with the root as shown, so callers get paths under "/emu-new"; open_uncached and
    // write_file turn them back through real().
    std::string join(const std::string& root, const std::string& name) override {
        return inner_.join(root, name);
    }
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        return inner_.open_uncached(real(path));
    }
    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override {
        return inner_.write_file(real(path), data, length);
    }

  private:
    static std::string real(const std::string& path) {
        // "/emu-new" is 8 characters long, so substr(8) keeps the slash and what follows:
        // "/emu-new/X" becomes "/emu/X". The slash in the tested prefix keeps a root that merely
        // begins with "/emu-new" from matching.
        return path.rfind("/emu-new/", 0) == 0 ? "/emu" + path.substr(8) : path;
    }
    platform::Platform& inner_;
    emu::Device& device_;
};

bool any_line(const std::vector<std::string>& lines, const std::string& prefix) {
    return count_lines(lines, prefix) > 0;
}

// A second reader, left in its boot loader, listed before the one updated
// ("/boot-other" sorts first): with another key it gets only the request
// that reads its key; held by another program, not even that. The update
// goes on with its own reader.
TEST(FirmwareUpdateReaders, AnotherReaderInItsBootLoaderIsLeftAlone) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another program" : "another key");
        UpdateRig rig;
        emu::DeviceConfig config = device_config();
        config.key = kOtherKey;
        config.label = "PCE_B";
        config.start_in_boot_loader = true;
        // Shares the rig's clock, so both devices see the same time.
        emu::Device other(config, std::make_unique<emu::NoCard>(), rig.clock);
        rig.emulator.platform().attach(&other, "/boot-other");
        const auto page0 = other.firmware_page(0);
        // Names the reader to update explicitly, because the other one is listed first.
        ChosenReader chosen("/emu");
        // Holds nothing until take() is assigned to it. It lives to the end of the loop pass, so
        // the mount stays locked throughout the update.
        ReaderLock other_program;
        if (held)
            other_program = ReaderLock::take("/boot-other");
        ASSERT_EQ(other_program.held(), held);

        FirmwarePackage package = builtin_firmware_package();
        EXPECT_EQ(rig.update(package), 1);
        // The update has returned 1, but the clock has not been moved on since, so the device
        // still answers as its boot loader.
        EXPECT_EQ(rig.device().identity(), "BOOT0301") << "updated, and restarting";
        EXPECT_EQ(other.trace(), held ? std::vector<std::string>{}
                                      : std::vector<std::string>{"REQUEST_INFO"});
        EXPECT_EQ(other.firmware_page(0), page0);
        EXPECT_EQ(other.mode(), emu::DeviceMode::BootLoader);
        EXPECT_TRUE(any_line(rig.reporter.lines,
                             held ? "A reader/writer in its boot loader is in use by another "
                                    "program; it is left alone: /boot-other (PCE_B)"
                                  : "A reader/writer in its boot loader is not the one being "
                                    "updated; it is left alone: /boot-other (PCE_B)"));
    }
}

// When only the other reader is there after the restart, nothing is
// erased anywhere: the update ends at its start.
TEST(FirmwareUpdateReaders, OnlyAnotherReaderBackMeansNoUpdate) {
    emu::DeviceConfig mine = device_config();
    // Keeps the updated reader away after its restart, leaving "/boot-other" as the sole
    // candidate.
    mine.faults.restart_never_returns = true;
    UpdateRig rig(mine);
    emu::DeviceConfig config = device_config();
    config.key = kOtherKey;
    config.start_in_boot_loader = true;
    emu::Device other(config, std::make_unique<emu::NoCard>(), rig.clock);
    rig.emulator.platform().attach(&other, "/boot-other");
    ChosenReader chosen("/emu");
    FirmwarePackage package = builtin_firmware_package();
    EXPECT_EQ(rig.update(package), 0);
    EXPECT_EQ(rig.reporter.lines.back(), "Update init error.");
    EXPECT_TRUE(rig.recorder.blocks(OP_UPDATE_BEGIN).empty());
    EXPECT_TRUE(rig.recorder.blocks(OP_PAGE_ERASE).empty());
    // The one request is the reading of the key, which is enough to see that this is a different
    // reader.
    EXPECT_EQ(other.trace(), std::vector<std::string>{"REQUEST_INFO"});
}

// The reader comes back on a new mount: it is locked there and updated;
// when another program holds the new mount, nothing is erased.
TEST(FirmwareUpdateReaders, TheSameReaderOnANewMountIsLockedThere) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "new mount held by another program" : "new mount free");
        ManualClock clock;
        emu::InstalledEmulator emulator(std::make_unique<emu::NoCard>(), clock, device_config());
        // Sits between the emulator and the recorder so that the update sees the moving mount. It
        // refers into the emulator, which therefore has to be declared before it.
        Remount remount(emulator.platform(), emulator.device());
        SendRecorder recorder(remount);
        ReaderLock other_program;
        if (held)
            other_program = ReaderLock::take("/emu-new");
        ASSERT_EQ(other_program.held(), held);
        ChosenReader chosen("/emu");
        RecordingReporter reporter;
        FirmwarePackage package = builtin_firmware_package();
        const auto page0 = emulator.device().firmware_page(0);

        EXPECT_EQ(run_firmware_update(reporter, clock, package), held ? 0 : 1);
        if (held) {
            EXPECT_EQ(reporter.lines.back(), "Update init error.");
            EXPECT_TRUE(recorder.blocks(OP_UPDATE_BEGIN).empty());
            EXPECT_TRUE(recorder.blocks(OP_PAGE_ERASE).empty());
            // The opening erase of page 0 must not have happened either, so the old firmware is
            // still whole.
            EXPECT_EQ(emulator.device().firmware_page(0), page0);
            // The choice follows the reader only once it is locked at its new mount; a refused
            // mount leaves it as it was.
            EXPECT_EQ(chosen_reader(), "/emu");
        } else {
            // The reader is announced once, under the mount where the update found it; the move is
            // reported as an ordinary line.
            EXPECT_EQ(reporter.readers, std::vector<std::string>{"/emu (PCE_EMU)"});
            EXPECT_TRUE(any_line(reporter.lines,
                                 "The reader/writer came back at /emu-new (PCE_EMU)"));
            EXPECT_EQ(reporter.lines.back(), "Update firmware successful.");
            EXPECT_EQ(chosen_reader(), "/emu-new") << "the window keeps its reader";
        }
    }
}

} // namespace readers

} // namespace
} // namespace quelpa
