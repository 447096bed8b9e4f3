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

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quelpa::platform {

namespace {

// A byte-range lock on Windows also blocks reads of the locked bytes through other handles. This
// offset, 1 GiB, keeps it clear of the first 511 bytes that a refused caller reads, and a range
// past the end of the file may be locked without making the file grow.
constexpr DWORD kLockOffset = 0x40000000;

// Owns a handle whose lock try_lock_file has already taken, so the lock lasts as long as the
// object and the destructor can unlock without asking.
class WinLock : public FileLock {
public:
    explicit WinLock(HANDLE h) : h_(h) {}
    ~WinLock() override {
        // The unlock has to name the same range as the lock, one byte at kLockOffset. Doing it
        // before CloseHandle frees the range at once. The file stays on disk for the next taker.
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

std::string error_text(DWORD error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the cast pointer, hence the LocalFree below. IGNORE_INSERTS is needed because no
    // arguments are passed for placeholders.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    if (text)
        LocalFree(text);
    // System messages end in a full stop and a line break; cutting them lets the text stand inside
    // a longer message.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : quelpa::narrow(message);
}

} // namespace

// Tries once and never waits for the lock. Every return sets state: Taken comes with a lock, Busy
// and Failed with nullptr. The reason is filled only for Failed, current_owner only for Busy, and
// either pointer may be null.
std::unique_ptr<FileLock> try_lock_file(const std::string& path, const std::string& owner,
                                        LockState& state, std::string* current_owner,
                                        std::string* reason) {
    // Another user's lock file can be opened for reading only; the lock
    // needs no more, and the holder's text is then left as it is.
    bool writable = true;
    // Full sharing lets a second program get as far as LockFileEx instead of failing here.
    // OPEN_ALWAYS keeps existing content, so the holder's text survives until the lock is won.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        writable = false;
        h = CreateFileW(wide(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (reason)
            *reason = path + ": " + error_text(GetLastError());
        state = LockState::Failed;
        return nullptr;
    }
    OVERLAPPED at{};
    at.Offset = kLockOffset;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // Saved at once, because later system calls may overwrite the thread's last error.
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_LOCK_VIOLATION;
        if (!busy && reason)
            *reason = path + ": " + error_text(error);
        if (busy && current_owner) {
            // The new handle still points at the start of the file, so this reads the owner text,
            // cut to 511 bytes. If the read fails, current_owner keeps its old value.
            char text[512] = {};
            DWORD got = 0;
            if (ReadFile(h, text, sizeof text - 1, &got, nullptr))
                current_owner->assign(text, got);
        }
        CloseHandle(h);
        state = busy ? LockState::Busy : LockState::Failed;
        return nullptr;
    }
    // Only the winner of the lock gets here. The old text is cut off first, otherwise a shorter
    // owner would leave the tail of a longer one behind.
    if (writable) {
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        DWORD written = 0;
        WriteFile(h, owner.data(), static_cast<DWORD>(owner.size()), &written, nullptr);
    }
    state = LockState::Taken;
    return std::make_unique<WinLock>(h);
}

// Turns the volume into a lock file path and leaves the locking, with its state and reason rules,
// to try_lock_file. Programs that see the same serial number compete for the same file.
std::unique_ptr<FileLock> try_lock_volume(const std::string& root, const std::string& owner,
                                          LockState& state, std::string* holder,
                                          std::string* reason) {
    // The volume's serial number names the reader whatever letter it got;
    // the lock file lives in the folder every user of the computer shares.
    std::wstring root_dir = wide(root);
    // GetVolumeInformationW wants a root with a trailing backslash, so "E:" gets one added.
    if (root_dir.empty() || (root_dir.back() != L'\\' && root_dir.back() != L'/'))
        root_dir += L'\\';
    DWORD serial = 0;
    if (!GetVolumeInformationW(root_dir.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr,
                               0)) {
        if (reason)
            *reason = root + ": " + error_text(GetLastError());
        state = LockState::Failed;
        return nullptr;
    }
    wchar_t shared[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableW(L"ProgramData", shared, MAX_PATH);
    // Zero means unset or empty. When the buffer is too small the call returns the size it needs
    // and no usable text, so large values are refused too.
    if (n == 0 || n >= MAX_PATH) {
        if (reason)
            *reason = "no folder shared by all users (ProgramData)";
        state = LockState::Failed;
        return nullptr;
    }
    const std::wstring folder = std::wstring(shared) + L"\\Quelpa";
    // The result is ignored because the folder usually exists already; if it cannot be made,
    // opening the lock file fails and gives the reason.
    CreateDirectoryW(folder.c_str(), nullptr);
    char name[32];
    // Padded to eight hex digits: serial 0x1A2B gives reader-00001A2B.lock.
    std::snprintf(name, sizeof name, "\\reader-%08lX.lock", static_cast<unsigned long>(serial));
    return try_lock_file(quelpa::narrow(folder) + name, owner, state, holder, reason);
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
        // GetTempPathW returns a path that already ends in a backslash, so none is added here.
        folder = std::wstring(buffer) + L"Quelpa";
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    // Checks the outcome rather than the creation: an existing folder passes, while a plain file
    // of that name yields an empty string.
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

bool process_running(long pid) {
    // Refused before the cast, which would turn -1 into 4294967295.
    if (pid <= 0)
        return false;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) // a process of another user cannot be opened, but exists
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process object can outlive its process while handles to it are open, so opening it proves
    // nothing yet; the exit code decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace quelpa::platform
