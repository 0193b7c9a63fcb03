/*
 * Checks the 608-byte settings record and the files that hold it. The tests cover the
 * little-endian byte layout, how out-of-range values are brought into range on read, and how long
 * text is cut. They also cover startup loading, which depends on the file's length, writes that
 * leave the old file alone when they fail, loading and saving user files, the load-directory
 * fallback, and rounding of the captured placement. The SettingsFiles fixture gives each test its
 * own empty directory, so file tests never see one another's HV_ST.INI.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/settings/settings.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test name, so concurrent processes and separate
        // tests never share a directory; remove_all clears leftovers from an earlier run with the
        // same pid.
        dir = fs::temp_directory_path() / ("rr_settings_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Permissions are restored before removal because WriteIsAtomicAndFailureKeepsOldFile
        // makes the directory read-only; the error_code overloads keep teardown from throwing.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete when the call returns.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    std::vector<uint8_t> ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir;
};

void PutI32(std::vector<uint8_t>& b, size_t off, int32_t v) {
    // Writes v as four little-endian bytes at off, shifting the unsigned value so negative inputs
    // are defined: -2 becomes FE FF FF FF. The caller must ensure off + 4 <= b.size().
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(uint32_t(v) >> (8 * i));
}

TEST(SettingsRecord, FieldsSitAtTheirOffsetsLittleEndian) {
    SettingsRecord r = DefaultSettings("/start");
    r.xPosSorvi3 = -2;
    r.xPosSorvi2 = 0x01020304;
    r.seamIndex = 3;
    r.savedShiftX = 207;
    r.normalize = 1;
    r.reserved2[11] = 0xAB;
    const auto b = SerializeSettings(r);
    ASSERT_EQ(b.size(), 608u);
    // -2 at offset 0 and 0x01020304 at offset 4 in little-endian order, which pins xPosSorvi3 and
    // xPosSorvi2 as the first two fields.
    const uint8_t expectHead[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(b.data(), expectHead, 8));
    struct Int {
        size_t off;
        int32_t value;
    };
    // Values not set above are the defaults from DefaultSettings, so this table also fixes the
    // default of each field at its offset.
    for (Int c : {Int{20, 3}, Int{24, 1}, Int{28, 2}, Int{32, 4}, Int{36, 1}, Int{40, 0}, Int{44, 7}, Int{48, 207},
                  Int{52, 6}, Int{580, 0}, Int{584, 0}, Int{588, 1}}) {
        // The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more
        // cannot overflow int.
        const int32_t v = int32_t(b[c.off] | b[c.off + 1] << 8 | b[c.off + 2] << 16 | uint32_t(b[c.off + 3]) << 24);
        EXPECT_EQ(v, c.value) << "offset " << c.off;
    }
    struct Flt {
        size_t off;
        float value;
    };
    // Floats are compared exactly, so serialization must carry the bits unchanged.
    for (Flt c : {Flt{8, 0.0f}, Flt{12, 1.0f}, Flt{16, 1.02f}, Flt{56, 0.967f}, Flt{592, 7.5f}}) {
        float v;
        uint32_t u = b[c.off] | b[c.off + 1] << 8 | b[c.off + 2] << 16 | uint32_t(b[c.off + 3]) << 24;
        std::memcpy(&v, &u, 4);
        EXPECT_EQ(v, c.value) << "offset " << c.off;
    }
    // Both text fields, at 60 and 320, receive the start directory with its terminating zero.
    EXPECT_EQ(0, std::memcmp(b.data() + 60, "/start\0", 7));
    EXPECT_EQ(0, std::memcmp(b.data() + 320, "/start\0", 7));
    // Byte 607 is reserved2[11], so reserved bytes are kept rather than zeroed.
    EXPECT_EQ(b[607], 0xAB);
    // And back.
    const SettingsRecord back = DeserializeSettings(b.data());
    // Serializing the read-back record must reproduce every byte, reserved ones included.
    EXPECT_EQ(SerializeSettings(back), b);
}

TEST(SettingsRecord, OutOfRangeValuesAreBroughtIntoRangeOnRead) {
    struct Case {
        size_t off;
        int32_t written;
        int32_t SettingsRecord::*field;
        int32_t expected;
    };
    // Each out-of-range value is moved to the nearest bound: seamIndex -1 and INT32_MIN give 0 and
    // 4 gives 3, compileMode 0 gives 1. Fields with no range keep any value.
    const Case cases[] = {
        {20, -1, &SettingsRecord::seamIndex, 0},          {20, 4, &SettingsRecord::seamIndex, 3},
        {20, INT32_MIN, &SettingsRecord::seamIndex, 0},   {24, 0, &SettingsRecord::compileMode, 1},
        {24, 3, &SettingsRecord::compileMode, 2},         {28, 7, &SettingsRecord::fisheyeMode, 2},
        {32, 0, &SettingsRecord::viewerSize, 1},          {32, 7, &SettingsRecord::viewerSize, 6},
        {32, 5, &SettingsRecord::viewerSize, 5},          {36, 2, &SettingsRecord::autoMode, 1},
        {40, -3, &SettingsRecord::autoRotate, 0},         {44, 0, &SettingsRecord::jpegQuality, 1},
        {44, 9, &SettingsRecord::jpegQuality, 8},         {580, 5, &SettingsRecord::soundOff, 1},
        {584, -1, &SettingsRecord::autoLock, 0},          {588, 100, &SettingsRecord::normalize, 1},
        {0, -12345, &SettingsRecord::xPosSorvi3, -12345},  // any value is valid
        {48, -999, &SettingsRecord::savedShiftX, -999},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh defaults, so one case's write cannot leak into the next.
        const auto defaults = SerializeSettings(DefaultSettings(""));
        std::vector<uint8_t> b(defaults.begin(), defaults.end());
        PutI32(b, c.off, c.written);
        EXPECT_EQ(DeserializeSettings(b.data()).*c.field, c.expected) << "offset " << c.off << " value " << c.written;
    }
    // Text fields without a terminating zero, and a lens value that is not a number.
    std::vector<uint8_t> b(608, 'a');
    // The float at offset 56 (savedZoom) is given a NaN bit pattern, which reading replaces with
    // 0.967.
    PutI32(b, 56, 0x7FC00000);
    const SettingsRecord r = DeserializeSettings(b.data());
    // A buffer of all 'a' has no zero inside either text field; reading keeps 259 characters,
    // leaving room for the terminator.
    EXPECT_EQ(FieldText(r.loadDir), std::string(259, 'a'));
    EXPECT_EQ(FieldText(r.saveDir), std::string(259, 'a'));
    EXPECT_EQ(r.savedZoom, 0.967f);
}

TEST(SettingsRecord, LongTextKeepsFirst259Characters) {
    SettingsRecord r;
    // SetFieldText cuts the text to 259 characters and puts the zero at index 259.
    SetFieldText(r.loadDir, std::string(300, 'x'));
    EXPECT_EQ(FieldText(r.loadDir), std::string(259, 'x'));
    EXPECT_EQ(r.loadDir[259], '\0');
}

TEST_F(SettingsFiles, StartUpByFileLength) {
    struct Case {
        int length;
        bool kept;
    };
    // Only exactly 608 bytes is accepted; -1 stands for no file at all.
    for (Case c : {Case{-1, false}, Case{0, false}, Case{607, false}, Case{608, true}, Case{609, false}}) {
        const fs::path ini = dir / "HV_ST.INI";
        fs::remove(ini);
        std::vector<uint8_t> bytes(c.length < 0 ? 0 : size_t(c.length));
        // A pattern rather than default values, so the test can tell whether the file's content
        // was taken.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
        if (c.length >= 0) WriteBytes(ini, bytes);
        Settings s;
        LoadAtStartup(s, dir.string());
        EXPECT_EQ(s.programDir, dir.string());
        EXPECT_EQ(SerializeSettings(s.defaults), SerializeSettings(DefaultSettings(dir.string())));
        if (c.kept) {
            EXPECT_TRUE(fs::exists(ini));
            // Compared through DeserializeSettings, because reading brings the pattern's values
            // into range.
            EXPECT_EQ(SerializeSettings(s.live), SerializeSettings(DeserializeSettings(bytes.data())));
            EXPECT_EQ(ReadBytes(ini), bytes) << "an accepted file is not rewritten";
        } else {
            EXPECT_FALSE(fs::exists(ini)) << "length " << c.length << ": a wrong file is deleted, none is created";
            EXPECT_EQ(SerializeSettings(s.live), SerializeSettings(s.defaults)) << "length " << c.length;
            // After a rejected file the load directory falls back to the program directory.
            EXPECT_EQ(s.currentLoadDir, dir.string());
        }
    }
}

TEST_F(SettingsFiles, WriteIsAtomicAndFailureKeepsOldFile) {
    Settings s;
    LoadAtStartup(s, dir.string());
    s.live.jpegQuality = 3;
    ASSERT_TRUE(WriteSettingsFile(s));
    const auto first = ReadBytes(dir / "HV_ST.INI");
    ASSERT_EQ(first.size(), 608u);
    // jpegQuality sits at offset 44, and 3 fits in its low byte.
    EXPECT_EQ(first[44], 3);
    // No temporary file is left behind.
    int entries = 0;
    for (auto& p : fs::directory_iterator(dir)) {
        (void)p;
        ++entries;
    }
    // Only HV_ST.INI remains, so no temporary file is left behind after a successful write.
    EXPECT_EQ(entries, 1);
    // A directory that does not exist cannot take the file: failure, nothing created.
    Settings nowhere = s;
    nowhere.programDir = (dir / "missing").string();
    std::string reason;
    EXPECT_FALSE(WriteSettingsFile(nowhere, &reason));
    // The reason carries the system's error text for the failed open.
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // A user settings file that cannot be written is reported with its reason.
    Engine engine;
    engine.settings = &s;
    reason.clear();
    // The path runs through a regular file, so opening fails with a not-a-directory error.
    EXPECT_FALSE(SaveUserSettings(s, engine, (dir / "HV_ST.INI" / "user.INI").string(), &reason));
    EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;
    // With the directory read-only, the existing file is still writable, yet the write fails and
    // the old bytes stay. The write therefore does not overwrite the file in place.
    if (geteuid() != 0) {  // root ignores permissions
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        s.live.jpegQuality = 5;
        EXPECT_FALSE(WriteSettingsFile(s));
        // Permissions come back before reading, so the comparison sees the real file.
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(ReadBytes(dir / "HV_ST.INI"), first);
    }
}

TEST_F(SettingsFiles, UserSettingsLoadAndSave) {
    Settings s;
    LoadAtStartup(s, dir.string());
    Engine e;
    e.settings = &s;
    // After SetWorkingSize the Sorvi sit at their start places, so moving X3 by 10 is captured as
    // xPosSorvi3 = 10. That is also byte 0 of the file, the low byte of the first field.
    SetWorkingSize(e, 1000);
    e.X3 += 10;  // Sorvi 3 ten pixels right of its start place
    const fs::path user = dir / "mine.INI";
    EXPECT_TRUE(SaveUserSettings(s, e, user.string()));
    EXPECT_EQ(s.live.xPosSorvi3, 10);
    EXPECT_EQ(s.live.xPosSorvi2, 0);
    EXPECT_EQ(ReadBytes(user)[0], 10);

    // A good file replaces the live record and moves the load directory.
    SettingsRecord other = DefaultSettings("/elsewhere");
    other.viewerSize = 6;
    const auto ob = SerializeSettings(other);
    WriteBytes(user, std::vector<uint8_t>(ob.begin(), ob.end()));
    // A good file replaces live, and currentLoadDir is taken from the file's loadDir.
    EXPECT_TRUE(LoadUserSettings(s, user.string()));
    EXPECT_EQ(s.live.viewerSize, 6);
    EXPECT_EQ(s.currentLoadDir, "/elsewhere");

    // A file of the wrong length resets to the defaults and stays as it was.
    const std::vector<uint8_t> shortFile(607, 1);
    WriteBytes(user, shortFile);
    // A wrong length returns false and resets live to the defaults, but leaves the file's bytes
    // untouched.
    EXPECT_FALSE(LoadUserSettings(s, user.string()));
    EXPECT_EQ(SerializeSettings(s.live), SerializeSettings(s.defaults));
    EXPECT_EQ(ReadBytes(user), shortFile);

    // A missing file changes nothing.
    s.live.viewerSize = 2;
    // Unlike a wrong length, a missing file returns false without resetting live.
    EXPECT_FALSE(LoadUserSettings(s, (dir / "missing.INI").string()));
    EXPECT_EQ(s.live.viewerSize, 2);
}

TEST(SettingsRecord, LoadDirectoryOfSpacesFallsBackToCurrentDirectory) {
    Settings s;
    // A load directory of only spaces counts as none, so the current working directory is used
    // instead.
    SetFieldText(s.live.loadDir, "   ");
    ApplyLoadDirectory(s);
    EXPECT_EQ(s.currentLoadDir, fs::current_path().string());
    SetFieldText(s.live.loadDir, "/pictures/");
    ApplyLoadDirectory(s);
    EXPECT_EQ(s.currentLoadDir, "/pictures/");
}

// xPos = nint(X - nominal place) with exact sixths; halves go to the even neighbour.
TEST(SettingsRecord, CapturePlacement) {
    struct Case {
        int32_t n, x2, x3, xPos2, xPos3;
    };
    const Case cases[] = {
        {1000, 833, 177, 0, 10},   // 833 - 833.33, 177 - 166.67
        {1203, 1002, 200, 0, 0},   // -0.5 and -0.5 go to 0
        {1203, 1005, 198, 2, -2},  // 2.5 -> 2, -2.5 -> -2
        {999, 846, 170, 14, 4},    // 13.5 -> 14, 3.5 -> 4
    };
    for (const Case& c : cases) {
        Settings s;
        Engine e;
        e.N = c.n;
        e.X2 = c.x2;
        e.X3 = c.x3;
        // Ties are exact because the nominal places are whole sixths of N: with N = 1203, 5N/6 is
        // 1002.5 and N/6 is 200.5, so each difference falls exactly on a half.
        CapturePlacement(s, e);
        EXPECT_EQ(s.live.xPosSorvi2, c.xPos2) << c.n;
        EXPECT_EQ(s.live.xPosSorvi3, c.xPos3) << c.n;
    }
}

}  // namespace
}  // namespace rr
