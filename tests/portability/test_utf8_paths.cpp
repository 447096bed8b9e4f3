// File names are UTF-8 inside the program. On Windows they must reach the
// wide-character API: a name outside the ANSI code page (Japanese on a Western
// system, say) would otherwise not open, or be created under a garbled name.
#include "device/platform/platform.h"
#include "romtools/host_files.h"
#include "romtools/multirom.h"
#include "romtools/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace quelpa;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Katakana, a CJK character, an accented Latin letter and a Greek one: no
// single ANSI code page holds them all.
const std::string kName = "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88 "
                          "\xE6\x94\xB9 caf\xC3\xA9 \xCE\xA9.pce";

Bytes counting(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return v;
}

class Utf8Paths : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quelpa-utf8-" + std::string(::testing::UnitTest::GetInstance()
                                                ->current_test_info()
                                                ->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        folder = pathToUtf8(dir);
        path = folder + "/" + kName;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The names in the folder as the file system stores them, in UTF-8.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            v.push_back(pathToUtf8(e.path().filename()));
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path dir;
    std::string folder, path;
};

TEST_F(Utf8Paths, HostFilesWriteReadAndCompareUnderTheRealName) {
    const Bytes data = counting(5000);
    HostFileResult w = writeHostFileAtomic(path, data.data(), 5000);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(names(), std::vector<std::string>{kName});
    // Replacing the file goes through the rename of a temporary one.
    w = writeHostFileAtomic(path, data.data(), 4096);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(names(), std::vector<std::string>{kName});

    Bytes back(8192);
    const HostFileResult r = readHostFile(path, back.data(), 8192);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.count, 4096);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4096, back.begin()));
    EXPECT_TRUE(sameHostFile(path, folder + "/./" + kName));

    // A folder of that name is refused as a target by name, too.
    const std::string sub = folder + "/" + kName + ".d";
    fs::create_directory(pathFromUtf8(sub));
    EXPECT_EQ(writeHostFileAtomic(sub, data.data(), 1).error, "is a directory");
}

TEST_F(Utf8Paths, MultiGameBuilderListsAndReadsTheFile) {
    const Bytes data = counting(3000);
    std::FILE* f = openFile(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    std::fclose(f);

    EXPECT_EQ(systemFiles().list(folder), std::vector<std::string>{kName});
    Bytes back(4096);
    EXPECT_EQ(readFileInto(path, back.data(), 4096), 3000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

TEST_F(Utf8Paths, PlatformLayerWritesAndReadsUncached) {
    platform::Platform& os = platform::native();
    const Bytes data = counting(1024);
    const std::string file = os.join(folder, kName);
    EXPECT_TRUE(os.write_file(file, data.data(), data.size()).complete(data.size()));
    EXPECT_EQ(names(), std::vector<std::string>{kName});

    const auto in = os.open_uncached(file);
    ASSERT_NE(in, nullptr);
    Bytes back(1024);
    EXPECT_EQ(in->read_at(back.data(), 1024, 0), 1024);
    EXPECT_EQ(back, data);
}

} // namespace
