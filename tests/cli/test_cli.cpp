// quelpa-cli end to end: stdout, stderr, exit status and the files it writes.
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A plain-form image: reset vector 0xE000, SEI at offset 0.
Bytes plainImage(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + (i >> 17));
    v[0] = 0x78;
    v[0x1FFE] = 0x00;
    v[0x1FFF] = 0xE0;
    return v;
}

Bytes reversed(Bytes v) {
    for (auto& b : v)
        b = quelpa::reverseBits(b);
    return v;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quelpa-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs quelpa-cli in the test folder; `prefix` goes before it in the shell.
    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "") {
        std::string cmd =
            "cd " + quote(dir.string()) + " && " + prefix + "exec " + quote(QUELPA_CLI);
        for (const auto& a : args)
            cmd += " " + quote(a);
        cmd += " >" + quote((dir / ".out").string()) + " 2>" + quote((dir / ".err").string());
        const int raw = std::system(cmd.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
        fs::remove(dir / ".out");
        fs::remove(dir / ".err");
        return r;
    }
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
    std::vector<std::string> names() {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path dir;
};

} // namespace

TEST_F(Cli, HelpEverywhere) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: quelpa-cli COMMAND"), std::string::npos);
    EXPECT_NE(r.out.find("convert"), std::string::npos);
    EXPECT_EQ(r.err, "");

    r = run({"convert", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: quelpa-cli convert IN OUT [--to pce|tgx] [--mirror]", 0), 0u);
    EXPECT_EQ(r.err, "");

    r = run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
    put("in.pce", plainImage(0x20000));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"frobnicate"}, "quelpa-cli: unknown command 'frobnicate'"},
        {{"convert"}, "quelpa-cli convert: missing input and output file"},
        {{"convert", "in.pce"}, "quelpa-cli convert: missing output file"},
        {{"convert", "in.pce", "out.pce", "more"}, "unexpected argument 'more'"},
        {{"convert", "in.pce", "out.pce", "--bogus"}, "unknown option '--bogus'"},
        {{"convert", "in.pce", "out.pce", "--to", "snes"}, "--to takes pce or tgx, not 'snes'"},
        {{"convert", "in.pce", "out.pce", "--to"}, "option '--to' needs a value"},
        {{"convert", "in.pce", "out.pce", "--mirror=yes"}, "option '--mirror' takes no value"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"in.pce"}) << "nothing written";
}

TEST_F(Cli, ConvertsWithTheSingleFileRules) {
    const Bytes plain = plainImage(0x60000);
    Bytes headed(512, 0xEE);
    headed.insert(headed.end(), plain.begin(), plain.end());
    put("plain.pce", plain);
    put("headed.pce", headed);
    put("tgx.pce", reversed(plain));

    Outcome r = run({"convert", "plain.pce", "out.pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "plain.pce (393216 bytes, PC Engine form) -> out.pce (393216 bytes, PC Engine "
                     "form, no header)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bytes("out.pce"), plain);

    r = run({"convert", "headed.pce", "out.pce", "--to", "tgx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "headed.pce (393728 bytes, PC Engine form) -> out.pce (393216 bytes, "
                     "TurboGrafx-16 form, 512-byte header stripped)\n");
    EXPECT_EQ(bytes("out.pce"), reversed(plain)) << "replaces the earlier output";

    r = run({"convert", "--mirror", "tgx.pce", "out.pce", "--to=pce"});
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes mirrored(0x100000);
    quelpa::mirrorRom(plain.data(), 0x60000, mirrored.data());
    EXPECT_EQ(bytes("out.pce"), mirrored);
    EXPECT_NE(r.out.find("(1048576 bytes, PC Engine form, no header, mirrored)"), std::string::npos)
        << r.out;
}

TEST_F(Cli, JsonReport) {
    Bytes headed(512, 0);
    const Bytes plain = plainImage(0x20000);
    headed.insert(headed.end(), plain.begin(), plain.end());
    put("in.pce", headed);
    const Outcome r = run({"convert", "in.pce", "out.pce", "--to", "tgx", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"input\": \"in.pce\", \"input_bytes\": 131584, \"input_form\": \"pce\", "
              "\"header_stripped\": true, \"truncated\": false, \"mirrored\": false, "
              "\"output\": \"out.pce\", \"output_bytes\": 131072, \"output_form\": \"tgx\"}\n");
}

TEST_F(Cli, LongerThanThreeMiBConvertsTheFirstThreeMiBWithAWarning) {
    const Bytes big = plainImage(0x300000 + 4096);
    put("big.pce", big);
    const Outcome r = run({"convert", "big.pce", "out.pce"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("warning: 'big.pce' is larger than 3 MiB"), std::string::npos) << r.err;
    EXPECT_EQ(bytes("out.pce"), Bytes(big.begin(), big.begin() + 0x300000));
}

TEST_F(Cli, BadInputFailsWithOneAndLeavesFilesAlone) {
    put("empty.pce", {});
    put("header.pce", Bytes(512, 0x11));
    put("in.pce", plainImage(0x20000));
    put("old.pce", Bytes(100, 0x42));
    fs::create_directory(dir / "folder");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"convert", "empty.pce", "old.pce"}, "'empty.pce' is empty"},
        {{"convert", "header.pce", "old.pce"}, "holds only a 512-byte header"},
        {{"convert", "missing.pce", "old.pce"}, "cannot read 'missing.pce': No such file"},
        {{"convert", "folder", "old.pce"}, "cannot read 'folder': is a directory"},
        {{"convert", "in.pce", "nowhere/out.pce"}, "the folder nowhere does not exist"},
        {{"convert", "in.pce", "folder"}, "cannot write 'folder': is a directory"},
        {{"convert", "in.pce", "./in.pce"}, "'in.pce' and './in.pce' are the same file"},
        {{"convert", "old.pce", "old.pce"}, "are the same file"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(bytes("old.pce"), Bytes(100, 0x42));
    EXPECT_EQ(bytes("in.pce"), plainImage(0x20000));
    EXPECT_EQ(names(),
              (std::vector<std::string>{"empty.pce", "folder", "header.pce", "in.pce", "old.pce"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// The disk fills up while the output is written: the earlier output survives.
TEST_F(Cli, FailedWriteKeepsTheExistingOutput) {
    put("in.pce", plainImage(0x100000));
    put("out.pce", Bytes(100, 0x42));
    const Outcome r = run({"convert", "in.pce", "out.pce"}, "trap '' XFSZ; ulimit -f 64; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'out.pce'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bytes("out.pce"), Bytes(100, 0x42));
    EXPECT_EQ(names(), (std::vector<std::string>{"in.pce", "out.pce"}));
}
