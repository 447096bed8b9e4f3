#pragma once
// Runs quelpa-cli as a separate process from a test, in a temporary folder of
// the test's own, and hands back its exit status, stdout and stderr.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quelpa::testing {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int status;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Single-quotes `s` for the shell.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program the tests run: quelpa-cli of this build, or the command that
// QUELPA_TEST_CLI names (the Windows build's quelpa-cli.exe under wine).
inline std::string cliProgram() {
    const char* other = std::getenv("QUELPA_TEST_CLI");
    return other && *other ? std::string(other) : std::string(QUELPA_CLI);
}

// A fixture with a fresh folder per test, removed afterwards.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quelpa-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs `program` (quelpa-cli unless told otherwise) in the test folder;
    // `prefix` goes before it in the shell (environment settings, ulimit).
    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "",
                const std::string& program = cliProgram()) {
        // Learned card checksums stay in the test folder.
        std::string cmd = "cd " + quote(dir.string()) + " && XDG_DATA_HOME=" +
                          quote((dir / ".data").string()) + " " + prefix + "exec " +
                          quote(program);
        for (const auto& a : args)
            cmd += " " + quote(a);
        cmd += " >" + quote((dir / ".out").string()) + " 2>" + quote((dir / ".err").string()) +
               " </dev/null";
        const int raw = std::system(cmd.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
        std::filesystem::remove(dir / ".out");
        std::filesystem::remove(dir / ".err");
        return r;
    }
    // Writes a file into the test folder and returns its name.
    std::string put(const std::string& name, const Bytes& data) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return name;
    }
    Bytes bytes(const std::string& name) {
        const std::string s = slurp(dir / name);
        return Bytes(s.begin(), s.end());
    }
    // The names in the test folder, sorted.
    std::vector<std::string> names() {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    std::filesystem::path dir;
};

} // namespace quelpa::testing
