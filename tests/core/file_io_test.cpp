// Output files: replaced whole or not at all, through the link when the name is a symbolic
// link, with nothing left beside them, and one writer per output name at a time.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/file_io.h"
#include "core/formats/output_lock.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileReplacing, ReplacesWholeKeepsModeAndLeavesNothingBeside) {
    TempDir dir;
    const std::string out = dir.File("out.jpg");
    const std::vector<uint8_t> first = {1, 2, 3}, second(100000, 7);
    ASSERT_TRUE(WriteFileReplacing(out, first.data(), first.size()));
    EXPECT_EQ(ReadBytes(out), first);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileReplacing(out, {{second.data(), 50000}, {second.data() + 50000, 50000}}));
    EXPECT_EQ(ReadBytes(out), second);
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out.jpg"});

    // A folder that does not exist: nothing written, a reason given.
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(dir.File("missing/out.jpg"), first.data(), first.size(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out.jpg"});
}

// Writing to a symbolic link replaces the file it points to (through a chain of links, relative
// or not) and keeps the links; a dangling link gets its target created.
TEST(WriteFileReplacing, FollowsSymbolicLinks) {
    TempDir dir;
    fs::create_directories(dir.path / "real");
    WriteBytes(dir.File("real/pano.jpg"), {9, 9});
    fs::create_symlink("real/pano.jpg", dir.path / "near.jpg");
    fs::create_symlink(dir.path / "near.jpg", dir.path / "far.jpg");
    const std::vector<uint8_t> bytes = {4, 5, 6};
    ASSERT_TRUE(WriteFileReplacing(dir.File("far.jpg"), bytes.data(), bytes.size()));
    EXPECT_TRUE(fs::is_symlink(dir.path / "far.jpg"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "near.jpg"));
    EXPECT_EQ(ReadBytes(dir.File("real/pano.jpg")), bytes);
    EXPECT_EQ(Names(dir.path / "real"), std::vector<std::string>{"pano.jpg"});

    fs::create_symlink("real/new.jpg", dir.path / "dangling.jpg");
    ASSERT_TRUE(WriteFileReplacing(dir.File("dangling.jpg"), bytes.data(), bytes.size()));
    EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.jpg"));
    EXPECT_EQ(ReadBytes(dir.File("real/new.jpg")), bytes);
}

// A writer killed in the middle of its write leaves the old file and nothing else. The child
// is killed by the system itself, deterministically: its file size limit makes the write that
// crosses it end the process (SIGXFSZ), as kill -9 would, with no handler run.
TEST(WriteFileReplacing, KilledWriteLeavesNothingBehind) {
    TempDir dir;
    const std::string out = dir.File("out.jpg");
    WriteBytes(out, {1});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit size{65536, 65536}, core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        static std::vector<uint8_t> bytes(1 << 20, 3);
        WriteFileReplacing(out, bytes.data(), bytes.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out.jpg"});
    EXPECT_EQ(ReadBytes(out), std::vector<uint8_t>{1});
}

TEST(OutputLock, OneWriterPerOutputName) {
    TempDir dir;
    fs::create_directories(dir.path / "sub");
    OutputLock first, second;
    ASSERT_TRUE(first.Take(dir.File("sub/pano.jpg")));
    EXPECT_FALSE(second.Take(dir.File("sub/../sub/./pano.jpg")));  // the same file by another name
    EXPECT_TRUE(second.Take(dir.File("sub/other.jpg")));
    first.Release();
    EXPECT_TRUE(second.Take(dir.File("sub/pano.jpg")));
    EXPECT_EQ(Names(dir.path / "sub"), std::vector<std::string>{});  // no lock file
}

}  // namespace
}  // namespace rr
