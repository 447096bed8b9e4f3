// File locks on Windows: LockFileEx on one byte far behind the file's text,
// so others can still read who holds it. The system drops the lock when the
// holder's handle closes, also when its process ends.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "device/platform/file_lock.h"
#include "romtools/utf8_path.h"

#include <cstdlib>
#include <cstring>

namespace quelpa::platform {

namespace {

constexpr DWORD kLockOffset = 0x40000000;

class WinLock : public FileLock {
public:
    explicit WinLock(HANDLE h) : h_(h) {}
    ~WinLock() override {
        OVERLAPPED at{};
        at.Offset = kLockOffset;
        UnlockFileEx(h_, 0, 1, 0, &at);
        CloseHandle(h_);
    }

private:
    HANDLE h_;
};

std::wstring wide(const std::string& utf8) {
    return quelpa::widen(utf8);
}

} // namespace

std::unique_ptr<FileLock> try_lock_file(const std::string& path, const std::string& owner,
                                        LockState& state, std::string* current_owner) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        state = LockState::Failed;
        return nullptr;
    }
    OVERLAPPED at{};
    at.Offset = kLockOffset;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        if (busy && current_owner) {
            char text[512] = {};
            DWORD got = 0;
            if (ReadFile(h, text, sizeof text - 1, &got, nullptr))
                current_owner->assign(text, got);
        }
        CloseHandle(h);
        state = busy ? LockState::Busy : LockState::Failed;
        return nullptr;
    }
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    DWORD written = 0;
    WriteFile(h, owner.data(), static_cast<DWORD>(owner.size()), &written, nullptr);
    state = LockState::Taken;
    return std::make_unique<WinLock>(h);
}

std::string runtime_folder() {
    // The user's own local application data, else the user's temporary folder.
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    std::wstring folder;
    if (n > 0 && n < MAX_PATH) {
        folder = std::wstring(buffer) + L"\\Quelpa";
    } else {
        n = GetTempPathW(MAX_PATH, buffer);
        if (n == 0 || n >= MAX_PATH)
            return {};
        folder = std::wstring(buffer) + L"Quelpa";
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return quelpa::narrow(folder);
}

std::string program_name() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0)
        return "unknown program";
    std::wstring text(path, n);
    const std::size_t slash = text.find_last_of(L"\\/");
    return quelpa::narrow(slash == std::wstring::npos ? text : text.substr(slash + 1));
}

long process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

} // namespace quelpa::platform
