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

// Targets that are not regular files are refused and left exactly as they are: a rename over
// them would put a plain file in place of a device, a FIFO, a folder or a link loop.
TEST(WriteFileReplacing, OnlyRegularFilesAreReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    fs::create_directories(dir.path / "folder.jpg");
    ASSERT_TRUE(testing::MakeDeviceNode(dir.path / "device"));
    fs::create_symlink("device", dir.path / "null.jpg");
    fs::create_symlink("fifo.jpg", dir.path / "to_fifo.jpg");
    fs::create_symlink("loop.jpg", dir.path / "loop.jpg");  // no file at its end: never replaced
    const std::vector<uint8_t> bytes(100, 7);
    {
        std::string error;
        EXPECT_FALSE(WriteFileReplacing(dir.File("loop.jpg"), bytes.data(), bytes.size(), &error));
        EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_symlink(dir.path / "loop.jpg"));
    }
    for (const char* name : {"fifo.jpg", "folder.jpg", "device", "null.jpg", "to_fifo.jpg"}) {
        std::string error;
        EXPECT_FALSE(WriteFileReplacing(dir.File(name), bytes.data(), bytes.size(), &error)) << name;
        EXPECT_EQ(error, "not a regular file") << name;
        EXPECT_EQ(OutputRefusal(dir.File(name), {}), "not a regular file") << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("device").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(::lstat(dir.File("fifo.jpg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_directory(dir.path / "folder.jpg"));
    EXPECT_EQ(Names(dir.path),
              (std::vector<std::string>{"device", "fifo.jpg", "folder.jpg", "loop.jpg", "null.jpg", "to_fifo.jpg"}));
}

// An output is never one of the inputs, by whatever name it is given: the same name, a link,
// a hard link; another file, a missing input or a new output is no clash.
TEST(WriteFileReplacing, OutputThatIsAnInputIsRefused) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), {1, 2, 3});
    WriteBytes(dir.File("other.jpg"), {4});
    fs::create_symlink("in.bmp", dir.path / "link.jpg");
    fs::create_hard_link(dir.path / "in.bmp", dir.path / "hard.jpg");
    const std::vector<std::string> inputs{dir.File("missing.jpg"), dir.File("in.bmp")};
    struct Case {
        const char* output;
        bool refused;
    } cases[] = {{"in.bmp", true}, {"link.jpg", true}, {"hard.jpg", true}, {"other.jpg", false}, {"new.jpg", false}};
    for (const Case& c : cases) {
        const std::string refusal = OutputRefusal(dir.File(c.output), inputs);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.output << ": " << refusal;
        if (c.refused) {
            EXPECT_NE(refusal.find("is one of the inputs"), std::string::npos) << refusal;
        }
    }
    EXPECT_EQ(OutputRefusal("", inputs), "empty file name");
}

// Names up to the system's longest (255 bytes) can be written: the temporary name beside them
// is short whatever the target's length, and several outputs whose names share a long
// beginning are written side by side.
TEST(WriteFileReplacing, LongestNamesAreWritten) {
    TempDir dir;
    const std::vector<uint8_t> bytes(50, 9);
    for (const size_t length : {size_t(100), size_t(240), size_t(246), size_t(251), size_t(255)}) {
        const std::string name = std::string(length - 4, 'a') + ".jpg";
        std::string error;
        EXPECT_TRUE(WriteFileReplacing(dir.File(name), bytes.data(), bytes.size(), &error)) << length << ": " << error;
        EXPECT_EQ(ReadBytes(dir.File(name)), bytes) << length;
        EXPECT_LE(fs::path(TemporaryName(dir.File(name), 4194304, 999)).filename().string().size(), size_t(130));
    }
    EXPECT_EQ(Names(dir.path).size(), 5u);  // the five outputs and nothing beside them
}

// A kill between naming the temporary file and the rename leaves that name; the next write of
// the same output removes it. A temporary file of a writer that still runs, of another output,
// or anything else in the folder stays.
TEST(WriteFileReplacing, LeftoverOfAKilledWriteIsRemovedByTheNext) {
    TempDir dir;
    const std::string out = dir.File("pano.jpg");
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);  // a process id that runs no longer
    const std::string leftover = TemporaryName(out, long(gone), 0);
    const std::string running = TemporaryName(out, long(::getppid()), 3);
    const std::string otherOutput = TemporaryName(dir.File("other.jpg"), long(gone), 0);
    for (const std::string& name : {leftover, running, otherOutput}) WriteBytes(name, {1});
    WriteBytes(dir.File("pano.jpg.tmp_notes"), {2});
    const std::vector<uint8_t> bytes(10, 5);
    ASSERT_TRUE(WriteFileReplacing(out, bytes.data(), bytes.size()));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(otherOutput));
    EXPECT_TRUE(fs::exists(dir.File("pano.jpg.tmp_notes")));
    EXPECT_EQ(ReadBytes(out), bytes);
}

// Inputs are opened only when they are regular files, and a FIFO is refused without waiting
// for a writer; a length limit is checked before anything is read.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFileAndTooLong) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_directories(dir.path / "folder");
    WriteBytes(dir.File("ten"), std::vector<uint8_t>(10, 1));
    struct Case {
        const char* name;
        size_t limit;
        bool ok;
        const char* reason;
    } cases[] = {
        {"fifo", SIZE_MAX, false, "not a regular file"},
        {"folder", SIZE_MAX, false, "not a regular file"},
        {"missing", SIZE_MAX, false, "no such file"},
        {"ten", 9, false, "too large (10 bytes, at most 9)"},
        {"ten", 10, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_EQ(ReadWholeFile(dir.File(c.name), bytes, c.limit, &reason), c.ok) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(bytes.size(), c.ok ? 10u : 0u) << c.name;
        MappedFile mapped;
        if (c.limit == SIZE_MAX) {
            EXPECT_EQ(mapped.Open(dir.File(c.name)), c.ok) << c.name;
            EXPECT_EQ(mapped.Reason(), c.reason) << c.name;
        }
    }
}

}  // namespace
}  // namespace rr
