// reriradi-cli under a limit on its memory (the address space of the child process, as
// `ulimit -v` sets it): a set too large for it fails by itself with one line naming its first
// picture, the program ends with exit 1 instead of aborting, and in a batch the other sets are
// still written.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A uniform grey JPEG of width x height pixels, made row by row by libjpeg (a few kilobytes
// that decode to a large picture).
void WriteGreyJpeg(const fs::path& file, int width, int height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 3, 128);
    JSAMPROW rows[1] = {row.data()};
    while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ChildRun {
    int code = -1;
    std::string out, err;
};

// Runs reriradi-cli in `cwd` with its address space limited to `limitMb` megabytes.
ChildRun LimitedCli(const fs::path& cwd, int limitMb, const std::string& args) {
    const fs::path out = cwd / ".out", err = cwd / ".err";
    const std::string cmd = "cd '" + cwd.string() + "' && (ulimit -v " + std::to_string(limitMb * 1024) + "; '" +
                            RERIRADI_CLI "' " + args + ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    ChildRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// One folder for the whole table: a set of three 6000 x 4000 pictures (about 100 MB each
// decoded, several hundred MB of working images) beside a small sample set. The limits stop
// it at its first decode, among its decodes, and after them in the working images.
class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef RERIRADI_SANITIZED
        GTEST_SKIP() << "the sanitizers' shadow memory alone is more than any limit tested here";
#endif
    }
    static void SetUpTestSuite() {
#ifdef RERIRADI_SANITIZED
        return;
#endif
        dir_ = new TempDir;
        const fs::path sets = dir_->path / "sets";
        fs::create_directories(sets);
        WriteGreyJpeg(sets / "big_0001.jpg", 6000, 4000);
        fs::copy_file(sets / "big_0001.jpg", sets / "big_0002.jpg");
        fs::copy_file(sets / "big_0001.jpg", sets / "big_0003.jpg");
        const std::string cmd = "cd '" + dir_->path.string() +
                                "' && '" RERIRADI_CLI
                                "' sample --size 400x300 small >/dev/null && mv small/fish_000?.jpg sets/";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* MemoryLimit::dir_ = nullptr;

TEST_F(MemoryLimit, LargeSetFailsAloneWithOneLine) {
    const fs::path cwd = dir_->path;
    for (const int limitMb : {120, 250, 450}) {
        SCOPED_TRACE("limit " + std::to_string(limitMb) + " MB");
        fs::remove_all(cwd / "out");
        const ChildRun compile = LimitedCli(cwd, limitMb, "compile -o out.jpg sets/big_0001.jpg");
        EXPECT_EQ(compile.code, 1) << compile.err;
        EXPECT_EQ(Lines(compile.err), 1) << compile.err;
        EXPECT_NE(compile.err.find("big_0001.jpg: not enough memory"), std::string::npos) << compile.err;
        EXPECT_FALSE(fs::exists(cwd / "out.jpg"));

        // The detection needs the three decoded pictures alone (about 300 MB).
        if (limitMb < 300) {
            const ChildRun detect =
                LimitedCli(cwd, limitMb, "detect sets/big_0001.jpg sets/big_0002.jpg sets/big_0003.jpg");
            EXPECT_EQ(detect.code, 1) << detect.err;
            EXPECT_EQ(Lines(detect.err), 1) << detect.err;
            EXPECT_NE(detect.err.find("big_0001.jpg: not enough memory"), std::string::npos) << detect.err;
        }

        // The batch compiles the small set beside the large one (two sets at once, so that a
        // worker thread is among those running out).
        const ChildRun batch = LimitedCli(cwd, limitMb, "batch --jobs 2 -o out sets");
        EXPECT_EQ(batch.code, 1) << batch.err;
        EXPECT_NE(batch.err.find("set sets/big_0001.jpg: not enough memory"), std::string::npos) << batch.err;
        EXPECT_TRUE(fs::exists(cwd / "out" / "fish_0001.jpg")) << batch.err;
        EXPECT_FALSE(fs::exists(cwd / "out" / "big_0001.jpg"));
        EXPECT_NE(batch.out.find("1 of 2 sets compiled"), std::string::npos) << batch.out;
    }
}

// Pictures whose size is a lie fail before their pixels are allocated: three 1-kB JPEGs whose
// header declares 11585 x 11585 pixels, and a sparse TIFF declaring 20000 x 20000.
TEST_F(MemoryLimit, DeclaredSizesAreCheckedBeforeDecoding) {
    TempDir dir;
    ASSERT_EQ(std::system(
                  ("cd '" + dir.path.string() + "' && '" RERIRADI_CLI "' sample --size 400x300 s >/dev/null").c_str()),
              0);
    std::vector<uint8_t> jpeg = ReadBytes((dir.path / "s" / "fish_0001.jpg").string());
    size_t sof = 0;
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    jpeg[sof + 5] = jpeg[sof + 7] = 11585 >> 8;
    jpeg[sof + 6] = jpeg[sof + 8] = 11585 & 0xFF;
    for (const char* name : {"lie_0001.jpg", "lie_0002.jpg", "lie_0003.jpg"}) WriteBytes(dir.File(name), jpeg);

    // "II", 42, the directory at 8: width, height, 8-bit RGB, no compression, one strip at 200.
    std::vector<uint8_t> tif = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        for (uint32_t v : {uint32_t(tag), uint32_t(type)}) tif.insert(tif.end(), {uint8_t(v), uint8_t(v >> 8)});
        for (uint32_t v : {count, value})
            tif.insert(tif.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    entry(256, 4, 1, 20000);
    entry(257, 4, 1, 20000);
    entry(258, 3, 3, 8);
    entry(259, 3, 1, 1);
    entry(273, 4, 1, 200);
    WriteBytes(dir.File("huge_0001.tif"), tif);
    fs::resize_file(dir.path / "huge_0001.tif", uint64_t(3) * 20000 * 20000 + 200);  // sparse: no disk used
    for (const char* name : {"huge_0002.tif", "huge_0003.tif"})
        fs::copy_file(dir.path / "s" / "fish_0001.jpg", dir.path / name);

    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"compile -o out.jpg lie_0001.jpg", "lie_0001.jpg: not enough memory for a set of this size"},
        {"detect lie_0001.jpg lie_0002.jpg lie_0003.jpg", "lie_0001.jpg: not enough memory for a set of this size"},
        {"compile -o out.jpg huge_0001.tif huge_0002.tif huge_0003.tif", "huge_0001.tif: too large: 20000 x 20000"},
        {"detect huge_0001.tif huge_0002.tif huge_0003.tif", "huge_0001.tif: too large: 20000 x 20000"},
    };
    for (const Case& c : cases) {
        const ChildRun r = LimitedCli(dir.path, 1000, c.args);
        EXPECT_EQ(r.code, 1) << c.args << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << ": " << r.err;
    }
}

// A sparse file of `size` bytes (no disk used) beginning with `head`.
void WriteSparse(const fs::path& file, const std::vector<uint8_t>& head, uint64_t size) {
    WriteBytes(file.string(), head);
    fs::resize_file(file, size);
}

// The header of an uncompressed BMP of width x height pixels at `bits` per pixel; the file is
// made sparse to its full length.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height, int bits) {
    std::vector<uint8_t> h(54, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    h[0] = 'B', h[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    return h;
}

// Every command under a memory limit ends with one line naming the file and the reason,
// never with an abort: an encode of a BMP larger than the address space (it cannot be mapped
// and must not be read whole) or one that maps but cannot be encoded, settings files of 4 GB
// (their length is checked before a byte is read), a sample and a publish too large for the
// limit.
TEST_F(MemoryLimit, EveryCommandEndsWithOneLine) {
    TempDir dir;
    const fs::path cwd = dir.path;
    ASSERT_EQ(
        std::system(("cd '" + cwd.string() + "' && '" RERIRADI_CLI "' sample --size 400x300 s >/dev/null").c_str()), 0);
    WriteSparse(cwd / "huge.bmp", BmpHeader(32767, 32767, 32), 54 + uint64_t(32767) * 32767 * 4);
    WriteSparse(cwd / "wide.bmp", BmpHeader(12000, 12000, 24), 54 + uint64_t(12000) * 12000 * 3);
    WriteSparse(cwd / "big.ini", {}, uint64_t(4) << 30);
    WriteGreyJpeg(cwd / "pano.jpg", 8000, 4000);
    struct Case {
        const char* args;
        int limitMb;
        int code;
        const char* expected;
        bool withIni;  // a 4 GB HV_ST.INI in the current folder
    } cases[] = {
        {"encode huge.bmp out.jpg", 1000, 1, "huge.bmp: not enough memory", false},
        {"encode wide.bmp out.jpg", 650, 1, "wide.bmp: not enough memory", false},
        {"compile --settings big.ini -o out.jpg s/fish_0001.jpg", 200, 1,
         "big.ini: not a settings record (4294967296 bytes, 608 expected)", false},
        {"detect s/fish_0001.jpg s/fish_0002.jpg s/fish_0003.jpg", 200, 0,
         "HV_ST.INI: not a settings record (4294967296 bytes, 608 expected); using the defaults", true},
        {"sample --size 8000x6000 big", 250, 1, "not enough memory", false},
        {"publish -o web pano.jpg", 200, 1, "not enough memory", false},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(cwd / "HV_ST.INI", ec);
        if (c.withIni) fs::copy_file(cwd / "big.ini", cwd / "HV_ST.INI");
        const ChildRun r = LimitedCli(cwd, c.limitMb, c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(cwd / "out.jpg")) << c.args;
    }
}

// Two sets that each fit the limit alone but not together: the batch starts the second only
// when its estimated peak fits beside the first (or retries a set that failed for memory alone
// at the end), so both are written whatever the number of jobs.
TEST_F(MemoryLimit, SetsThatFitAloneAreAllWritten) {
    TempDir dir;
    const fs::path cwd = dir.path;
    ASSERT_EQ(
        std::system(("cd '" + cwd.string() + "' && '" RERIRADI_CLI "' sample --size 3000x2000 a >/dev/null").c_str()),
        0);
    fs::create_directories(cwd / "sets");
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        fs::copy_file(cwd / "a" / ("fish_000" + n + ".jpg"), cwd / "sets" / ("fish_000" + n + ".jpg"));
        fs::copy_file(cwd / "a" / ("fish_000" + n + ".jpg"), cwd / "sets" / ("fosh_000" + n + ".jpg"));
    }
    for (const char* jobs : {"2", "4"}) {
        fs::remove_all(cwd / "out");
        const ChildRun r = LimitedCli(cwd, 500, std::string("batch --no-metadata --jobs ") + jobs + " -o out sets");
        EXPECT_EQ(r.code, 0) << jobs << ": " << r.err;
        EXPECT_NE(r.out.find("2 of 2 sets compiled"), std::string::npos) << jobs << ": " << r.out << r.err;
        EXPECT_TRUE(fs::exists(cwd / "out" / "fish_0001.jpg"));
        EXPECT_TRUE(fs::exists(cwd / "out" / "fosh_0001.jpg"));
    }
}

}  // namespace
}  // namespace rr
