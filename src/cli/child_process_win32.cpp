#ifdef _WIN32
#include "cli/child_process.h"

#include "romtools/utf8_path.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <iterator>
#include <thread>

namespace cli {

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    std::thread outReader;
    std::thread errReader;
    std::string output;
    int status = -1;
};

namespace {

template <typename Take> void readAll(HANDLE pipe, Take take) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        take(buffer, static_cast<std::size_t>(n));
    CloseHandle(pipe);
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::string lastError() {
    return "Windows error " + std::to_string(GetLastError());
}

} // namespace

std::string ownProgram() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (n > 0 && n < std::size(path))
        return quelpa::narrow(std::wstring(path, n));
    return "quelpa-cli.exe";
}

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    wait();
}

std::string ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                LineHandler onErrorLine) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        return lastError();
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        const std::string why = lastError();
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return why;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

    std::wstring line = quoted(quelpa::widen(program));
    for (const std::string& a : args)
        line += L" " + quoted(quelpa::widen(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // The child shares the console, so Ctrl-C there reaches it as well.
    const BOOL started = CreateProcessW(quelpa::widen(program).c_str(), line.data(), nullptr,
                                        nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    const std::string why = started ? std::string() : lastError();
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return why;
    }
    CloseHandle(info.hThread);
    impl_->process = info.hProcess;
    Impl* impl = impl_.get();
    impl->outReader = std::thread([impl, outRead] {
        readAll(outRead, [impl](const char* data, std::size_t n) { impl->output.append(data, n); });
    });
    impl->errReader = std::thread([errRead, onErrorLine] {
        std::string pending;
        readAll(errRead, [&](const char* data, std::size_t n) {
            pending.append(data, n);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string text = pending.substr(0, end);
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
                onErrorLine(text);
                pending.erase(0, end + 1);
            }
        });
        if (!pending.empty())
            onErrorLine(pending);
    });
    return {};
}

void ChildProcess::interrupt() {}

bool ChildProcess::ended() {
    return !impl_->process || WaitForSingleObject(impl_->process, 0) == WAIT_OBJECT_0;
}

int ChildProcess::wait() {
    if (!impl_->process)
        return impl_->status;
    WaitForSingleObject(impl_->process, INFINITE);
    DWORD code = 0;
    impl_->status = GetExitCodeProcess(impl_->process, &code) ? static_cast<int>(code) : -1;
    CloseHandle(impl_->process);
    impl_->process = nullptr;
    if (impl_->outReader.joinable())
        impl_->outReader.join();
    if (impl_->errReader.joinable())
        impl_->errReader.join();
    return impl_->status;
}

const std::string& ChildProcess::output() const {
    return impl_->output;
}

} // namespace cli
#endif
