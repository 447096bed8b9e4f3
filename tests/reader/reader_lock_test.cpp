// One program per reader/writer, against the in-process emulated
// reader/writer: the lock itself, and every operation the window's workers
// and the command line run (Info, Dump, Flash, Update) finding the reader
// held by another program: at once a message naming the holder and no
// command sent, or with waiting on, a wait that Stop ends.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "../firmware/update_harness.h"
#include "../operations/recorder.h"
#include "device/platform/file_lock.h"
#include "device/reader_lock.h"
#include "firmware/firmware_package.h"
#include "firmware/firmware_update.h"
#include "flash_card.h"
#include "installed_emulator.h"
#include "operations/dump.h"
#include "operations/flash.h"
#include "operations/info_report.h"
#include "operations/reader_claim.h"

namespace quelpa {
namespace {

using emu::InstalledEmulator;

std::string holder_text() {
    return platform::program_name() + " (process " + std::to_string(platform::process_id()) + ")";
}

TEST(ReaderLock, TheSecondTakerIsToldWhoHoldsItUntilTheHolderLetsGo) {
    ManualClock clock;
    InstalledEmulator emu(std::make_unique<emu::NoCard>(), clock);
    ReaderLock first = ReaderLock::take("/emu");
    ASSERT_TRUE(first.held()) << first.path();
    EXPECT_EQ(first.path().find(platform::runtime_folder()), 0u);

    ReaderLock second = ReaderLock::take("/emu");
    EXPECT_EQ(second.state(), ReaderLock::State::Busy);
    EXPECT_EQ(second.holder(), holder_text());
    EXPECT_TRUE(ReaderLock::take("/other").held()) << "another volume is another reader";

    first = ReaderLock();
    EXPECT_TRUE(ReaderLock::take("/emu").held());
}

struct Op {
    const char* name;
    std::function<bool(Reporter&, Clock&)> run; // true on success
};

std::string image_file() {
    const std::string path =
        ::testing::TempDir() + "quelpa-reader-lock-" + std::to_string(::getpid()) + ".pce";
    std::ofstream(path, std::ios::binary) << std::string(8192, '\x5A');
    return path;
}

std::vector<Op> operations(const std::string& image, const std::string& dump_to) {
    return {
        {"info", [](Reporter& r, Clock&) { return !info_report(r).reader_busy; }},
        {"dump", [dump_to](Reporter& r, Clock&) { return dump_card(dump_to, r).ok; }},
        {"flash",
         [image](Reporter& r, Clock& c) { return flash_cartridge({image, ""}, r, c).ok; }},
        {"update",
         [](Reporter& r, Clock& c) {
             FirmwarePackage package = builtin_firmware_package();
             return run_firmware_update(r, c, package) == 1;
         }},
    };
}

class EveryOperation : public ::testing::Test {
  protected:
    void TearDown() override { set_wait_for_reader(false); }
    const std::string image = image_file();
    const std::string dump_to = ::testing::TempDir() + "quelpa-reader-lock-dump-" +
                                std::to_string(::getpid()) + ".pce";
};

TEST_F(EveryOperation, FindsTheReaderHeldAndSendsNothing) {
    for (const Op& op : operations(image, dump_to)) {
        SCOPED_TRACE(op.name);
        ManualClock clock;
        InstalledEmulator emu(std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock),
                              clock, test::device_config());
        const ReaderLock other = ReaderLock::take("/emu");
        ASSERT_TRUE(other.held());
        test::Recorder r;
        EXPECT_FALSE(op.run(r, clock));
        EXPECT_TRUE(r.saw("The reader/writer is in use by another program: " + holder_text()));
        EXPECT_TRUE(emu.device().trace().empty()) << emu.device().trace().front();
    }
}

TEST_F(EveryOperation, WaitsForTheReaderWhenToldAndStopEndsTheWait) {
    set_wait_for_reader(true);
    for (const Op& op : operations(image, dump_to)) {
        SCOPED_TRACE(op.name);
        ManualClock clock;
        InstalledEmulator emu(std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock),
                              clock, test::device_config());
        const ReaderLock other = ReaderLock::take("/emu");
        test::Recorder r;
        int asked = 0;
        r.stop = [&] { return ++asked > 3; };
        EXPECT_FALSE(op.run(r, clock));
        EXPECT_EQ(asked, 4);
        EXPECT_TRUE(r.saw("Waiting for the reader/writer, in use by another program: " +
                          holder_text()));
        EXPECT_TRUE(emu.device().trace().empty());
    }
}

} // namespace
} // namespace quelpa
