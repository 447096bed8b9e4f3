#include "flash_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace flashtest {

Bytes pattern(std::size_t n, unsigned seed) {
    // A hash of the offset: no stretch of it repeats another, as none of a
    // card's does (a sawtooth would read as a stuck address line).
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t x = static_cast<std::uint32_t>(i) * 0x9E3779B1u + seed * 0x85EBCA77u;
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 13;
        v[i] = static_cast<std::uint8_t>(x);
    }
    return v;
}

std::string write_file(const std::string& dir, const std::string& name, const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes read_bytes(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    b.resize(std::min(b.size(), n));
    return b;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int count(const std::string& text, const std::string& part) {
    int seen = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++seen;
    return seen;
}

CliRun run_cli(const std::string& dir, const std::string& device,
               const std::vector<std::string>& args, const Interrupt& interrupt) {
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("QUELPA_DEVICE", device.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/xdg-data").c_str(), 1);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        std::vector<std::string> all = {QUELPA_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    if (interrupt.after_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(interrupt.after_ms));
        kill(pid, interrupt.signal);
    } else if (!interrupt.text.empty() || interrupt.give_up_ms > 0) {
        const int looks = interrupt.give_up_ms > 0 ? interrupt.give_up_ms / 10 : 3000;
        bool sent = false;
        for (int i = 0; i < looks && !(ended = waitpid(pid, &status, WNOHANG) == pid); ++i) {
            if (!interrupt.text.empty() &&
                count(read_text(out), interrupt.text) >= interrupt.times) {
                kill(pid, interrupt.signal);
                sent = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended && !sent && interrupt.give_up_ms > 0)
            kill(pid, interrupt.signal);
    }
    if (!ended)
        waitpid(pid, &status, 0);
    CliRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_text(out);
    run.err = read_text(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

std::string CardBox::start(const std::vector<std::string>& next, std::vector<std::string> extra) {
    cards_dir = m.base + "/cards";
    mkdir(cards_dir.c_str(), 0755);
    std::vector<std::string> options = {"--card=flash-v3", "--capacity=256K", "--erase-ms=30",
                                        "--sector-erase-ms=20"};
    for (const std::string& card : next)
        options.push_back("--next-card=" + card);
    options.push_back("--auto-change=" + hand);
    options.push_back("--removed-cards=" + cards_dir);
    options.insert(options.end(), extra.begin(), extra.end());
    return m.start(options);
}

Bytes CardBox::card(int k, std::size_t n) const {
    return read_bytes(cards_dir + "/card-" + std::to_string(k) + ".bin", n);
}

} // namespace flashtest
