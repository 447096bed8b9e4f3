/*
 * Checks how files on the host disk are read into a buffer, replaced atomically and compared for
 * identity. The fixture gives each test an empty folder of its own. Tests fill it with put or the
 * writer under test, then look at the returned HostFileResult, at the bytes read back through
 * content and at the number of folder entries. That count is what reveals a temporary file left
 * behind. The two tests that need a file size limit are built only outside Windows.
 */
#include "romtools/host_files.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

using namespace quelpa;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("quelpa-host-files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left this folder, and stale files would
        // upset entries(). Removing a path that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string put(const std::string& name, const Bytes& data) {
        const fs::path p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller gets the path.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return p.string();
    }
    static Bytes content(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened comes
        // back as an empty vector.
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

// 13 is odd, so the values repeat only after 256 bytes. A shorter result is a prefix of a longer
// one.
Bytes counting(std::size_t n) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return v;
}

} // namespace

TEST_F(HostFiles, ReadsUpToTheMaximumAndSaysWhenTheFileIsLonger) {
    const struct {
        std::size_t size, maximum;
        std::int64_t count;
        // A file of exactly 100 bytes for a maximum of 100 is not truncated; 101 bytes give the
        // same count but set the flag.
        bool truncated;
    } cases[] = {
        {0, 100, 0, false}, {100, 100, 100, false}, {101, 100, 100, true}, {50, 100, 50, false}};
    for (auto c : cases) {
        const Bytes data = counting(c.size);
        const std::string path = put("in.bin", data);
        Bytes buffer(c.maximum, 0xAA);
        const HostFileResult r =
            readHostFile(path, buffer.data(), static_cast<std::int64_t>(c.maximum));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.count, c.count) << c.size;
        EXPECT_EQ(r.truncated, c.truncated) << c.size;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + r.count, data.begin()));
    }
}

TEST_F(HostFiles, ReadFailsOnMissingFilesAndFolders) {
    Bytes buffer(16);
    HostFileResult r = readHostFile((dir / "missing").string(), buffer.data(), 16);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("No such file"), std::string::npos) << r.error;
    r = readHostFile(dir.string(), buffer.data(), 16);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "is a directory");
}

TEST_F(HostFiles, WritesNewAndReplacesExistingFilesLeavingNoTemporaryFile) {
    const std::string path = (dir / "out.pce").string();
    // The second content is shorter, so bytes left over from the first would show in the
    // comparison.
    const Bytes first = counting(1000), second = counting(300);
    ASSERT_TRUE(writeHostFileAtomic(path, first.data(), 1000).ok);
    EXPECT_EQ(content(path), first);
#ifndef _WIN32
    ::chmod(path.c_str(), 0640);
#endif
    const HostFileResult r = writeHostFileAtomic(path, second.data(), 300);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.count, 300);
    EXPECT_EQ(content(path), second);
#ifndef _WIN32
    // Mode 0640, set on the old file above, must carry over to its replacement.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(entries(), 1u);
}

TEST_F(HostFiles, WriteRefusesAMissingFolderAndAFolderAsTarget) {
    const Bytes data = counting(10);
    HostFileResult r = writeHostFileAtomic((dir / "nope" / "out.pce").string(), data.data(), 10);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("does not exist"), std::string::npos) << r.error;
    r = writeHostFileAtomic(dir.string(), data.data(), 10);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "is a directory");
    // Zero entries also proves that the missing folder "nope" was not created.
    EXPECT_EQ(entries(), 0u);
}

#ifndef _WIN32
// A disk that fills up mid-write, made with a file size limit (which holds for
// root too): the old file must survive and no temporary file may stay behind.
TEST_F(HostFiles, FailedWriteLeavesTheExistingFileIntact) {
    const Bytes old = counting(100);
    const std::string path = put("out.pce", old);
    const Bytes big = counting(1 << 20);

    HostFileResult r;
    {
        // The data is 1 MiB, 16 times this limit, so the write cannot complete. The braces end the
        // limit's lifetime before the checks.
        FileSizeLimit limit(64 * 1024);
        r = writeHostFileAtomic(path, big.data(), static_cast<std::int64_t>(big.size()));
    }

    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(content(path), old);
    EXPECT_EQ(entries(), 1u);
}
#endif // no file size limit to make a disk look full on Windows

TEST_F(HostFiles, SameFile) {
    const std::string a = put("a", counting(4));
    // Both files hold the same bytes, so a comparison by content would fail this test.
    const std::string b = put("b", counting(4));
    EXPECT_TRUE(sameHostFile(a, (dir / "." / "a").string()));
    EXPECT_FALSE(sameHostFile(a, b));
    EXPECT_FALSE(sameHostFile(a, (dir / "missing").string()));
}

#ifndef _WIN32
// A new file is not flushed before the rename, but a write that fails still
// leaves neither the file nor a temporary one.
TEST_F(HostFiles, FailedWriteOfANewFileLeavesNothing) {
    const Bytes big = counting(1 << 20);
    HostFileResult r;
    {
        FileSizeLimit limit(64 * 1024);
        r = writeHostFileAtomic((dir / "new.pce").string(), big.data(),
                                static_cast<std::int64_t>(big.size()));
    }
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(entries(), 0u);
}
#endif // no file size limit to make a disk look full on Windows

