// One program per reader/writer, against the in-process emulated
// reader/writer: the lock itself, and every operation the window's workers
// and the command line run (Info, Dump, Flash, Update) finding the reader
// held by another program: at once a message naming the holder and no
// command sent, or with waiting on, a wait that Stop ends.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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

// A real folder stands for a reader's volume here: the lock is the volume's
// own, whatever path names it, whoever asks and whatever their environment.
class VolumeLock : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quelpa-volume-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::chmod(dir.c_str(), 0755); // another user must reach the volume
        volume = dir + "/m";
        std::filesystem::create_directory(volume);
        ::chmod(volume.c_str(), 0755);
        std::filesystem::create_directory_symlink(volume, dir + "/link");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs `take` in a child process (after `prepare`, as the child) and
    // returns the state of the lock it got, or -1 when the child could not
    // prepare.
    static int in_child(const std::function<bool()>& prepare,
                        const std::function<ReaderLock()>& take) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!prepare())
                ::_exit(100);
            ::_exit(static_cast<int>(take().state()));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) != 100 ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
    std::string volume;
};

TEST_F(VolumeLock, EveryPathAndEnvironmentMeetsTheSameLock) {
    ReaderLock first = ReaderLock::take(volume);
    ASSERT_TRUE(first.held()) << first.reason();
    const std::string other_runtime = dir + "/runtime";
    std::filesystem::create_directory(other_runtime);
    const struct {
        const char* name;
        std::string root;
        const char* runtime;
    } cases[] = {
        {"the same path", volume, nullptr},
        {"a trailing slash", volume + "/", nullptr},
        {"a symbolic link", dir + "/link", nullptr},
        {"another runtime folder", volume, other_runtime.c_str()},
        {"no runtime folder", volume, ""},
    };
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        const ReaderLock second = ReaderLock::take(c.root);
        EXPECT_EQ(second.state(), ReaderLock::State::Busy);
        EXPECT_EQ(second.holder(), holder_text());
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Nothing of the lock is left on the volume or beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(volume), {}), 0);

    first = ReaderLock();
    EXPECT_TRUE(ReaderLock::take(dir + "/link").held());
}

TEST_F(VolumeLock, ABindMountOfTheVolumeMeetsTheSameLock) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    const ReaderLock first = ReaderLock::take(volume);
    ASSERT_TRUE(first.held());
    const std::string bound = dir + "/b";
    std::filesystem::create_directory(bound);
    // The child mounts in a namespace of its own, so nothing outlives it.
    const int state = in_child(
        [&] {
            return ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(volume.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0;
        },
        [&] { return ReaderLock::take(bound); });
    if (state < 0)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(state, static_cast<int>(ReaderLock::State::Busy));
}

TEST_F(VolumeLock, AnotherUserMeetsTheSameLock) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing user needs root";
    const ReaderLock first = ReaderLock::take(volume);
    ASSERT_TRUE(first.held());
    auto as_nobody = [] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; };
    EXPECT_EQ(in_child(as_nobody, [&] { return ReaderLock::take(volume); }),
              static_cast<int>(ReaderLock::State::Busy));
}

// The process a lock names may have ended while a program it started holds
// the lock on (it inherited the open folder): the message says so, so the
// user looks for that program instead of the process that is gone.
TEST_F(VolumeLock, AHolderThatHasEndedIsSaidToHaveEnded) {
    {
        const ReaderLock mine = ReaderLock::take(volume);
        ASSERT_TRUE(mine.held());
        const ReaderLock second = ReaderLock::take(volume);
        EXPECT_EQ(second.holder(), holder_text());
        EXPECT_FALSE(second.holder_ended()) << "this process is running";
    }
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const ReaderLock lock = ReaderLock::take(volume);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::close(pipe_fds[1]);
            ::pause(); // holds the inherited lock until the test ends it
            ::_exit(0);
        }
        const int sent = ::write(pipe_fds[1], &grandchild, sizeof grandchild);
        ::_exit(lock.held() && sent == sizeof grandchild ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    pid_t grandchild = -1;
    const bool got = ::read(pipe_fds[0], &grandchild, sizeof grandchild) == sizeof grandchild;
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const ReaderLock lock = ReaderLock::take(volume);
    EXPECT_EQ(lock.state(), ReaderLock::State::Busy);
    EXPECT_NE(lock.holder().find("(process " + std::to_string(child) + ")"), std::string::npos)
        << lock.holder();
    EXPECT_TRUE(lock.holder_ended());
    test::Recorder r;
    ManualClock clock;
    ReaderLock claimed;
    EXPECT_FALSE(claim_reader(claimed, volume, r, clock));
    EXPECT_TRUE(r.saw("That process has ended; a program it started still holds the "
                      "reader/writer."));
    // Not this process's child (its parent has ended): its end is seen on
    // the lock alone.
    ::kill(grandchild, SIGKILL);
    bool freed = false;
    for (int i = 0; i < 250 && !freed; ++i) {
        freed = ReaderLock::take(volume).held();
        if (!freed)
            ::usleep(20000);
    }
    EXPECT_TRUE(freed) << "free once the program that held it ended";
}

TEST_F(VolumeLock, ALockThatCannotBeTakenRefusesTheRunAndSaysWhy) {
    ManualClock clock;
    const std::string missing = dir + "/gone";
    const ReaderLock lock = ReaderLock::take(missing);
    EXPECT_EQ(lock.state(), ReaderLock::State::Failed);
    EXPECT_NE(lock.reason().find("No such file"), std::string::npos) << lock.reason();
    test::Recorder r;
    ReaderLock claimed;
    EXPECT_FALSE(claim_reader(claimed, missing, r, clock));
    EXPECT_TRUE(r.saw("The reader/writer could not be reserved for this run, so nothing was sent "
                      "to it: " +
                      missing + ": No such file or directory"));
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

// The other program's long replies may cover the identity the reader is
// found by: the run still says the reader is in use, once, and not that
// there is none.
TEST_F(EveryOperation, AReaderHeldWhileItsIdentityIsHiddenIsInUseNotMissing) {
    for (const Op& op : operations(image, dump_to)) {
        SCOPED_TRACE(op.name);
        ManualClock clock;
        emu::DeviceConfig config = test::device_config();
        config.faults.identity_hidden = true;
        InstalledEmulator emu(std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock),
                              clock, config);
        const ReaderLock other = ReaderLock::take("/emu");
        test::Recorder r;
        EXPECT_FALSE(op.run(r, clock));
        EXPECT_TRUE(r.saw("The reader/writer is in use by another program: " + holder_text()));
        for (const char* missing :
             {"Can not find device.", "Can not open device.", "Can not found device Driver."})
            EXPECT_FALSE(r.saw(missing)) << missing;
        EXPECT_TRUE(emu.device().trace().empty());
    }
}

TEST_F(EveryOperation, ALockFileThatCannotBeMadeRefusesTheRunAndSendsNothing) {
    // What stands where the in-process reader's lock file goes: a folder,
    // or a link to somewhere else.
    const std::string elsewhere = ::testing::TempDir() + "quelpa-lock-elsewhere";
    for (const bool folder : {true, false}) {
        for (const Op& op : operations(image, dump_to)) {
            SCOPED_TRACE(std::string(op.name) + (folder ? " over a folder" : " over a link"));
            ManualClock clock;
            InstalledEmulator emu(std::make_unique<emu::FlashCard>(emu::FlashCardConfig{}, clock),
                                  clock, test::device_config());
            const std::string path = reader_lock_path("/emu");
            if (folder)
                std::filesystem::create_directory(path);
            else
                std::filesystem::create_symlink(elsewhere, path);
            test::Recorder r;
            EXPECT_FALSE(op.run(r, clock));
            EXPECT_TRUE(r.saw_prefix("The reader/writer could not be reserved for this run, so "
                                     "nothing was sent to it: " +
                                     path));
            EXPECT_TRUE(emu.device().trace().empty());
            std::filesystem::remove(path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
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
