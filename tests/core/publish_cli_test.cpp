// reriradi-cli publish as a user runs it: a panorama file made into a folder, its metadata
// on the page (first view, title, author; markup in a title stays text), the options, and
// every bad input told in one line naming the file, with no folder made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_run.h"
#include "core/formats/jpeg_encoder.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::GradientPicture;
using testing::Lines;
using testing::Slurp;
using testing::TempDir;
using testing::WriteBytes;

// The ASSERT sits in a void helper, so a failed save ends only this helper; the calling test goes
// on.
void WritePanorama(const std::string& file, int32_t w, int32_t h) {
    std::string error;
    ASSERT_TRUE(SaveJpeg(GradientPicture(w, h), file, 90, &error)) << error;
}

// Runs exiftool on `file` with `args`; tools/install-deps.sh installs it.
void ExifTool(const std::string& args, const std::string& file) {
    // The file is quoted for the shell, so names with spaces pass as one argument. All output is
    // discarded, and a nonzero exit fails the check.
    const std::string cmd = "exiftool -q -overwrite_original " + args + " '" + file + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(PublishCli, MakesTheFolderWithTheMetadatasViewTitleAndAuthor) {
    TempDir dir;
    WritePanorama(dir.File("pano.jpg"), 1600, 800);
    // Sets a pose heading, a first view and a title holding script markup, so the page must show
    // both the view values and the escaping.
    ExifTool(
        "-XMP-GPano:PoseHeadingDegrees=90 -XMP-GPano:InitialViewHeadingDegrees=45 "
        "-XMP-GPano:InitialViewPitchDegrees=-20 -XMP-GPano:InitialHorizontalFOVDegrees=70 "
        "'-XMP-dc:Title=Harbour </script><script>alert(1)</script>' -XMP-dc:Creator=Ann",
        dir.File("pano.jpg"));
    const CliRun r = Cli("publish pano.jpg -o web", dir.path);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("levels"), std::string::npos) << r.out;
    const std::string page = Slurp(dir.path / "web" / "index.html");
    EXPECT_NE(page.find("\"yaw\": -45,"), std::string::npos);  // heading 45 with the middle at 90
    EXPECT_NE(page.find("\"pitch\": -20,"), std::string::npos);
    EXPECT_NE(page.find("\"hfov\": 70"), std::string::npos);
    EXPECT_NE(page.find("\"northOffset\": 90"), std::string::npos);
    EXPECT_NE(page.find("\"author\": \"Ann\""), std::string::npos);
    EXPECT_NE(page.find("\"escapeHTML\": true"), std::string::npos);
    // The title ends no script element and opens none: escaped in the script and in <title>.
    EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
    EXPECT_NE(page.find("Harbour \\u003c/script\\u003e\\u003cscript\\u003ealert(1)"), std::string::npos);
    EXPECT_NE(page.find("<title>Harbour &lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"),
              std::string::npos);

    // --title and --author replace the metadata's.
    const CliRun again =
        Cli("publish pano.jpg -o web --title 'Old harbour' --author Bo --tile 128 --quality 60", dir.path);
    ASSERT_EQ(again.code, 0) << again.err;
    const std::string replaced = Slurp(dir.path / "web" / "index.html");
    EXPECT_NE(replaced.find("\"title\": \"Old harbour\""), std::string::npos);
    EXPECT_NE(replaced.find("\"author\": \"Bo\""), std::string::npos);
    EXPECT_NE(replaced.find("\"tileResolution\": 128"), std::string::npos);
}

TEST(PublishCli, APanoramaWithoutMetadataOpensForwardTitledByItsName) {
    TempDir dir;
    WritePanorama(dir.File("Lake at dawn.jpg"), 1024, 512);
    // The name holds spaces, so it is quoted in the command line, and the title comes from it
    // without the extension.
    const CliRun r = Cli("publish 'Lake at dawn.jpg' -o site", dir.path);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string page = Slurp(dir.path / "site" / "index.html");
    EXPECT_NE(page.find("\"yaw\": 0,"), std::string::npos);
    EXPECT_NE(page.find("\"hfov\": 100"), std::string::npos);
    EXPECT_NE(page.find("<title>Lake at dawn</title>"), std::string::npos);
    EXPECT_EQ(page.find("\"title\":"), std::string::npos);  // nothing shown over the panorama
    EXPECT_EQ(page.find("northOffset"), std::string::npos);
}

TEST(PublishCli, BadInputIsToldInOneLineAndMakesNoFolder) {
    // By the cases, a bad file exits with 1 and bad usage exits with 2.
    struct Case {
        const char* name;
        const char* args;
        int code;
        const char* says;  // in the one line, with the file or option it names
    };
    const Case cases[] = {
        {"not 2:1", "publish wide.jpg -o out", 1, "wide.jpg: is 1200 x 400, not a 360 x 180 degree panorama"},
        {"too small", "publish small.jpg -o out", 1, "small.jpg: is 400 x 200, too small to publish"},
        {"not a picture", "publish broken.jpg -o out", 1, "broken.jpg: "},
        {"missing", "publish nothing.jpg -o out", 1, "nothing.jpg: no such file"},
        {"a foreign folder", "publish good.jpg -o mine", 1, "mine: is a folder that publish did not make"},
        {"no folder named", "publish good.jpg", 2, "publish: name the folder"},
        {"two panoramas", "publish good.jpg wide.jpg -o out", 2, "publish: give one panorama"},
        {"tile too small", "publish good.jpg -o out --tile 100", 2, "--tile must be 128 to 2048, not 100"},
        {"tile not a number", "publish good.jpg -o out --tile big", 2, "--tile needs a whole number"},
        {"quality", "publish good.jpg -o out --quality 30", 2, "--quality must be 50 to 100, not 30"},
        {"unknown option", "publish good.jpg -o out --fast", 2, "unknown option '--fast'"},
    };
    TempDir dir;
    // The inputs are a 3:1 picture, a 2:1 picture too small to publish, a good 2:1 picture, a file
    // with only a JPEG header, and a folder holding a file of its own.
    WritePanorama(dir.File("wide.jpg"), 1200, 400);
    WritePanorama(dir.File("small.jpg"), 400, 200);
    WritePanorama(dir.File("good.jpg"), 1024, 512);
    WriteBytes(dir.File("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});
    fs::create_directories(dir.path / "mine");
    WriteBytes(dir.File("mine/own.txt"), {'x'});
    // For each case: exactly one line on stderr naming the problem, nothing on stdout, no out
    // folder, and the foreign folder untouched.
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args, dir.path);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_FALSE(fs::exists(dir.path / "out")) << c.name;
        EXPECT_TRUE(fs::exists(dir.path / "mine" / "own.txt")) << c.name;
    }
    // Nothing of a publish is left anywhere.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".publish"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace rr
