#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/formats/decoded_picture.h"
#include "scene_check.h"
#include "test_pictures.h"

namespace rr {
namespace {

using testing::MatchScene;
using testing::TempDir;
using testing::TurboJpeg;
using testing::WriteBytes;

// The sample set written as JPEG files into a folder, with the settings that compile it.
struct SampleSet {
    TempDir dir;
    std::array<std::string, 3> files;
    Settings settings;
    explicit SampleSet(int32_t w = 396, int32_t h = 300) {
        const SampleLens lens = MakeSampleLens(w, h);
        for (int k = 0; k < 3; ++k) {
            PixelImage p;
            RenderSamplePicture(lens, k, p);
            files[size_t(k)] = dir.File("fish_000" + std::to_string(k + 1) + ".jpg");
            WriteBytes(files[size_t(k)], TurboJpeg(p, 95));
        }
        settings.defaults = DefaultSettings(dir.path.string());
        settings.live = SampleSettings(lens, settings.defaults);
    }
};

TEST(OpenFisheyeSet, SampleSetCompilesIntoItsScene) {
    SampleSet set;
    Engine engine;
    int cuts = 0, loads = 0, loadedCalls = 0;
    OpenSetCalls calls;
    calls.squareCut = [&](int32_t slot, const PixelImage& square) {
        EXPECT_EQ(slot, ++cuts);
        EXPECT_EQ(square.width, 300);
    };
    calls.slotLoaded = [&](int32_t slot, const PixelImage&) { EXPECT_EQ(slot, ++loads); };
    calls.loaded = [&] { ++loadedCalls; };
    const OpenSetResult r = OpenFisheyeSet(engine, set.settings, set.files, calls);
    ASSERT_TRUE(r.opened) << r.file << ": " << r.reason;
    EXPECT_FALSE(r.detected);  // neither auto lock nor a positioning dialog
    EXPECT_EQ(r.N, 300);
    EXPECT_EQ(r.window.shiftX, 48);
    EXPECT_EQ(r.window.shiftY, 0);
    EXPECT_EQ(cuts, 3);
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_EQ(engine.busy, 0);
    EXPECT_EQ(engine.pendingKind, 0);
    EXPECT_EQ(engine.lastKind, 0);
    EXPECT_EQ(engine.angularSpan, 1.0);  // reset by the stitching
    // Sorvi 2 and 3 lie one row above Sorvi 1 (their start row is 1): at N = 300 that row
    // shows on the sharp lines of latitude, hence the few pixels far off.
    const auto m = MatchScene(engine.panorama);
    EXPECT_LT(m.meanError, 3.0);
    EXPECT_LT(m.farFraction, 0.03) << m.meanError;
}

// Without the automatic compile the loaded, unprojected Sorvis lie side by side: far from the
// scene, and the distances and angular span of a new set are in force.
TEST(OpenFisheyeSet, ManualModeLeavesTheStitchingToTheUser) {
    SampleSet set;
    set.settings.live.autoMode = 0;
    set.settings.live.distanceVert = 1.02f;
    Engine engine;
    const OpenSetResult r = OpenFisheyeSet(engine, set.settings, set.files);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(engine.angularSpan, 2.0 * kPi);
    EXPECT_EQ(engine.distVert, 1.02f);
    const auto m = MatchScene(engine.panorama);
    EXPECT_GT(m.meanError, 5.0);
}

// Auto lock: the window and lens follow the detection; a positioning dialog that gives up
// abandons the set; a dialog that moves the window is obeyed.
TEST(OpenFisheyeSet, WindowFromDetectionOrDialog) {
    SampleSet set(1000, 600);  // the edge search keeps 150 columns from the picture's sides
    set.settings.live.autoLock = 1;
    set.settings.live.savedShiftX = 0;
    set.settings.live.savedZoom = 1.3f;
    Engine engine;
    OpenSetResult r = OpenFisheyeSet(engine, set.settings, set.files);
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(r.detected);
    EXPECT_NEAR(r.window.shiftX, 200, 3);
    EXPECT_NEAR(r.window.shiftY, 0, 3);
    EXPECT_EQ(set.settings.live.savedZoom, r.detection.zoom);
    EXPECT_NEAR(r.detection.zoom, 0.95, 0.05);

    set.settings.live.autoLock = 0;
    OpenSetCalls calls;
    calls.position = [](const PixelImage& shown, const CircleDetection&, SquareWindow&) {
        EXPECT_EQ(shown.width, 1000);
        return 0;
    };
    r = OpenFisheyeSet(engine, set.settings, set.files, calls);
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(r.abandoned);
    EXPECT_TRUE(r.reason.empty());

    calls.position = [](const PixelImage&, const CircleDetection& d, SquareWindow& w) {
        EXPECT_GT(d.zoom, 0.5f);
        w = {-7, 5};
        return 1;
    };
    r = OpenFisheyeSet(engine, set.settings, set.files, calls);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.window.shiftX, -7);
    EXPECT_EQ(r.window.shiftY, 5);
}

// Portrait pictures: stored as landscape with the scene on its side; the quarter turn and a
// window spanning the turned picture's width give the scene again.
TEST(OpenFisheyeSet, PortraitPicturesAreTurned) {
    TempDir dir;
    const SampleLens lens = MakeSampleLens(300, 396);  // as the photographer framed them
    std::array<std::string, 3> files;
    for (int k = 0; k < 3; ++k) {
        PixelImage upright, stored;
        RenderSamplePicture(lens, k, upright);
        // Stored turned clockwise: the counter-clockwise quarter turn restores it.
        stored.Allocate(upright.height, upright.width);
        for (int32_t y = 0; y < stored.height; ++y)
            for (int32_t x = 0; x < stored.width; ++x) stored.At(x, y) = upright.At(stored.height - 1 - y, x);
        files[size_t(k)] = dir.File("p_000" + std::to_string(k + 1) + ".jpg");
        WriteBytes(files[size_t(k)], TurboJpeg(stored, 95));
    }
    Settings settings;
    settings.defaults = DefaultSettings(dir.path.string());
    settings.live = SampleSettings(lens, settings.defaults);
    settings.live.fisheyeMode = 1;
    Engine engine;
    const OpenSetResult r = OpenFisheyeSet(engine, settings, files);
    ASSERT_TRUE(r.opened) << r.reason;
    EXPECT_EQ(r.N, 300);
    EXPECT_EQ(r.window.shiftY, 48);
    // Sorvi 2 and 3 lie one row above Sorvi 1 (their start row is 1): at N = 300 that row
    // shows on the sharp lines of latitude, hence the few pixels far off.
    const auto m = MatchScene(engine.panorama);
    EXPECT_LT(m.meanError, 3.0);
    EXPECT_LT(m.farFraction, 0.03) << m.meanError;
}

// A missing or undecodable picture fails the opening before the engine is touched, naming
// the picture; names are found on disk without regard to case.
TEST(OpenFisheyeSet, BadPicturesLeaveTheEngineAlone) {
    SampleSet set;
    struct Case {
        int slot;
        std::vector<uint8_t> bytes;  // empty: the file is removed
        const char* reason;
    };
    const Case cases[] = {
        {2, {}, "no such file"},
        {3, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}, "not a JPEG picture that can be decoded"},
        {1, {'n', 'o', 'p', 'e'}, "not a JPEG picture that can be decoded"},
    };
    for (const Case& c : cases) {
        SampleSet broken;
        const std::string& file = broken.files[size_t(c.slot - 1)];
        if (c.bytes.empty())
            std::filesystem::remove(file);
        else
            WriteBytes(file, c.bytes);
        Engine engine;
        const OpenSetResult r = OpenFisheyeSet(engine, broken.settings, broken.files);
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.file, file);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(engine.N, 2);  // SetWorkingSize never ran
    }
    // A picture of another size than the first would be cut beside its circle: refused.
    {
        SampleSet odd;
        PixelImage small;
        RenderSamplePicture(MakeSampleLens(264, 200), 1, small);
        WriteBytes(odd.files[1], TurboJpeg(small, 90));
        Engine engine;
        const OpenSetResult r = OpenFisheyeSet(engine, odd.settings, odd.files);
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.file, odd.files[1]);
        EXPECT_EQ(r.reason, "264 x 200 pixels, not the 396 x 300 of the set's first picture");
        EXPECT_EQ(engine.N, 2);
    }
    // Upper-case files on disk, lower-case names asked for.
    std::array<std::string, 3> upper;
    for (int k = 0; k < 3; ++k) {
        upper[size_t(k)] = set.dir.File("fish_000" + std::to_string(k + 1) + ".jpg");
        std::filesystem::rename(set.files[size_t(k)], set.dir.File("FISH_000" + std::to_string(k + 1) + ".JPG"));
    }
    Engine engine;
    EXPECT_TRUE(OpenFisheyeSet(engine, set.settings, upper).opened);
}

}  // namespace
}  // namespace rr
