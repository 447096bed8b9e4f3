#include "cli/child_process.h"

#include "cli/child_process_os.h"

#include <thread>

namespace cli {

struct ChildProcess::Impl {
    os::Handle process{};
    bool running = false; // started and not yet waited for
    bool ended = false;   // running, and seen to end
    int status = -1;
    std::thread outReader;
    std::thread errReader;
    std::string output;
};

namespace {

// Reads `pipe` to its end, handing each piece to `take`; closes it.
template <typename Take> void readAll(os::Handle pipe, Take take) {
    char buffer[4096];
    for (std::size_t n; (n = os::read(pipe, buffer, sizeof buffer)) > 0;)
        take(buffer, n);
    os::closePipe(pipe);
}

// Hands each line of `pipe` to `onLine` as it comes, without its line end
// ("\n" or "\r\n"); a last line without one as well.
void readLines(os::Handle pipe, const ChildProcess::LineHandler& onLine) {
    std::string pending;
    readAll(pipe, [&](const char* data, std::size_t n) {
        pending.append(data, n);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string text = pending.substr(0, end);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            onLine(text);
            pending.erase(0, end + 1);
        }
    });
    if (!pending.empty())
        onLine(pending);
}

// One argument as the C runtime's command-line parser reads it back: quoted
// when it holds a space, a tab or a quote (or is empty), a quote and the
// backslashes before it escaped.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

} // namespace

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = quoted(program);
    for (const std::string& a : args)
        line += " " + quoted(a);
    return line;
}

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    wait();
}

std::string ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                LineHandler onErrorLine) {
    os::Started started;
    if (std::string why = os::start(program, args, started); !why.empty())
        return why;
    impl_->process = started.process;
    impl_->running = true;
    Impl* impl = impl_.get();
    impl->outReader = std::thread([impl, pipe = started.output] {
        readAll(pipe, [impl](const char* data, std::size_t n) { impl->output.append(data, n); });
    });
    impl->errReader =
        std::thread([pipe = started.errors, onErrorLine] { readLines(pipe, onErrorLine); });
    return {};
}

void ChildProcess::interrupt() {
    if (impl_->running && !impl_->ended)
        os::interrupt(impl_->process);
}

bool ChildProcess::ended() {
    if (!impl_->running || impl_->ended)
        return true;
    impl_->ended = os::hasEnded(impl_->process, impl_->status);
    return impl_->ended;
}

int ChildProcess::wait() {
    if (!impl_->running)
        return impl_->status;
    if (!impl_->ended)
        impl_->status = os::waitForEnd(impl_->process);
    os::release(impl_->process);
    impl_->running = false;
    impl_->ended = false;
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
