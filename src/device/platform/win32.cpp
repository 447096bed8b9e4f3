// The device link's OS layer on Windows.
//
// Volumes: the drive letters of GetLogicalDrives in order A..Z; a drive is
// removable when GetDriveTypeW says so, and only removable drives have their
// label read (GetVolumeInformationW). Fixed disks are listed but never
// touched further.
//
// Paths are UTF-8 inside the program and go to the wide-character API, so
// host files whose names lie outside the ANSI code page open too.
//
// Reads: CreateFileW with FILE_FLAG_NO_BUFFERING, so every read reaches the
// device, which computes its files on every read. Unbuffered reads need
// sector-aligned buffers, offsets and lengths; the buffer is ours and
// page-aligned, the callers keep offsets and lengths at multiples of 512.
//
// Writes: CREATE_ALWAYS with FILE_FLAG_WRITE_THROUGH, one WriteFile, then
// FlushFileBuffers, so CMD.CMD has reached the device when write_file returns.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cstdlib>
#include <windows.h>

#include "device/platform/platform.h"
#include "romtools/utf8_path.h"

#include <algorithm>
#include <cstring>

namespace quelpa::platform {

namespace {

// Keeps Windows from asking the user to insert a medium into an empty card
// reader slot while volumes are probed.
class QuietErrors {
public:
    QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
    ~QuietErrors() { SetThreadErrorMode(old_, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    DWORD old_ = 0;
};

class PageBuffer {
public:
    PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() {
        if (data_)
            VirtualFree(data_, 0, MEM_RELEASE);
    }

    std::uint8_t* get(std::size_t size) {
        if (size > size_) {
            if (data_)
                VirtualFree(data_, 0, MEM_RELEASE);
            size_ = 0;
            data_ = static_cast<std::uint8_t*>(
                VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            if (data_)
                size_ = size;
        }
        return data_;
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

class Win32UncachedFile : public UncachedFile {
public:
    explicit Win32UncachedFile(HANDLE handle) : handle_(handle) {}
    ~Win32UncachedFile() override { CloseHandle(handle_); }
    Win32UncachedFile(const Win32UncachedFile&) = delete;
    Win32UncachedFile& operator=(const Win32UncachedFile&) = delete;

    long read_at(std::uint8_t* dst, std::size_t length, std::uint64_t offset) override {
        if (length == 0)
            return 0;
        const std::size_t rounded = (length + 511) / 512 * 512;
        std::uint8_t* buffer = bounce_.get(rounded);
        if (!buffer || rounded > 0x7FFFFFFF)
            return -1;
        std::size_t done = 0;
        while (done < rounded) {
            OVERLAPPED at;
            std::memset(&at, 0, sizeof at);
            const std::uint64_t pos = offset + done;
            at.Offset = static_cast<DWORD>(pos & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(pos >> 32);
            DWORD got = 0;
            if (!ReadFile(handle_, buffer + done, static_cast<DWORD>(rounded - done), &got, &at)) {
                if (GetLastError() == ERROR_HANDLE_EOF)
                    break;
                if (done == 0)
                    return -1;
                break;
            }
            if (got == 0)
                break;
            done += got;
            // Past the end of the file an unbuffered read comes back short.
            if (done % 512 != 0)
                break;
        }
        const std::size_t copied = std::min(done, length);
        std::memcpy(dst, buffer, copied);
        return static_cast<long>(copied);
    }

private:
    HANDLE handle_;
    PageBuffer bounce_;
};

class Win32Platform : public Platform {
public:
    // %APPDATA%\Quelpa.
    std::string data_dir() override {
        const wchar_t* appdata = _wgetenv(L"APPDATA");
        if (!appdata || !*appdata)
            return {};
        return narrow(appdata) + "\\Quelpa";
    }
    std::vector<Volume> list_volumes() override {
        QuietErrors quiet;
        std::vector<Volume> volumes;
        const DWORD mask = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if (!(mask & (1u << i)))
                continue;
            Volume v;
            v.letter = i;
            v.root = std::string(1, static_cast<char>('A' + i)) + ":";
            // The drive functions want the root directory with its backslash;
            // "E:" alone names the current directory of drive E.
            const std::wstring root_dir = widen(v.root + "\\");
            v.removable = GetDriveTypeW(root_dir.c_str()) == DRIVE_REMOVABLE;
            if (v.removable) {
                wchar_t label[MAX_PATH + 1];
                std::memset(label, 0, sizeof label);
                if (GetVolumeInformationW(root_dir.c_str(), label, MAX_PATH, nullptr, nullptr,
                                          nullptr, nullptr, 0))
                    v.label = narrow(label);
            }
            volumes.push_back(std::move(v));
        }
        return volumes;
    }

    std::string join(const std::string& root, const std::string& name) override {
        return root + "\\" + name;
    }

    std::unique_ptr<UncachedFile> open_uncached(const std::string& path) override {
        QuietErrors quiet;
        HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return nullptr;
        return std::make_unique<Win32UncachedFile>(h);
    }

    bool access_denied(const std::string& path) override {
        QuietErrors quiet;
        HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return false;
        }
        return GetLastError() == ERROR_ACCESS_DENIED;
    }

    WriteResult write_file(const std::string& path, const std::uint8_t* data,
                           std::size_t length) override {
        QuietErrors quiet;
        WriteResult result;
        HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return result;
        result.created = true;
        std::size_t done = 0;
        while (done < length) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 0x40000000));
            DWORD wrote = 0;
            if (!WriteFile(h, data + done, chunk, &wrote, nullptr) || wrote == 0)
                break;
            done += wrote;
        }
        bool flushed = FlushFileBuffers(h) != 0;
        if (!CloseHandle(h))
            flushed = false;
        result.written = flushed ? done : 0;
        return result;
    }
};

} // namespace

Platform& native() {
    static Win32Platform platform;
    return platform;
}

} // namespace quelpa::platform
