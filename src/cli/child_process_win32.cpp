/*
 * Starts a child with CreateProcessW, its standard output and error each on an anonymous pipe, and
 * reads and waits for it through Win32 handles. start() passes three open handles to the caller:
 * the two reading ends go back through closePipe() and the process through release(), once its
 * exit code has been fetched.
 */
#ifdef _WIN32
#include "cli/child_process.h"
#include "cli/child_process_os.h"

#include "romtools/utf8_path.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <iterator>

namespace cli {

namespace {

std::string lastError() {
    return "Windows error " + std::to_string(GetLastError());
}

} // namespace

std::string ownProgram() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    // A result equal to the buffer's size means the path was cut off, so it is not used.
    if (n > 0 && n < std::size(path))
        return quelpa::narrow(std::wstring(path, n));
    return "quelpa-cli.exe";
}

namespace os {

std::string start(const std::string& program, const std::vector<std::string>& args,
                  Started& started) {
    // The TRUE makes the handles created with this inheritable, which the child needs for its
    // standard streams.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        return lastError();
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        // Fetched before the handles are closed, since those calls may replace the last error.
        const std::string why = lastError();
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return why;
    }
    // Both ends were created inheritable; the reading ends are for this process alone.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

    // CreateProcessW may write to the command line it is given, so it needs a buffer of its own
    // that can be changed.
    std::wstring line = quelpa::widen(commandLine(program, args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // The child shares the console, so Ctrl-C there reaches it as well.
    const BOOL created = CreateProcessW(quelpa::widen(program).c_str(), line.data(), nullptr,
                                        nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    const std::string why = created ? std::string() : lastError();
    // The child has its own copies now. With these left open, ReadFile would wait on after the
    // child had ended instead of reporting the end.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!created) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return why;
    }
    // Only the process handle is needed for waiting and for the exit code.
    CloseHandle(info.hThread);
    started = {info.hProcess, outRead, errRead};
    return {};
}

std::size_t read(Handle pipe, char* buffer, std::size_t size) {
    DWORD n = 0;
    // ReadFile also fails when the last writing end is closed, so the ordinary end of the output
    // arrives here too.
    if (!ReadFile(pipe, buffer, static_cast<DWORD>(size), &n, nullptr))
        return 0;
    return n;
}

void closePipe(Handle pipe) {
    CloseHandle(pipe);
}

// The console delivers Ctrl-C to the child already.
void interrupt(Handle) {}

bool hasEnded(Handle process, int& status) {
    // A timeout of 0 asks for the state without waiting.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    status = GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
    return true;
}

int waitForEnd(Handle process) {
    WaitForSingleObject(process, INFINITE);
    // The exit code is read only after the wait, when it is final.
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

void release(Handle process) {
    CloseHandle(process);
}

} // namespace os

} // namespace cli
#endif
