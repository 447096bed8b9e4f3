// UpFWThread runs the update on its own thread: its messages arrive through
// `show`, its steps through `set_progress`, and `error` comes last, once.

#include "upfwthread.h"

#include "update_harness.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTranslator>

#include <set>

namespace quelpa {
namespace {

// Filled by the signal handlers in run() while the worker is running, and read by the test after
// the worker has ended.
struct Outcome {
    QStringList shown;
    int progress_signals = 0;
    std::vector<int> errors;
    int after_error = 0; // signals that came after `error`
};

// Direct connections call the handlers at once on the thread that emits, so signals are recorded
// in their true order and no event loop is needed.
Outcome run(UpFWThread& worker) {
    Outcome o;
    QObject::connect(
        &worker, &Worker::show, &worker,
        [&](QString text) {
            o.shown << text;
            o.after_error += o.errors.empty() ? 0 : 1;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &Worker::set_progress, &worker,
        [&](int, int) {
            ++o.progress_signals;
            o.after_error += o.errors.empty() ? 0 : 1;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &Worker::error, &worker, [&](int err) { o.errors.push_back(err); },
        Qt::DirectConnection);
    worker.cancelFlag.storeRelease(1); // Stop pressed before: no effect
    worker.startRun();
    // Waiting for the thread to end comes before `o` is used, since the handlers write to it
    // without a lock.
    EXPECT_TRUE(worker.wait(30000));
    // The handlers refer to the local `o`, so they are cut off before it goes out of scope.
    worker.disconnect();
    return o;
}

TEST(UpFWThread, UpdatesTheDeviceAndEndsWithSuccess) {
    test::UpdateRig rig;
    UpFWThread worker;
    worker.setClock(&rig.clock);
    const Outcome o = run(worker);
    // `error` carries the result, 1 for success and 0 for failure. Comparing the whole list also
    // proves it came exactly once.
    EXPECT_EQ(o.errors, std::vector<int>{1});
    EXPECT_EQ(o.after_error, 0);
    ASSERT_FALSE(o.shown.isEmpty());
    EXPECT_EQ(o.shown.front(), "Start Update firmware.");
    EXPECT_EQ(o.shown.back(), "Update firmware successful.");
    EXPECT_EQ(o.progress_signals, 25);
    // The clock moves only when told to, so the test gives the device 5 s to restart before asking
    // for its new identity.
    rig.clock.wait_ms(5000);
    EXPECT_EQ(rig.device().identity(), "PCE_PCB02_FW302");
}

TEST(UpFWThread, AFailureEndsWithErrorZero) {
    test::UpdateRig rig(test::device_config("XYZ_PCB02_FW301"));
    UpFWThread worker;
    worker.setClock(&rig.clock);
    const Outcome o = run(worker);
    EXPECT_EQ(o.errors, std::vector<int>{0});
    EXPECT_EQ(o.shown.back(), "Device not support.");
}

TEST(UpFWThread, AnAlreadyCurrentDeviceEndsWithSuccess) {
    test::UpdateRig rig(test::device_config("PCE_PCB02_FW302"));
    UpFWThread worker;
    worker.setClock(&rig.clock);
    const Outcome o = run(worker);
    EXPECT_EQ(o.errors, std::vector<int>{1});
    EXPECT_EQ(o.shown.back(), "Device not need update firmware.");
    // A current device gets no command file at all, not even a restart.
    EXPECT_TRUE(rig.recorder.sent.empty());
}

// Every message the update can show has a Chinese translation.
TEST(UpFWThread, EveryMessageIsTranslated) {
    // Holds only the translatable part of each line, so messages that differ in their tail, such
    // as a bank number, count once.
    std::set<std::string> sources;
    // Each call uses a new rig, and each fault is set on a fresh configuration, so one scenario
    // does not hide the messages of another.
    const auto collect = [&](emu::DeviceConfig config, bool no_device = false) {
        test::UpdateRig rig(std::move(config));
        if (no_device)
            rig.emulator.platform().clear();
        FirmwarePackage package = builtin_firmware_package();
        rig.update(package);
        sources.insert(rig.reporter.sources.begin(), rig.reporter.sources.end());
    };
    collect(test::device_config(), true);
    collect(test::device_config());
    collect(test::device_config("PCE_PCB02_FW302"));
    collect(test::device_config("XYZ_PCB02_FW301"));
    emu::DeviceConfig config = test::device_config();
    config.faults.cmd_write_fails = true;
    collect(config);
    config = test::device_config();
    config.boot_loader = "BOOT0205";
    collect(config);
    config = test::device_config();
    config.faults.update_begin_fails = true;
    collect(config);
    config = test::device_config();
    config.faults.bad_firmware_page = 9;
    collect(config);
    // Fixes the number of distinct messages: a scenario that stops reaching its message changes
    // the count instead of quietly shrinking the check below.
    EXPECT_EQ(sources.size(), 18u);

    QTranslator translator;
    ASSERT_TRUE(translator.load(QUELPA_QM_FILE));
    for (const std::string& source : sources) {
        // A missing entry gives an empty string; an entry that merely repeats the source text is
        // caught by the second check.
        const QString chinese = translator.translate("UpFWThread", source.c_str());
        EXPECT_FALSE(chinese.isEmpty()) << source;
        EXPECT_NE(chinese, QString::fromStdString(source)) << source;
    }
}

} // namespace
} // namespace quelpa
