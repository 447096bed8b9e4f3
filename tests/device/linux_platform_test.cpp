// The Linux platform layer against real files: on a disk file system (direct
// I/O) and on tmpfs (which refuses O_DIRECT, so reads fall back).
#ifdef __linux__

#include "device/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quelpa::platform {
namespace {

// Owns a fresh folder below the given base and deletes it with its contents at the end of the
// scope. An empty path means that the folder could not be made, so users test for that first.
class TempDir {
public:
    explicit TempDir(const std::string& base) {
        std::string pattern = base + "/quelpa-device-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's writable
        // buffer.
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir() {
        // Without a folder there is nothing to delete. The single quotes keep a path with spaces
        // as one shell argument.
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// i * 13 repeats after 256 bytes, so without the i >> 9 term all 512-byte sectors would be equal.
// With it sector n starts with the byte n, which tells the 79 sectors of the 40000-byte file
// apart.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 9));
    return v;
}

class LinuxFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LinuxFiles, WriteThenReadUncachedAtOffsets) {
    struct stat st;
    if (stat(GetParam(), &st) != 0)
        GTEST_SKIP() << GetParam() << " does not exist on this machine";
    TempDir dir(GetParam());
    ASSERT_FALSE(dir.path.empty());
    Platform& os = native();
    const std::string path = os.join(dir.path, "DUMP.ROM");
    EXPECT_EQ(path, dir.path + "/DUMP.ROM");

    // 40000 is 78 * 512 + 64, so the file ends inside a sector and its last read comes back short.
    const std::vector<std::uint8_t> data = pattern(40000);
    const WriteResult w = os.write_file(path, data.data(), data.size());
    EXPECT_TRUE(w.complete(data.size()));

    auto file = os.open_uncached(path);
    ASSERT_NE(file, nullptr);
    // An odd destination address: the layer reads into its own aligned buffer.
    std::vector<std::uint8_t> dst(32768 + 1, 0);
    EXPECT_EQ(file->read_at(dst.data() + 1, 1024, 512), 1024);
    EXPECT_TRUE(std::equal(dst.begin() + 1, dst.begin() + 1025, data.begin() + 512));
    // The last piece of a short file ends at its end.
    EXPECT_EQ(file->read_at(dst.data(), 32768, 32768), 40000 - 32768);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + (40000 - 32768), data.begin() + 32768));
    // 40448 is 79 * 512, the first aligned offset past the end. Reading there gives 0 bytes, not
    // an error.
    EXPECT_EQ(file->read_at(dst.data(), 512, 40448), 0);
    // An offset direct I/O cannot take switches the file to plain reads.
    EXPECT_EQ(file->read_at(dst.data(), 300, 100), 300);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 300, data.begin() + 100));
    // An aligned read must still work after the switch to plain reads.
    EXPECT_EQ(file->read_at(dst.data(), 512, 1024), 512);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 512, data.begin() + 1024));

    // A new write truncates and is seen by the next read.
    const std::vector<std::uint8_t> small(512, 0x5A);
    EXPECT_TRUE(os.write_file(path, small.data(), small.size()).complete(512));
    // The same open file is used across the rewrite. It asks for 1024 bytes and gets 512, the new
    // size, so no old data may come back.
    EXPECT_EQ(file->read_at(dst.data(), 1024, 0), 512);
    EXPECT_EQ(dst[0], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LinuxFiles, ::testing::Values("/tmp", "/dev/shm"));

TEST(LinuxPlatform, MissingFilesAndFolders) {
    Platform& os = native();
    EXPECT_EQ(os.open_uncached("/nonexistent-quelpa/VARNOKIO.DMP"), nullptr);
    // Linux lets a folder be opened read-only, so a successful open alone does not prove that the
    // path is a file.
    EXPECT_EQ(os.open_uncached("/tmp"), nullptr);
    const std::uint8_t b[512] = {};
    const WriteResult w = os.write_file("/nonexistent-quelpa/CMD.CMD", b, sizeof b);
    EXPECT_FALSE(w.created);
    EXPECT_FALSE(w.complete(512));
    // The root already ends in a slash, and join must not add a second one.
    EXPECT_EQ(os.join("/", "CMD.CMD"), "/CMD.CMD");
}

TEST(LinuxPlatform, ListsTheRootFileSystemAsAFixedVolume) {
    const std::vector<Volume> volumes = native().list_volumes();
    for (std::size_t i = 1; i < volumes.size(); ++i)
        EXPECT_LE(volumes[i - 1].root, volumes[i].root);
    // If "/" is not among the listed volumes, as can happen in a container, the loop ends without
    // checking anything.
    for (const Volume& v : volumes) {
        if (v.root == "/") {
            EXPECT_FALSE(v.removable) << "the machine's root disk counts as removable";
            return;
        }
    }
}

} // namespace
} // namespace quelpa::platform

#endif

namespace quelpa::platform {
namespace {

TEST(RestrictTo, ListsOnlyTheChosenVolume) {
    const auto all = current().list_volumes();
    ASSERT_FALSE(all.empty());
    // The added slash shows that the chosen root matches with a trailing slash too, while the
    // volume keeps its root as first listed.
    restrict_to(all.back().root + "/");
    const auto only = current().list_volumes();
    // The restriction outlasts the call, so it is lifted before the next ASSERT; a failure there
    // returns early and would leave later tests restricted.
    restrict_to("");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].root, all.back().root);
    EXPECT_EQ(current().list_volumes().size(), all.size()) << "an empty root lists every volume again";
}

} // namespace
} // namespace quelpa::platform
