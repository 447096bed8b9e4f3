// The firmware update over a device whose replies are the fuzzer's: the
// identity text, the device key and every page check value come from the
// input, as do failed writes and short or failed reads.
//
// Input: a flags byte, the 16-byte identity, then the replies: after every
// CMD.CMD write the reply at offset 0 of VARNOKIO.DMP becomes the next 8
// input bytes (zeros once the input is used up).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/platform/platform.h"
#include "device/protocol.h"
#include "firmware/firmware_package.h"
#include "firmware/firmware_update.h"
#include "firmware/fw_link.h"
#include "firmware/identity.h"
#include "operations/clock.h"
#include "operations/reporter.h"

using namespace quelpa;

namespace {

constexpr std::size_t kReplyBytes = 8;

// A platform with one removable volume, driven by the input. Low bits of flags_ switch on the
// faults: 1 failed opens, 2 failed writes, 4 short writes, 8 failed reads, 16 short reads. Each
// periodic fault has its own counter, which advances only while its flag is set, so the same input
// fails at the same calls.
class FuzzedDevice : public platform::Platform {
public:
    // The order of the takes is the input format: flags, identity, then replies. The first reply
    // is loaded here, so reads made before any write already see input bytes.
    FuzzedDevice(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        flags_ = take(1)[0];
        const std::vector<std::uint8_t> id = take(kFwIdentitySize);
        std::memcpy(identity_, id.data(), id.size());
        next_reply();
    }

    std::vector<platform::Volume> list_volumes() override {
        platform::Volume v;
        v.root = "/fuzz";
        v.removable = true;
        v.label = "PCE";
        return {v};
    }
    std::string join(const std::string& root, const std::string& name) override {
        return root + "/" + name;
    }
    std::unique_ptr<platform::UncachedFile> open_uncached(const std::string& path) override {
        // Opens 7, 14 and so on fail.
        if ((flags_ & 1) && ++opens_ % 7 == 0)
            return nullptr;
        // The length test comes first because size() - 12 would wrap on a shorter path. Any path
        // not ending in the info file's name is served as the dump.
        return std::make_unique<File>(*this, path.size() >= 12 && path.compare(path.size() - 12, 12, kInfoFileName) == 0);
    }
    platform::WriteResult write_file(const std::string&, const std::uint8_t* data,
                                     std::size_t length) override {
        platform::WriteResult result;
        // Every fifth write fails with a default result and leaves the reply as it was, so the
        // updater reads the earlier one again.
        if ((flags_ & 2) && ++writes_ % 5 == 0)
            return result;
        result.created = true;
        // A short write loses exactly one block, and only if more than one was sent; the reply
        // still advances.
        result.written = (flags_ & 4) && length > kBlockSize ? length - kBlockSize : length;
        if (data == nullptr && length > 0)
            std::abort();
        next_reply();
        return result;
    }

private:
    // Holds a reference to the device rather than a copy of the reply, so a file kept open across
    // a write reads the new reply.
    class File : public platform::UncachedFile {
    public:
        File(FuzzedDevice& device, bool info) : device_(device), info_(info) {}
        long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
            // The count lives in the device, so every third read fails across all open files
            // together.
            if ((device_.flags_ & 8) && ++device_.reads_ % 3 == 0)
                return -1;
            const std::uint64_t size = info_ ? 0x10000 : 0x100000;
            // Must precede the subtraction below, which would wrap for an offset past the end.
            if (offset >= size)
                return 0;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t at = offset + i;
                std::uint8_t value = 0;
                // Only the info file carries the reply and the identity; its other bytes, and the
                // whole dump, read as zero.
                if (info_ && at < kReplyBytes)
                    value = device_.reply_[at];
                else if (info_ && at >= kIdentityOffset && at < kIdentityOffset + kFwIdentitySize)
                    value = device_.identity_[at - kIdentityOffset];
                dst[i] = value;
            }
            // A short read: fewer bytes than asked for.
            return (device_.flags_ & 16) && n > 512 ? static_cast<long>(n - 512) : static_cast<long>(n);
        }

    private:
        FuzzedDevice& device_;
        bool info_;
    };

    // Consumes up to n bytes and pads with zeros, so callers always get n bytes and an exhausted
    // input keeps yielding zero replies.
    std::vector<std::uint8_t> take(std::size_t n) {
        std::vector<std::uint8_t> v(n, 0);
        const std::size_t k = std::min(n, size_);
        std::memcpy(v.data(), data_, k);
        data_ += k;
        size_ -= k;
        return v;
    }
    void next_reply() {
        const std::vector<std::uint8_t> r = take(kReplyBytes);
        std::memcpy(reply_, r.data(), sizeof reply_);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint8_t flags_ = 0;
    std::uint8_t identity_[kFwIdentitySize] = {};
    std::uint8_t reply_[kReplyBytes] = {};
    unsigned opens_ = 0, writes_ = 0, reads_ = 0;
};

// Discards the output but checks how the updater calls it: a source must be given, and progress
// must stay within 0 to max with max above zero.
class QuietReporter : public Reporter {
public:
    void show(const char* source, const std::string&) override {
        if (source == nullptr)
            std::abort();
    }
    void show_raw(const std::string&) override {}
    void progress(int ile, int max) override {
        if (ile < 0 || max <= 0 || ile > max)
            std::abort();
    }
    // No run is cancelled, so the updater goes on until it finishes or gives up by itself.
    bool cancelled() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The limit leaves room for 509 whole replies after the 17 leading bytes (4096 - 17 = 4079,
    // and 4079 / 8 = 509).
    if (size > 4096)
        return 0;
    FuzzedDevice device(data, size);
    platform::install(&device);

    FirmwarePackage package = parse_firmware_package(kBuiltinFirmwarePackage);
    // Copied before the run, which takes package by reference, so the comparison below can detect
    // a payload or page check left changed.
    const FirmwarePackage original = package;
    ManualClock clock;
    QuietReporter reporter;
    const int outcome = run_firmware_update(reporter, clock, package);
    if (outcome != 0 && outcome != 1)
        std::abort();
    // Whatever the device answered, the package is unmasked again.
    if (package.payload != original.payload || package.page_check != original.page_check)
        std::abort();
    // The identity as the link read it is always terminated.
    if (std::strlen(fw_identity()) > kFwIdentitySize)
        std::abort();
    (void)identity_version(fw_identity(), kFwIdentitySize);

    // Done while device, a local, still exists, so the next input does not start with a dangling
    // platform.
    platform::install(nullptr);
    return 0;
}
