/*
 * Drives the engine's free functions on a fresh Engine and checks its fields, the recorded events
 * and progress stages, or pixel words. Every test calls SetWorkingSize before anything else,
 * because that call sizes the images and resets the state the later calls read. Settings, when a
 * test uses them, are attached before that call so the start places can use them. The pixel tests
 * copy an engine before an operation, then run a reference path on the copy and compare the words.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine/colour.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/settings/settings.h"
#include "tests/core/engine_fixture.h"
#include "tests/core/listeners.h"

namespace rr {
namespace {

using testing::RecordingEvents;
using testing::RecordingProgress;

// Writes only the visible rows (y below height), so any spare rows below the picture keep their
// old words.
void Fill(PixelImage& img, uint32_t word) {
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) img.At(x, y) = word;
}

// The cases follow half = n / 2 (integer), W = 2 n and wrapColumn = W - half; for n = 1001: half
// 500, W 2002, wrap 2002 - 500 = 1502. Because angularSpan starts at 1, pixelsPerRadian comes out
// as W itself.
TEST(Pipeline, WorkingSizes) {
    struct Case {
        int32_t n, half, W, wrap;
    };
    for (Case c : {Case{1001, 500, 2002, 1502}, Case{1000, 500, 2000, 1500}, Case{7, 3, 14, 11}}) {
        Engine e;
        SetWorkingSize(e, c.n);
        EXPECT_EQ(e.N, c.n);
        EXPECT_EQ(e.H, c.n);
        EXPECT_EQ(e.half, c.half);
        EXPECT_EQ(e.W, c.W);
        EXPECT_EQ(e.wrapColumn, c.wrap);
        EXPECT_EQ(e.panorama.width, c.W);
        EXPECT_EQ(e.panorama.height, c.n);
        EXPECT_EQ(e.panorama.spareRows, kSpareRows);
        // The mask carries the same spare rows as the panorama, while the source image has none.
        EXPECT_EQ(e.mask.pixels.size(), size_t(c.W) * (c.n + kSpareRows));
        EXPECT_EQ(e.source.spareRows, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(e.master[k].width, c.n);
            EXPECT_EQ(e.placed[k].spareRows, kSpareRows);
        }
        EXPECT_FLOAT_EQ(e.pixelsPerRadian, float(c.W));
    }
}

// A second SetWorkingSize at the same side still clears the mask and brings the colours and
// brightness back to 127, multi mode off, Sorvi 1 selected and the distance and span back to 1.
TEST(Pipeline, NewSetStartsWithEmptyMaskAndNeutralState) {
    Engine e;
    SetWorkingSize(e, 64);
    e.mask.At(10, 10) = 0x10080;
    e.colourRed = 3;
    e.brightness[1] = 9;
    e.multiMode = 1;
    e.selected = kSelectSorvi3;
    e.distHorz = 1.5f;
    SetWorkingSize(e, 64);
    for (uint32_t w : e.mask.pixels) ASSERT_EQ(w, 0u);
    EXPECT_EQ(e.colourRed, 127);
    EXPECT_EQ(e.brightness[1], 127);
    EXPECT_EQ(e.multiMode, 0);
    EXPECT_EQ(e.selected, kSelectSorvi1);
    EXPECT_EQ(e.distHorz, 1.0f);
    EXPECT_EQ(e.angularSpan, 1.0);
}

TEST(Pipeline, StartPlacesOfSorvi2And3) {
    struct Case {
        int32_t n, xPos2, xPos3, X2, X3;
    };
    const Case cases[] = {
        {1200, 0, 0, 1000, 200}, {1000, 0, 0, 833, 167}, {1203, 0, 0, 1002, 200}, {1000, -5, 10, 828, 177}};
    for (const Case& c : cases) {
        Settings s;
        s.live.xPosSorvi2 = c.xPos2;
        s.live.xPosSorvi3 = c.xPos3;
        Engine e;
        e.settings = &s;
        SetWorkingSize(e, c.n);
        EXPECT_EQ(e.X2, c.X2) << c.n;
        EXPECT_EQ(e.X3, c.X3) << c.n;
        EXPECT_EQ(e.Y2, 1);
        EXPECT_EQ(e.Y3, 1);
    }
}

// The result is computed in double and then cast to float; 1.0 and 1.2 lose a thirtieth of
// themselves and 0.967 a twentieth: 0.967 - 0.04835 = 0.91865.
TEST(Pipeline, LoadingScale) {
    EXPECT_EQ(LoadingScale(1.0f), static_cast<float>(1.0 - 1.0 / 30.0));
    EXPECT_EQ(LoadingScale(0.967f), static_cast<float>(double(0.967f) - double(0.967f) / 20.0));
    EXPECT_NEAR(LoadingScale(0.967f), 0.91865f, 1e-6f);
    EXPECT_EQ(LoadingScale(1.2f), static_cast<float>(double(1.2f) - double(1.2f) / 30.0));
}

TEST(Pipeline, AcceptDistancesBringsValuesIntoRange) {
    struct Case {
        float h, v;
        double span;
        float hOut, vOut;
        double spanOut;
    };
    // The distances are held between 0.01 and 2.0 (2.5 becomes 2.0, -3.0 becomes 0.01), and the
    // span between 1.0 and the float 2 pi (7.0 becomes kTwoPiF, 0.5 becomes 1.0).
    const Case cases[] = {
        {2.5f, 1.0f, 7.0, 2.0f, 1.0f, double(kTwoPiF)},
        {0.001f, -3.0f, 0.5, 0.01f, 0.01f, 1.0},
        {1.2f, 0.8f, 2.0 * kPi, 1.2f, 0.8f, 2.0 * kPi},  // 2 pi in double is below the single one
    };
    for (const Case& c : cases) {
        Engine e;
        RecordingEvents rec;
        e.events = &rec;
        SetWorkingSize(e, 16);
        e.distHorz = c.h;
        e.distVert = c.v;
        e.angularSpan = c.span;
        AcceptDistances(e);
        EXPECT_EQ(e.distHorz, c.hOut);
        EXPECT_EQ(e.distVert, c.vOut);
        EXPECT_EQ(e.angularSpan, c.spanOut);
        // With n = 16, W is 32, so a span of 1.0 gives 32 pixels per radian and, with horizontal
        // distance 0.01, a lens scale of 3200.
        EXPECT_EQ(e.pixelsPerRadian, float(32 / c.spanOut));
        EXPECT_EQ(e.horzLensScale, e.pixelsPerRadian / c.hOut);
        // Each accept raises one ready event and reports the pair with the vertical distance
        // first.
        EXPECT_EQ(rec.ready, 1);
        ASSERT_FALSE(rec.distances.empty());
        EXPECT_EQ(rec.distances.back(), std::make_pair(c.vOut, c.hOut));
    }
}

// Stitching zeroes the rotations with a single reset event, reports distances back at 1 and 1
// without a ready event, returns the span to 1 and leaves busy at 0 when it ends.
TEST(Pipeline, StitchingResetsAndLabels) {
    Engine e;
    RecordingEvents rec;
    e.events = &rec;
    SetWorkingSize(e, 32);
    e.rotation[1] = 3.0f;
    e.distVert = 1.02f;
    e.angularSpan = 2.0 * kPi;
    RecordingProgress progress;
    EXPECT_TRUE(RunStitching(e, progress));
    EXPECT_EQ(rec.ready, 0);
    EXPECT_EQ(rec.Count("rotation reset"), 1);
    EXPECT_EQ(rec.distances.back(), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(progress.stages, std::vector<std::string>{"Stitching"});
    EXPECT_EQ(rec.Count("stitch done"), 1);
    EXPECT_EQ(e.busy, 0);
    EXPECT_EQ(e.angularSpan, 1.0);
    EXPECT_EQ(e.rotation[1], 0.0f);
}

// Distance labels show three decimals; a value exactly halfway rounds away from zero, as the
// "0.000" mask of the panels does.
TEST(Pipeline, DistanceLabelText) {
    struct Case {
        float d;
        const char* text;
    };
    // 1.0625, 0.0625, 1.1875 and 0.3125 are exact in binary, so they sit truly halfway and show
    // that the third decimal rounds up.
    const Case cases[] = {
        {1.02f, "1.020"},   {1.0f, "1.000"},    {2.0f, "2.000"},    {0.01f, "0.010"},   {0.995f, "0.995"},
        {1.0625f, "1.063"}, {0.0625f, "0.063"}, {1.1875f, "1.188"}, {0.3125f, "0.313"}, {1.9995f, "2.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDistance(c.d), c.text) << c.d;
}

// Slot 1 feeds Sorvi 1, slot 2 Sorvi 3, slot 3 Sorvi 2.
TEST(Pipeline, SlotsFeedSorvisInOrder) {
    Engine e;
    SetWorkingSize(e, 40);
    const uint32_t colours[3] = {PackBGR(10, 20, 30), PackBGR(40, 50, 60), PackBGR(70, 80, 90)};
    for (int slot = 1; slot <= 3; ++slot) {
        Fill(e.source, colours[slot - 1]);
        LoadSorvi(e, slot);
    }
    EXPECT_EQ(e.master[0].At(20, 20), colours[0]);
    EXPECT_EQ(e.master[2].At(20, 20), colours[1]);
    EXPECT_EQ(e.master[1].At(20, 20), colours[2]);
    // Loading copies each master into its placed image, so both hold the same words until a later
    // operation changes one of them.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(e.placed[k].pixels, e.master[k].pixels);
    // Loading also sets the horizontal load scale to the 0.967 entry of LoadingScale.
    EXPECT_EQ(e.loadScaleX, LoadingScale(0.967f));
}

// In multi mode all three Sorvis turn by the selected Sorvi's angle; then all angles are 0.
TEST(Pipeline, FixRotationMultiModeUsesSelectedAngle) {
    Engine ref;
    SetWorkingSize(ref, 48);
    for (int k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                ref.master[k].At(x, y) = PackBGR(uint8_t(x * 5), uint8_t(y * 5), uint8_t(k * 80));
    for (int k = 0; k < 3; ++k) ref.placed[k] = ref.master[k];
    // Expected: each master transformed alone by 12 degrees.
    Engine expect = ref;
    for (int k = 0; k < 3; ++k) {
        // The output starts as a copy of the master so it has the same size as the image handed to
        // the transform.
        PixelImage out = expect.master[k];
        TransformRequest turn = WholeImageRequest(expect.master[k], out);
        turn.model = kModelRotation;
        turn.degrees = 12.0f;
        TransformImage(expect, turn);
        expect.master[k] = out;
    }
    Engine e = ref;
    RecordingEvents rec;
    e.events = &rec;
    e.multiMode = 1;
    e.selected = kSelectSorvi2;
    e.rotation[0] = -40.0f;
    e.rotation[1] = 12.0f;
    e.rotation[2] = 70.0f;
    RecordingProgress progress;
    EXPECT_TRUE(FixRotation(e, SelectedTurn(e), progress));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(e.master[k].pixels, expect.master[k].pixels) << "Sorvi " << k + 1;
    for (float r : e.rotation) EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(progress.stages, std::vector<std::string>{"Rotating"});
    EXPECT_EQ(rec.Count("stitch done"), 1);
    EXPECT_GE(rec.Count("rotation reset"), 1);

    // Single mode: only the selected Sorvi changes.
    Engine single = ref;
    // Without multi mode only Sorvi 3 (index 2) is turned, and the call without a progress
    // listener still applies the turn.
    single.selected = kSelectSorvi3;
    single.rotation[2] = 12.0f;
    FixRotation(single, SelectedTurn(single));
    EXPECT_EQ(single.master[0].pixels, ref.master[0].pixels);
    EXPECT_EQ(single.master[1].pixels, ref.master[1].pixels);
    EXPECT_NE(single.master[2].pixels, ref.master[2].pixels);
}

// Every operation on tiny and odd square sides, with start places taken from extreme
// settings, stays inside the images (run under a sanitizer to see it) and leaves the spare
// rows of the panorama zero.
TEST(Pipeline, SmallSidesAndExtremePlacesStayInsideImages) {
    struct Case {
        int32_t n, xPos2, xPos3;
    };
    // Sides 2 and 3 leave half at 1; the extreme and opposite-signed offsets push the start places
    // far outside the panorama, and the pixel loops must cut them.
    const Case cases[] = {
        {2, 0, 0},
        {3, 0, 0},
        {7, 0, 0},
        {8, 5, -5},
        {9, 0, 0},
        {33, 0, 0},
        {33, INT32_MAX, INT32_MIN},
        {33, INT32_MIN, INT32_MAX},
        {34, -1000000, 1000000},
    };
    for (const Case& c : cases) {
        Settings s;
        s.live.xPosSorvi2 = c.xPos2;
        s.live.xPosSorvi3 = c.xPos3;
        Engine e;
        e.settings = &s;
        SetWorkingSize(e, c.n);
        for (int slot = 1; slot <= 3; ++slot) {
            for (int32_t y = 0; y < c.n; ++y)
                for (int32_t x = 0; x < c.n; ++x)
                    e.source.At(x, y) = PackBGR(uint8_t(x * 37 + slot), uint8_t(y * 11), 200);
            LoadSorvi(e, slot);
        }
        e.angularSpan = 2.0 * kPi;
        AcceptDistances(e);
        RunStitching(e);
        e.multiMode = 1;
        e.rotation[0] = 33.0f;
        PreviewRotation(e, SelectedTurn(e));
        FixRotation(e, SelectedTurn(e));
        // 300 lies well above the neutral 127, so the brightness preview and fix meet values
        // outside the usual range.
        e.brightness[1] = 300;
        PreviewBrightness(e, 2);
        FixBrightness(e);
        Normalize(e, 0);
        Normalize(e, 1);
        e.clearLogic = 1;
        // With clearLogic set, every mask word is given the same nonzero value, so the Gaussian
        // toggle and the assembly read a full mask.
        for (uint32_t& w : e.mask.pixels) w = 0x000100FFu;
        ToggleGaussian(e);
        e.morphMode = 1;
        AssemblePanorama(e);
        Sharpen(e);
        Undo(e);
        CapturePlacement(s, e);
        // Words from W times H onward are the panorama's spare rows; none of the operations above
        // may write them.
        for (size_t i = size_t(e.W) * e.H; i < e.panorama.pixels.size(); ++i)
            ASSERT_EQ(e.panorama.pixels[i], 0u) << "n " << c.n;
    }
}

// The assembly places and blends row block by row block: the same bytes as the three
// placements over the whole panorama followed by the seams, for Sorvis placed anywhere
// (overlaps, gaps, far off, rows above and below), with the mask, the Gaussian and the
// averaging, on one thread and on several.
TEST(Pipeline, AssemblyEqualsPlacementsThenSeams) {
    struct Case {
        int32_t n, X2, Y2, X3, Y3;
        int32_t clearLogic, gaussian, morph;
    };
    // The cases mix overlapping, gapped and far-off places, negative and large rows, the INT32
    // extremes, and each of the mask, Gaussian and averaging flags, so both paths must cut and
    // blend in the same way.
    const Case cases[] = {
        {101, 84, 1, 17, 1, 0, 0, 0},   {101, 84, 1, 17, 1, 1, 1, 0},
        {101, 70, -9, 30, 12, 1, 0, 0}, {101, 84, 1, 17, 1, 0, 0, 1},
        {300, 250, 3, 50, -2, 1, 1, 0}, {64, -200, 70, 300, -80, 1, 1, 0},
        {64, 140, 1, -10, 1, 0, 1, 0},  {33, 0, 0, 0, 0, 1, 1, 0},
        {300, 400, 1, 0, 1, 1, 1, 0},   {65, INT32_MAX, 1, INT32_MIN, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
        for (int threads : {1, 2, 3}) {
            SetThreadCount(threads);
            Engine e = testing::MakeEngine(c.n);
            for (int k = 0; k < 3; ++k) testing::FillNoise(e.placed[k], uint32_t(60 + k));
            // A fixed seed gives the same mask for every thread count; about one word in three is
            // set, with a random level and a random value from 0 to 3.
            std::mt19937 rng(8);
            for (int32_t y = 0; y < e.H; ++y)
                for (int32_t x = 0; x < e.W; ++x)
                    e.mask.At(x, y) = (rng() % 3 == 0) ? MaskWord(rng() % 256, rng() % 4) : 0u;
            // The panorama starts as noise rather than zeros, so any word the assembly leaves
            // unwritten differs from the reference and is caught.
            testing::FillNoise(e.panorama, 70);
            e.X2 = c.X2;
            e.Y2 = c.Y2;
            e.X3 = c.X3;
            e.Y3 = c.Y3;
            e.clearLogic = c.clearLogic;
            e.gaussian = c.gaussian;
            e.morphMode = c.morph;
            e.colourRed = 31;
            e.colourGreen = 200;
            e.seamIndex = 2;  // .45
            // The copy is taken after every field is set, so the serial reference starts from
            // exactly the same words and settings.
            Engine ref = e;
            AssemblePanorama(e);
            PlaceSorvi1(ref);
            PlaceSorvi2(ref);
            PlaceSorvi3(ref);
            BlendSeams(ref);
            ASSERT_EQ(e.panorama.pixels, ref.panorama.pixels)
                << "n " << c.n << " X2 " << c.X2 << " Y2 " << c.Y2 << " X3 " << c.X3 << " Y3 " << c.Y3 << ", "
                << threads << " threads";
        }
    // Every test here ends with a thread count of 0, so the next test does not inherit the 2 or 3
    // set by this loop.
    SetThreadCount(0);
}

}  // namespace
}  // namespace rr
