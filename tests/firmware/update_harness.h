#pragma once
// What the update tests share: a reporter that keeps every line and
// progress step, an emulated reader/writer on a manual clock, and a record
// of every command file sent to it.

#include "device/protocol.h"
#include "firmware/firmware_package.h"
#include "firmware/firmware_update.h"
#include "installed_emulator.h"
#include "operations/clock.h"
#include "operations/reporter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelpa::test {

class RecordingReporter : public Reporter {
  public:
    std::vector<std::string> lines;
    std::vector<std::string> sources; // the translatable part of each line
    std::vector<std::pair<int, int>> steps;
    std::vector<std::string> readers; // every reader_used, apart from the lines

    void show(const char* source, const std::string& tail) override {
        lines.push_back(source + tail);
        sources.emplace_back(source);
    }
    void show_raw(const std::string& text) override { lines.push_back(text); }
    void reader_used(const std::string& name) override { readers.push_back(name); }
    void progress(int ile, int max) override { steps.emplace_back(ile, max); }
    bool cancelled() override { return false; }
};

// Passes everything to another platform and keeps each command file written.
class SendRecorder : public platform::Platform {
  public:
    explicit SendRecorder(platform::Platform& inner) : inner_(inner) { platform::install(this); }
    ~SendRecorder() override { platform::install(&inner_); }

    std::vector<std::vector<std::uint8_t>> sent;

    // The blocks of every file sent, in order.
    std::vector<std::vector<std::uint8_t>> blocks(std::uint16_t opcode) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& file : sent)
            for (std::size_t at = 0; at + kBlockSize <= file.size(); at += kBlockSize)
                if (block_opcode(file.data() + at) == opcode)
                    out.emplace_back(file.begin() + at, file.begin() + at + kBlockSize);
        return out;
    }

    std::vector<platform::Volume> list_volumes() override { return inner_.list_volumes(); }
    std::string join(const std::string& root, const std::string& name) override {
        return inner_.join(root, name);
    }
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        return inner_.open_uncached(path);
    }
    platform::WriteResult write_file(const std::string& path, const std::uint8_t* data,
                                     std::size_t length) override {
        sent.emplace_back(data, data + length);
        return inner_.write_file(path, data, length);
    }

  private:
    platform::Platform& inner_;
};

constexpr std::array<std::uint8_t, 8> kDeviceKey = {0x3C, 0xA5, 0x11, 0x7E, 0x90, 0x02, 0xDB, 0x68};

inline emu::DeviceConfig device_config(const std::string& identity = "PCE_PCB02_FW301") {
    emu::DeviceConfig config;
    config.identity = identity;
    config.key = kDeviceKey;
    return config;
}

// One emulated reader/writer on a manual clock, its sends recorded.
struct UpdateRig {
    explicit UpdateRig(emu::DeviceConfig config = device_config())
        : emulator(std::make_unique<emu::NoCard>(), clock, std::move(config)),
          recorder(emulator.platform()) {}

    int update(FirmwarePackage& package) {
        reporter = RecordingReporter();
        recorder.sent.clear();
        return run_firmware_update(reporter, clock, package);
    }
    emu::Device& device() { return emulator.device(); }

    ManualClock clock;
    emu::InstalledEmulator emulator;
    SendRecorder recorder;
    RecordingReporter reporter;
};

} // namespace quelpa::test
