#include "firmware/firmware_update.h"

#include "device/protocol.h"
#include "firmware/fw_link.h"
#include "firmware/identity.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"
#include "romtools/html_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quelpa {

namespace {

constexpr int kPackageVersion = 302;

// The payload masked with the device key for as long as this object lives.
class MaskedPayload {
  public:
    MaskedPayload(FirmwarePackage& package, const std::uint8_t* key) : package_(package) {
        std::memcpy(key_, key, sizeof key_);
        apply();
    }
    ~MaskedPayload() { apply(); }
    MaskedPayload(const MaskedPayload&) = delete;
    MaskedPayload& operator=(const MaskedPayload&) = delete;

  private:
    void apply() {
        for (std::size_t i = 0; i < package_.payload.size(); ++i)
            package_.payload[i] ^= key_[i % kDeviceKeySize];
    }
    FirmwarePackage& package_;
    std::uint8_t key_[kDeviceKeySize];
};

int fail(Reporter& r, const char* message) {
    if (message)
        r.show(message);
    r.progress(1, 1);
    return 0;
}

// The identity up to its first zero byte, with bytes that are not printable
// ASCII shown as '?', so a device cannot put control characters or markup
// into the console.
std::string identity_text(const char* identity) {
    std::string text;
    for (std::size_t i = 0; i < kFwIdentitySize && identity[i] != 0; ++i) {
        const char c = identity[i];
        text += (c >= ' ' && c <= '~' && c != '<' && c != '>' && c != '&') ? c : '?';
    }
    return text;
}

bool identity_fits(const char* identity, const FirmwarePackage& package) {
    if (package.model_id.size() >= kIdentityModelLength &&
        std::memcmp(identity, package.model_id.data(), kIdentityModelLength) == 0)
        return true;
    return std::memcmp(identity, "BOOT", 4) == 0 && std::memcmp(identity + 4, "0301", 4) == 0;
}

std::uint32_t boot_page_address(std::size_t i) {
    return kBootLoaderBase + static_cast<std::uint32_t>(kFirmwarePageSize * i);
}

std::uint32_t firmware_page_address(std::size_t k) {
    return kFirmwareBase + static_cast<std::uint32_t>(kFirmwarePageSize * k);
}

std::string without_trailing_separator(std::string root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return root;
}

// The reader being updated as it was before its restart: the volume it was
// found and locked on, and its device key (kept in memory only, never shown).
struct UpdatedReader {
    std::string root;
    const std::uint8_t* key = nullptr;
    ReaderLock* lock = nullptr; // the lock of the volume it is on now
    bool said_busy = false;
    // Volumes that hold another reader: asked for their key once, then left
    // alone for the rest of the run.
    std::vector<std::string> others;
};

// Whether the device in its boot loader on `volume` (fw_root()) is the
// reader being updated. A volume other than the one locked before the
// restart is locked first; one another program holds gets nothing, and one
// that is another reader (another key) gets only the info request that
// reads its key. On success the lock of the new volume replaces the old.
bool is_updated_reader(const platform::Volume& volume, UpdatedReader& reader, Reporter& r) {
    const std::string root = without_trailing_separator(volume.root);
    if (std::find(reader.others.begin(), reader.others.end(), root) != reader.others.end())
        return false;
    const bool same_volume = root == without_trailing_separator(reader.root);
    ReaderLock lock;
    if (!same_volume) {
        lock = ReaderLock::take(volume.root);
        if (!lock.held()) {
            if (!reader.said_busy)
                r.show(QT_TRANSLATE_NOOP("UpFWThread", "A reader/writer in its boot loader is "
                                                       "in use by another program; it is left "
                                                       "alone: "),
                       html_escape(reader_name(volume.root, volume.label)));
            reader.said_busy = true;
            return false;
        }
    }
    std::uint8_t key[kDeviceKeySize] = {};
    if (!fw_request_info(key, sizeof key) ||
        std::memcmp(key, reader.key, kDeviceKeySize) != 0) {
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "A reader/writer in its boot loader is not "
                                               "the one being updated; it is left alone: "),
               html_escape(reader_name(volume.root, volume.label)));
        reader.others.push_back(root);
        return false;
    }
    if (!same_volume) {
        *reader.lock = std::move(lock);
        reader.root = volume.root;
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "The reader/writer came back at "),
               html_escape(reader_name(volume.root, volume.label)));
    }
    return true;
}

// Looks once at every volume with a device in its boot loader; true when
// one is the reader being updated and UPDATE_BEGIN reached it.
bool look_for_boot_loader(UpdatedReader& reader, Reporter& r) {
    for (const platform::Volume& volume : fw_volumes(false)) {
        if (!fw_use_volume(volume, "BOO"))
            continue;
        if (is_updated_reader(volume, reader, r))
            return fw_update_begin() != 0;
    }
    fw_forget_device();
    return false;
}

// Looks for the device in its boot loader and starts the update there, for
// up to kRebootLookMs. It may come back under another volume (mounted again
// elsewhere), so the volumes are searched again, for a "BOOT" identity, and
// only the same reader, locked by this run, is written.
bool boot_loader_back(UpdatedReader& reader, Reporter& r, Clock& clock) {
    const std::int64_t start = clock.now_ms();
    bool said = false;
    for (;;) {
        if (look_for_boot_loader(reader, r))
            return true;
        if (clock.now_ms() - start >= kRebootLookMs || r.cancelled())
            return false;
        if (!said) {
            r.show(QT_TRANSLATE_NOOP("UpFWThread",
                                     "Waiting for the device to come back (up to 30 s)..."));
            said = true;
        }
        clock.wait_ms(kRebootLookStepMs);
    }
}

} // namespace

int run_firmware_update(Reporter& r, Clock& clock, FirmwarePackage& package) {
    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Start Update firmware."));

    if (several_readers(r))
        return fail(r, nullptr);
    if (!fw_find_device(0, nullptr)) {
        if (report_denied_readers(r) > 0)
            return fail(r, nullptr);
        // Another program's commands hide the identity of the reader it holds.
        if (report_busy_reader(r)) {
            r.progress(1, 1);
            return 0;
        }
        return fail(r, QT_TRANSLATE_NOOP("UpFWThread", "Can not found device Driver."));
    }
    ReaderLock lock;
    if (!claim_reader(lock, fw_root(), r, clock)) {
        r.progress(1, 1);
        return 0;
    }
    r.reader_used(html_escape(reader_name(fw_root(), fw_label())));
    const char* identity = fw_identity();
    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Device: "), identity_text(identity));

    const int package_version = package.version() > 0 ? package.version() : kPackageVersion;
    // Already current: nothing to write, and nothing is sent.
    if (identity_version(identity, kFwIdentitySize) >= package_version) {
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "Device not need update firmware."));
        r.progress(1, 1);
        return 1;
    }
    if (!identity_fits(identity, package))
        return fail(r, QT_TRANSLATE_NOOP("UpFWThread", "Device not support."));

    std::uint8_t key[kDeviceKeySize] = {};
    if (!fw_request_info(key, sizeof key))
        return fail(r, QT_TRANSLATE_NOOP("UpFWThread",
                                         "The device key could not be read; the firmware was "
                                         "not changed."));

    // Every boot loader page is read, also after a mismatch.
    bool boot_loader_fits = true;
    for (std::size_t i = 0; i < kFirmwareBootPages; ++i)
        if (fw_page_check(boot_page_address(i)) != package.boot_check[i])
            boot_loader_fits = false;
    if (!boot_loader_fits)
        return fail(r, QT_TRANSLATE_NOOP("UpFWThread", "Bootloader not support"));

    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Try reboot to bootloader please wait...."));
    fw_set_boot_target(BootTarget::BootLoader);
    fw_restart();
    r.show(QT_TRANSLATE_NOOP("UpFWThread", "System reboot, please wait 5 s...."));
    // The countdown first; then the reader is looked for (boot_loader_back).
    for (int n = kRebootCountdownSteps - 1; n >= 0; --n) {
        clock.wait_ms(kRebootStepMs);
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "System reboot...."), std::to_string(n) + "s");
    }

    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Start update firmware."));
    UpdatedReader reader;
    reader.root = fw_root();
    reader.key = key;
    reader.lock = &lock;
    if (!boot_loader_back(reader, r, clock)) {
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "Update init error."));
        r.progress(100, 100);
        return 0;
    }

    {
        MaskedPayload masked(package, key);
        r.show(QT_TRANSLATE_NOOP("UpFWThread", "Updating..."));
        // Page 0 holds the firmware's start: erased first and written last,
        // so an interrupted update never leaves a startable half-old image.
        fw_page_erase(firmware_page_address(0));
        clock.wait_ms(kPageEraseWaitMs);

        int step = 0;
        for (int k = static_cast<int>(kFirmwarePages) - 1; k >= 0; --k) {
            ++step;
            const std::uint32_t address = firmware_page_address(static_cast<std::size_t>(k));
            const std::uint16_t expected = package.page_check[static_cast<std::size_t>(k)];
            if (fw_page_check(address) != expected) {
                fw_page_erase(address);
                clock.wait_ms(kPageEraseWaitMs);
                fw_page_write(address, package.payload.data() + kFirmwarePageSize * k,
                              kFirmwarePageSize);
                if (fw_page_check(address) != expected) {
                    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Error Write Firmware: "),
                           std::to_string(k));
                    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Upgrade firmware failed!"));
                    r.progress(1, 1);
                    return 0; // `masked` restores the payload
                }
                r.show(QT_TRANSLATE_NOOP("UpFWThread", "Update success for bank: "),
                       std::to_string(k));
            }
            r.progress(step, static_cast<int>(kFirmwarePages));
        }

        fw_set_boot_target(BootTarget::Firmware);
        fw_restart();
    }
    // The window keeps talking to the reader it chose, wherever it is now.
    if (!chosen_reader().empty())
        choose_reader(reader.root);
    r.show(QT_TRANSLATE_NOOP("UpFWThread", "Update firmware successful."));
    r.progress(100, 100);
    return 1;
}

} // namespace quelpa
