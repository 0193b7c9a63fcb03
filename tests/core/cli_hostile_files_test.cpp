// reriradi-cli against files that are not what they seem: outputs that are inputs, devices,
// FIFOs or names of the wrong kind; inputs that are FIFOs or missing; names with control
// characters; folders that cannot be read. Each case ends with one line naming the file and
// the reason, a non-zero exit, and every file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::Lines;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Every run under a time limit: a command that waits on a FIFO fails its case instead of
// hanging the suite.
const char kTimeLimit[] = "timeout 60";

bool IsKind(const fs::path& p, mode_t kind) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

TEST(CliHostileFiles, OutputsAndInputsThatAreNotWhatTheySeem) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    ASSERT_EQ(Cli("compile -o pic.bmp fish_0001.jpg", set).code, 0);
    fs::copy_file(set / "pic.bmp", set / "same.jpg");  // a BMP under a JPEG name
    fs::create_symlink("pic.bmp", set / "link.jpg");
    ASSERT_TRUE(testing::MakeDeviceNode(set / "device"));
    fs::create_symlink("device", set / "dev.jpg");
    ASSERT_EQ(::mkfifo((set / "fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((set / "fifo.bmp").c_str(), 0600), 0);
    fs::copy_file(set / "fish_0001.jpg", set / "shot.jpg");
    const std::string longName = std::string(247, 'p') + ".jpg";  // 251 bytes
    fs::create_directories(set / "web");                          // a folder whose publish marker is a FIFO
    ASSERT_EQ(::mkfifo((set / "web" / "reriradi-publish.txt").c_str(), 0600), 0);

    const std::vector<std::string> kept = {"pic.bmp",       "same.jpg",      "shot.jpg", "fish_0001.jpg",
                                           "fish_0002.jpg", "fish_0003.jpg", "HV_ST.INI"};
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& name : kept) before.push_back(ReadBytes((set / name).string()));

    struct Case {
        std::string args;
        int code;
        std::string error;  // in the one line on standard error; empty: success
    } cases[] = {
        // encode: an output that is its input, by the same name or a link, is refused, and so
        // is an output whose name promises another format.
        {"encode same.jpg same.jpg", 2, "same.jpg: is one of the inputs"},
        {"encode pic.bmp link.jpg", 2, "link.jpg: is one of the inputs"},
        {"encode pic.bmp shot.jpg --exif-from shot.jpg", 2, "shot.jpg: is one of the inputs"},
        {"encode pic.bmp out.bmp", 2, "out.bmp: unknown output type"},
        {"encode pic.bmp pic.bmp", 2, "pic.bmp: unknown output type"},
        {"encode pic.bmp ''", 2, "encode: an empty file name"},
        {"encode pic.bmp out.jpg --exif-from ''", 2, "encode: --exif-from needs a file name"},
        // Outputs that exist and are no regular file are never replaced.
        {"encode pic.bmp dev.jpg", 1, "dev.jpg: not a regular file"},
        {"encode pic.bmp fifo.jpg", 1, "fifo.jpg: not a regular file"},
        {"compile -o dev.jpg fish_0001.jpg", 1, "dev.jpg: not a regular file"},
        {"compile -o fifo.jpg fish_0001.jpg", 1, "fifo.jpg: not a regular file"},
        {"compile -o fish_0002.jpg --settings HV_ST.INI fish_0001.jpg", 2, "fish_0002.jpg: is one of the inputs"},
        // Inputs that are FIFOs are named as such, never waited on; missing ones are named.
        {"encode fifo.bmp out.jpg", 1, "fifo.bmp: not a regular file"},
        {"encode pic.bmp out.jpg --exif-from fifo.jpg", 1, "fifo.jpg: not a regular file"},
        {"encode pic.bmp out.jpg --exif-from missing.jpg", 1, "missing.jpg: no such file"},
        {"compile -o out.jpg fifo.jpg fish_0002.jpg fish_0003.jpg", 1, "fifo.jpg: not a regular file"},
        {"detect fifo.jpg fish_0002.jpg fish_0003.jpg", 1, "fifo.jpg: not a regular file"},
        {"compile --settings fifo.bmp -o out.jpg fish_0001.jpg", 1, "fifo.bmp: not a file"},
        {"compile --width 512 -o pano.jpg fish_0001.jpg", 0, ""},
        {"publish -o web pano.jpg", 1, "web: "},
        // The longest names the system allows are written (the temporary name stays short).
        {"encode pic.bmp " + longName, 0, ""},
        {"compile -o " + longName + " fish_0001.jpg", 0, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args, set, kTimeLimit);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        if (c.error.empty()) continue;
        EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("reriradi-cli: " + c.error), std::string::npos) << c.args << ": " << r.err;
    }
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(ReadBytes((set / kept[i]).string()), before[i]) << kept[i];
    EXPECT_TRUE(IsKind(set / "device", ::geteuid() == 0 ? S_IFCHR : S_IFLNK));
    EXPECT_TRUE(IsKind(set / "dev.jpg", S_IFLNK));
    EXPECT_TRUE(IsKind(set / "link.jpg", S_IFLNK));
    EXPECT_TRUE(IsKind(set / "fifo.jpg", S_IFIFO));
    EXPECT_GT(fs::file_size(set / longName), 100u);
    for (const auto& entry : fs::directory_iterator(set)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_NE(name, "out.jpg");
        EXPECT_NE(name, "out.bmp");
    }
}

// A batch whose output folder is its picture folder would write each panorama over picture 1
// of its set (OUTDIR/<picture 1>.jpg): every such set fails, named, and its pictures stay.
TEST(CliHostileFiles, BatchNeverWritesOverItsPictures) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 set", dir.path).code, 0);
    const std::vector<uint8_t> first = ReadBytes((dir.path / "set" / "fish_0001.jpg").string());
    const CliRun r = Cli("batch --jobs 1 -o set set", dir.path, kTimeLimit);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("set set/fish_0001.jpg: is one of the inputs"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes((dir.path / "set" / "fish_0001.jpg").string()), first);
}

// Names with control characters (a newline) are shown escaped: every error stays one line,
// and `batch --list` one set a line.
TEST(CliHostileFiles, NamesWithControlCharactersStayOnOneLine) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 set", dir.path).code, 0);
    fs::create_directories(dir.path / "odd");
    for (int k = 1; k <= 3; ++k)
        fs::copy_file(dir.path / "set" / ("fish_000" + std::to_string(k) + ".jpg"),
                      dir.path / "odd" / ("two\nline\t_000" + std::to_string(k) + ".jpg"));
    WriteBytes((dir.path / "odd" / "bad\nname.jpg").string(), {1, 2, 3});

    const CliRun list = Cli("batch --list odd", dir.path);
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "odd/two\\nline\\t_0001.jpg\n");

    struct Case {
        const char* args;
        const char* error;
    } cases[] = {
        {"compile -o out.jpg odd/bad?name.jpg odd/bad?name.jpg odd/bad?name.jpg",
         "odd/bad\\nname.jpg: not a JPEG picture"},
        {"encode odd/bad?name.jpg out.jpg", "odd/bad\\nname.jpg: not a BMP file"},
        {"compile -o 'out\x01.xyz' odd/two?line?_0001.jpg", "out\\x01.xyz: unknown output type"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args, dir.path);
        EXPECT_EQ(r.code == 1 || r.code == 2, true) << c.args << ": " << r.code;
        EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << ": " << r.err;
    }
}

// A folder that cannot be read is an error with its reason, also for --list; the sets of the
// other folders are still listed. Run as an unprivileged user (root reads any folder).
TEST(CliHostileFiles, UnreadableFolderIsAnError) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 set", dir.path).code, 0);
    fs::create_directories(dir.path / "locked");
    fs::permissions(dir.path, fs::perms::all);
    fs::permissions(dir.path / "locked", fs::perms::none);
    std::string asUser = kTimeLimit;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to leave root";
        asUser += " setpriv --reuid=65534 --regid=65534 --clear-groups";
        fs::permissions(dir.path / "set", fs::perms::all, fs::perm_options::add);
    }
    for (const char* args : {"batch --list locked set", "batch -o out locked set"}) {
        const CliRun r = Cli(args, dir.path, asUser);
        EXPECT_EQ(r.code, 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find("reriradi-cli: locked: cannot be read: Permission denied"), std::string::npos)
            << args << ": " << r.err;
        EXPECT_NE((r.out + r.err).find("fish_0001.jpg"), std::string::npos) << args << ": " << r.out;
    }
    EXPECT_TRUE(fs::exists(dir.path / "out" / "fish_0001.jpg"));
    fs::permissions(dir.path / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace rr
