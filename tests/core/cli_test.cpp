// reriradi-cli as a user runs it: the exit codes, the one-line errors, and a sample set
// compiled end to end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli_run.h"
#include "core/engine/engine.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/formats/bmp_reader.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/output_lock.h"
#include "core/settings/settings.h"
#include "scene_check.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::Lines;
using testing::ReadBytes;
using testing::Slurp;
using testing::TempDir;
using testing::WriteBytes;

TEST(ReriradiCli, HelpForEveryCommand) {
    TempDir dir;
    for (const char* command : {"compile", "detect", "batch", "encode", "sample"}) {
        const CliRun r = Cli(std::string(command) + " --help", dir.path);
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_NE(r.out.find(std::string("usage: reriradi-cli ") + command), std::string::npos) << r.out;
    }
    const CliRun r = Cli("--help", dir.path);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("compile"), std::string::npos);
}

// Every failure: a non-zero exit and one line on standard error naming the file or argument
// and the reason.
TEST(ReriradiCli, ErrorsAreOneLineNamingFileAndReason) {
    TempDir dir;
    WriteBytes(dir.File("bad_0001.jpg"), {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
    WriteBytes(dir.File("bad_0002.jpg"), {'n', 'o'});
    WriteBytes(dir.File("bad_0003.jpg"), {'n', 'o'});
    WriteBytes(dir.File("short.ini"), std::vector<uint8_t>(607, 0));
    WriteBytes(dir.File("broken.bmp"), {'B', 'M', 1, 2, 3});
    struct Case {
        const char* args;
        int code;
        const char* mention;  // the file or argument named
        const char* reason;
    };
    const Case cases[] = {
        {"", 2, "usage", ""},
        {"frobnicate", 2, "frobnicate", "unknown command"},
        {"compile fish_0001.jpg", 2, "-o", "missing"},
        {"compile -o p.jpg a.jpg b.jpg", 2, "compile", "not 2"},
        {"compile -o p.png a_0001.jpg", 2, "p.png", "unknown output type"},
        {"compile --bogus -o p.jpg a_0001.jpg", 2, "--bogus", "unknown option"},
        {"compile -o p.jpg none_0001.jpg", 1, "none_0001.jpg", "no such file"},
        {"compile -o p.jpg bad_0001.jpg", 1, "bad_0001.jpg", "decoded"},
        {"compile --settings short.ini -o p.jpg bad_0001.jpg", 1, "short.ini", "608"},
        {"compile --settings nope.ini -o p.jpg bad_0001.jpg", 1, "nope.ini", "no such file"},
        {"detect a.jpg b.jpg", 2, "detect", "three pictures"},
        {"detect none_0001.jpg bad_0002.jpg bad_0003.jpg", 1, "none_0001.jpg", "no such file"},
        {"detect bad_0001.jpg bad_0002.jpg bad_0003.jpg", 1, "bad_0001.jpg", "decoded"},
        {"batch sets", 2, "-o", "missing"},
        {"batch --jobs zero -o out sets", 2, "--jobs", "zero"},
        {"batch -o out missing_folder", 1, "missing_folder", "no such folder"},
        {"batch --render rough -o out sets", 2, "batch", "rough"},
        {"batch --width 401 -o out sets", 2, "batch", "even number"},
        {"batch --render exact --width 400 -o out sets", 2, "batch", "fine render"},
        {"batch --level sky -o out sets", 2, "batch", "--level"},
        {"batch --report -o out sets", 2, "batch", "--report"},
        {"batch --camera none.cam -o out sets", 1, "none.cam", "no such file"},
        {"compile --width native --render exact -o p.jpg a_0001.jpg", 2, "compile", "fine render"},
        {"encode broken.bmp out.jpg", 1, "broken.bmp", ""},
        {"encode missing.bmp out.jpg", 1, "missing.bmp", ""},
        {"encode broken.bmp out.jpg --quality high", 2, "--quality", "high"},
        {"sample --size 100x200 s", 2, "100x200", "unsuitable size"},
        {"sample --size huge s", 2, "--size", "huge"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args, dir.path);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << " -> " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << " -> " << r.err;
        if (c.code == 1) {
            EXPECT_EQ(Lines(r.err), 1) << c.args << " -> " << r.err;
        }
    }
}

// An output that names one of the input pictures is refused before anything is read; an
// output another run is writing at the same moment fails that set; a HV_ST.INI that is no
// regular file is named in a warning and the defaults are used.
TEST(ReriradiCli, OutputsAndSettingsFilesThatAreNotWhatTheySeem) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 396x300 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    const std::vector<uint8_t> second = ReadBytes((set / "fish_0002.jpg").string());
    for (const char* args : {"compile -o fish_0002.jpg fish_0001.jpg", "compile -o ./fish_0001.jpg FISH_0001.JPG",
                             "compile -o fish_0003.jpg fish_0001.jpg fish_0002.jpg fish_0003.jpg"}) {
        const CliRun r = Cli(args, set);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("is one of the inputs"), std::string::npos) << args << " -> " << r.err;
    }
    EXPECT_EQ(ReadBytes((set / "fish_0002.jpg").string()), second);

    {
        OutputLock held;
        ASSERT_TRUE(held.Take((set / "pano.jpg").string()));
        const CliRun r = Cli("compile -o pano.jpg fish_0001.jpg", set);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("pano.jpg: is being written by another run"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(set / "pano.jpg"));
    }

    fs::remove(set / "HV_ST.INI");
    fs::create_directories(set / "HV_ST.INI");
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 1) {
            fs::remove(set / "HV_ST.INI");
            ASSERT_EQ(::mkfifo((set / "HV_ST.INI").c_str(), 0600), 0);
        }
        const CliRun r = Cli("detect fish_0001.jpg fish_0002.jpg fish_0003.jpg", set);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("HV_ST.INI: not a settings record (not a regular file); using the defaults"),
                  std::string::npos)
            << r.err;
    }
}

// The sample set compiled through the tool matches its scene; HV_ST.INI of the current
// folder is used and left as it was; --dump writes the intermediate pictures; an output that
// cannot be written leaves the old file in place.
TEST(ReriradiCli, SampleCompilesIntoItsScene) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 396x300 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    for (const char* f : {"fish_0001.jpg", "fish_0002.jpg", "fish_0003.jpg", "HV_ST.INI"})
        EXPECT_TRUE(fs::exists(set / f)) << f;
    const std::vector<uint8_t> ini = ReadBytes((set / "HV_ST.INI").string());
    EXPECT_EQ(ini.size(), 608u);

    const CliRun r = Cli("compile --dump dump -o pano.bmp fish_0001.jpg", set);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes((set / "HV_ST.INI").string()), ini);
    PixelImage pano;
    ASSERT_TRUE(ReadBmpFile((set / "pano.bmp").string(), pano));
    ASSERT_EQ(pano.width, 600);
    ASSERT_EQ(pano.height, 300);
    const auto m = testing::MatchScene(pano);
    EXPECT_LT(m.meanError, 3.0);
    EXPECT_LT(m.farFraction, 0.03);
    for (const char* f :
         {"square1.bmp", "square2.bmp", "square3.bmp", "loaded1.bmp", "loaded2.bmp", "loaded3.bmp", "assembled.bmp"})
        EXPECT_TRUE(fs::exists(set / "dump" / f)) << f;

    // JPEG output decodes to the same panorama within JPEG's error: the channels differ by
    // less than 1.5 on average (about 0.8 measured) and none by more than 40 (22 measured).
    ASSERT_EQ(Cli("compile -o pano.jpg fish_0001.jpg fish_0002.jpg fish_0003.jpg", set).code, 0);
    const std::vector<uint8_t> jpeg = ReadBytes((set / "pano.jpg").string());
    DecodedPicture decoded;
    ASSERT_TRUE(DecodePicture(decoded, jpeg));
    ASSERT_EQ(decoded.image.width, pano.width);
    ASSERT_EQ(decoded.image.height, pano.height);
    double sum = 0;
    int64_t far = 0;
    for (int32_t y = 0; y < pano.height; ++y)
        for (int32_t x = 0; x < pano.width; ++x)
            for (int shift : {0, 8, 16}) {
                const int d =
                    std::abs(int((pano.At(x, y) >> shift) & 0xFF) - int((decoded.image.At(x, y) >> shift) & 0xFF));
                sum += d;
                far += d > 40;
            }
    const double channels = 3.0 * pano.width * pano.height;
    EXPECT_LT(sum / channels, 1.5);
    EXPECT_EQ(far, 0);

    // An output that cannot be written: named, and nothing else is touched.
    fs::create_directories(set / "locked.jpg");
    const CliRun locked = Cli("compile -o locked.jpg fish_0001.jpg", set);
    EXPECT_EQ(locked.code, 1);
    EXPECT_NE(locked.err.find("locked.jpg"), std::string::npos) << locked.err;
    EXPECT_TRUE(fs::is_directory(set / "locked.jpg"));

    const CliRun detect = Cli("detect fish_0001.jpg fish_0002.jpg fish_0003.jpg", set);
    EXPECT_EQ(detect.code, 0);
    int x = 0, y = 0;
    float z = 0;
    ASSERT_EQ(std::sscanf(detect.out.c_str(), "centre %d %d zoom %f", &x, &y, &z), 3) << detect.out;
    EXPECT_NE(detect.out.find('.'), std::string::npos);
}

// --auto-align compiles the sample set closer to its scene than the plain compile and, with
// --report, says what it found; --report alone is a usage error.
TEST(ReriradiCli, AutoAlignReportsItsValuesAndMeetsTheSceneBetter) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 396x300 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    ASSERT_EQ(Cli("compile -o plain.bmp fish_0001.jpg", set).code, 0);
    const CliRun r = Cli("compile --auto-align --report -o aligned.bmp fish_0001.jpg", set);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("shot 2: heading"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the whole panorama turned by"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("overlap mismatch"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
    PixelImage plain, aligned;
    ASSERT_TRUE(ReadBmpFile((set / "plain.bmp").string(), plain));
    ASSERT_TRUE(ReadBmpFile((set / "aligned.bmp").string(), aligned));
    EXPECT_GT(ScenePsnr(aligned), ScenePsnr(plain) + 1.0);

    const CliRun quiet = Cli("compile --auto-align -o quiet.bmp fish_0001.jpg", set);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.out, "");
    const CliRun alone = Cli("compile --report -o x.bmp fish_0001.jpg", set);
    EXPECT_EQ(alone.code, 2);
    EXPECT_EQ(Lines(alone.err), 1) << alone.err;

    const CliRun batch = Cli("batch --auto-align --report -o out .", set);
    ASSERT_EQ(batch.code, 0) << batch.err;
    EXPECT_NE(batch.out.find("auto-align"), std::string::npos) << batch.out;
    EXPECT_TRUE(fs::exists(set / "out" / "fish_0001.jpg"));
}

// A set whose picture 1 names in its EXIF a fisheye the lens database knows: --auto-align
// starts from that lens and the report names it; camera values of the user's keep the start
// their own, and a lens the database does not know is not named.
TEST(ReriradiCli, AutoAlignStartsFromTheLensDatabase) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 396x300 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    auto tag = [&](const std::string& lens) {
        const std::string cmd =
            "exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 5D Mark III' "
            "'-LensModel=" +
            lens + "' -FocalLength=8 '" + (set / "fish_0001.jpg").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    tag("Sigma 8mm f/3.5 EX DG Circular");
    const CliRun known = Cli("compile --auto-align --report -o known.bmp fish_0001.jpg", set);
    ASSERT_EQ(known.code, 0) << known.err;
    EXPECT_NE(known.out.find("lens from the database: Sigma 8mm f/3.5 EX DG Circular\n"), std::string::npos)
        << known.out;
    const CliRun batch = Cli("batch --auto-align --report --report-json report.json -o out .", set);
    ASSERT_EQ(batch.code, 0) << batch.err;
    EXPECT_NE(batch.out.find("lens from the database: Sigma 8mm"), std::string::npos) << batch.out;
    EXPECT_NE(Slurp(set / "report.json").find("\"lens_from_database\": \"Sigma 8mm f/3.5 EX DG Circular\""),
              std::string::npos)
        << Slurp(set / "report.json");

    std::ofstream(set / "own.CAM") << "vignetting = -0.1 0\n";
    const CliRun own = Cli("compile --camera own.CAM --auto-align --report -o own.bmp fish_0001.jpg", set);
    ASSERT_EQ(own.code, 0) << own.err;
    EXPECT_EQ(own.out.find("database"), std::string::npos) << own.out;

    tag("Nowhere Optics Fishbowl 3mm");
    const CliRun unknown = Cli("compile --auto-align --report -o unknown.bmp fish_0001.jpg", set);
    ASSERT_EQ(unknown.code, 0) << unknown.err;
    EXPECT_EQ(unknown.out.find("database"), std::string::npos) << unknown.out;
}

// The seam width of the compile is the seam list entry the settings pick: the tool's exact
// panorama equals an opening in process with that width, and differs from one with the default
// width.
TEST(ReriradiCli, SeamWidthFollowsSettings) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 264x216 set", dir.path).code, 0);
    const fs::path set = dir.path / "set";
    Settings settings;
    ASSERT_TRUE(LoadUserSettings(settings, (set / "HV_ST.INI").string()));
    settings.live.seamIndex = 0;  // ".30"
    ASSERT_TRUE(WriteSettingsRecord(settings.live, (set / "narrow.ini").string()));
    const CliRun r = Cli("compile --render exact --settings narrow.ini -o pano.bmp fish_0001.jpg", set);
    ASSERT_EQ(r.code, 0) << r.err;
    PixelImage pano;
    ASSERT_TRUE(ReadBmpFile((set / "pano.bmp").string(), pano));

    const std::array<std::string, 3> pictures = {(set / "fish_0001.jpg").string(), (set / "fish_0002.jpg").string(),
                                                 (set / "fish_0003.jpg").string()};
    auto compile = [&](int32_t seamIndex) {
        auto engine = std::make_unique<Engine>();
        engine->settings = &settings;
        engine->seamIndex = seamIndex;
        EXPECT_TRUE(OpenFisheyeSet(*engine, settings, pictures).opened);
        return std::move(engine->panorama);
    };
    auto sameColours = [](const PixelImage& a, const PixelImage& b) {
        if (a.width != b.width || a.height != b.height) return false;
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x)
                if ((a.At(x, y) ^ b.At(x, y)) & 0x00FFFFFFu) return false;
        return true;
    };
    EXPECT_TRUE(sameColours(pano, compile(0)));
    EXPECT_FALSE(sameColours(pano, compile(kDefaultSeamIndex)));
}

// Batch: every set of the folders, an incomplete set named as failed, a summary line.
TEST(ReriradiCli, BatchCompilesEverySetAndNamesFailures) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 a", dir.path).code, 0);
    ASSERT_EQ(Cli("sample --size 208x160 b", dir.path).code, 0);
    // Folder b gets a second set (0004..0006) and a lone picture 0007.
    for (int k = 1; k <= 3; ++k)
        fs::copy_file(dir.path / "b" / ("fish_000" + std::to_string(k) + ".jpg"),
                      dir.path / "b" / ("FISH_000" + std::to_string(k + 3) + ".JPG"));
    fs::copy_file(dir.path / "b" / "fish_0001.jpg", dir.path / "b" / "fish_0007.jpg");
    const CliRun r = Cli("batch --settings a/HV_ST.INI --jobs 2 -o out a b", dir.path);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("set b/fish_0007.jpg: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fish_0008.jpg is missing"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    // Both folders' first sets make fish_0001.jpg: the second one clashes and fails too.
    EXPECT_NE(r.out.find("2 of 4 sets"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("failed: b/fish_0001.jpg b/fish_0007.jpg"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.path / "out" / "fish_0001.jpg"));
    // The two sets hold the same pictures and were compiled at the same time on two threads,
    // each with its own engine: the same bytes.
    const auto first = ReadBytes((dir.path / "out" / "fish_0001.jpg").string());
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first, ReadBytes((dir.path / "out" / "FISH_0004.jpg").string()));
    EXPECT_EQ(r.err.find('\r'), std::string::npos);  // no progress bar when not on a terminal
}

// A batch renders each set as compile does with the same choices: the exact engine panorama,
// the fine render at a chosen width.
TEST(ReriradiCli, BatchRendersAsCompileDoes) {
    TempDir dir;
    ASSERT_EQ(Cli("sample --size 208x160 a", dir.path).code, 0);
    for (const char* choice : {"--render exact", "--width 400"}) {
        SCOPED_TRACE(choice);
        fs::remove_all(dir.path / "out");
        const CliRun b = Cli(std::string("batch --settings a/HV_ST.INI ") + choice + " -o out a", dir.path);
        ASSERT_EQ(b.code, 0) << b.err;
        const CliRun c =
            Cli(std::string("compile --settings a/HV_ST.INI ") + choice + " -o one.jpg a/fish_0001.jpg", dir.path);
        ASSERT_EQ(c.code, 0) << c.err;
        EXPECT_EQ(ReadBytes((dir.path / "out" / "fish_0001.jpg").string()), ReadBytes((dir.path / "one.jpg").string()));
    }
    DecodedPicture wide;
    ASSERT_TRUE(DecodePicture(wide, ReadBytes((dir.path / "out" / "fish_0001.jpg").string())));
    EXPECT_EQ(wide.image.width, 400);
    EXPECT_EQ(wide.image.height, 200);
}

}  // namespace
}  // namespace rr
