// The automatic alignment on small sample sets of a known scene: it brings the panorama
// closer to the scene when the shots depart from the ideal rig, never further from it, and
// leaves the set exactly as the ordinary compile when the overlaps cannot be matched better.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/engine/auto_align.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"

namespace rr {
namespace {

constexpr int32_t kN = 300;

SampleShot Shot(double yaw, double pitch, double roll, double field = 1.0, double exposure = 1.0) {
    SampleShot s;
    s.yaw = yaw;
    s.pitch = pitch;
    s.roll = roll;
    s.fieldScale = field;
    s.exposure = exposure;
    return s;
}

SampleShot OffCentre(double dx, double dy) {
    SampleShot s;
    s.centreDx = dx;
    s.centreDy = dy;
    return s;
}

// A sample set of square side kN, loaded (not yet stitched), with its settings.
struct LoadedSet {
    Settings settings;
    Engine engine;
    explicit LoadedSet(const std::array<SampleShot, 3>& shots) {
        const SampleLens lens = MakeSampleLens(400, kN);
        settings.live = SampleSettings(lens, settings.live);
        engine.seamWidth = SeamWidthOfIndex(settings.live.seamIndex);
        LoadSampleSet(engine, settings, lens, shots.data());
    }
};

// The steps after loading, with the automatic alignment in place of the stitching when
// `align` is set.
Engine Compile(const LoadedSet& set, bool align, AlignResult* result = nullptr) {
    Engine e = set.engine;
    Settings settings = set.settings;
    e.settings = &settings;
    OpenSetCalls calls;
    if (align)
        calls.stitch = [&] {
            const AlignResult r = AutoAlign(e);
            if (result) *result = r;
        };
    CompileLoadedSet(e, settings, calls);
    e.settings = nullptr;
    return e;
}

struct Case {
    const char* name;
    std::array<SampleShot, 3> shots;
    double minGainDb;  // the PSNR gain the alignment must reach at least; negative: none asked
};

// Each departure of real shots: the alignment lowers the overlap mismatch and raises the PSNR
// against the scene. The ideal rig gains too: by default Sorvi 2 and 3 sit one row above
// Sorvi 1.
TEST(AutoAlign, BringsDepartingShotsCloserToTheScene) {
    const SampleShot ideal;
    const Case cases[] = {
        {"ideal rig", {ideal, ideal, ideal}, 1.0},
        {"shots 2 and 3 turned 2 degrees", {ideal, Shot(2, 0, 0), Shot(-2, 0, 0)}, 3.0},
        {"shots rolled", {Shot(0, 0, 1), Shot(0, 0, -1), Shot(0, 0, 0.5)}, 0.5},
        {"lens field 2 per cent wider", {Shot(0, 0, 0, 1.02), Shot(0, 0, 0, 1.02), Shot(0, 0, 0, 1.02)}, 3.0},
        {"exposures 1.00, 1.15, 0.85", {ideal, Shot(0, 0, 0, 1.0, 1.15), Shot(0, 0, 0, 1.0, 0.85)}, 3.0},
        {"shots tilted and rolled", {Shot(0, 0, 1), Shot(0, 1, -1), Shot(0, -1, 0.5)}, 5.0},
        {"circles off-centre", {SampleShot{}, OffCentre(5, 0), OffCentre(0, -5)}, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedSet set(c.shots);
        const double before = ScenePsnr(Compile(set, false).panorama);
        AlignResult r;
        const Engine aligned = Compile(set, true, &r);
        const double after = ScenePsnr(aligned.panorama);
        EXPECT_TRUE(r.Improved());
        EXPECT_LE(r.mismatchAfter, r.mismatchBefore);
        EXPECT_LE(r.levelAfter, r.levelBefore);
        if (c.minGainDb >= 0) {
            EXPECT_GE(after, before + c.minGainDb) << FormatAlignValues(r.chosen);
        }
        // The engine holds the applied positions; rotations and distances are fixed into the
        // Sorvis and read as after any stitching.
        EXPECT_EQ(aligned.X2, r.chosen.X2);
        EXPECT_EQ(aligned.Y3, r.chosen.Y3);
        EXPECT_EQ(aligned.rotation[1], 0.0f);
        EXPECT_EQ(aligned.distHorz, 1.0f);
        EXPECT_EQ(aligned.brightness[0], 127);
    }
}

// Tilted shots on loaded squares: the stitching takes back each shot's pitch and roll as
// the overlaps tell them against shot 1, and the scene's upright and flat edges level the
// whole rig, shot 1 included; a level rig stays level. (Picture 2 feeds Sorvi 3.)
TEST(AutoAlign, TakesBackTheShotsTilts) {
    struct Tilts {
        const char* name;
        std::array<SampleShot, 3> shots;
    };
    const SampleShot ideal;
    const Tilts cases[] = {
        {"level rig", {ideal, ideal, ideal}},
        {"pictures 2 and 3 pitched", {ideal, Shot(0, 1, 0), Shot(0, -1, 0)}},
        {"all three rolled", {Shot(0, 0, 1), Shot(0, 0, -1), Shot(0, 0, 0.5)}},
        {"pitched and rolled, picture 1 rolled", {Shot(0, 0, 1), Shot(0, 1, -1), Shot(0, -1, 0.5)}},
    };
    for (const Tilts& t : cases) {
        SCOPED_TRACE(t.name);
        const LoadedSet set(t.shots);
        AlignResult r;
        Compile(set, true, &r);
        for (int32_t slot = 1; slot <= 3; ++slot) {
            const int k = SorviOfSlot(slot) - 1;
            const SampleShot& s = t.shots[size_t(slot - 1)];
            EXPECT_NEAR(r.chosen.pitch[k], s.pitch, 0.2) << "picture " << slot << ": " << FormatAlignValues(r.chosen);
            EXPECT_NEAR(r.chosen.roll[k], s.roll, 0.2) << "picture " << slot << ": " << FormatAlignValues(r.chosen);
        }
        // No Sorvi is turned or moved up or down in place of a tilt.
        EXPECT_EQ(r.chosen.Y2, 0);
        EXPECT_EQ(r.chosen.Y3, 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.chosen.rotation[k], 0.0f);
    }
}

// With N = 400 the nominal places of Sorvi 2 and 3 fall a third of a pixel off whole
// columns (N / 6 = 66.67): on loaded squares the alignment gives the stitching sub-pixel
// shifts that put them there, which whole pixels could not.
TEST(AutoAlign, ShiftsLoadedSorvisByPartsOfAPixel) {
    Settings settings;
    const SampleLens lens = MakeSampleLens(532, 400);
    settings.live = SampleSettings(lens, settings.live);
    Engine e;
    e.seamWidth = SeamWidthOfIndex(settings.live.seamIndex);
    const SampleShot ideal[3];
    LoadSampleSet(e, settings, lens, ideal);
    Engine plain = e;
    CompileLoadedSet(plain, settings);
    OpenSetCalls calls;
    AlignResult r;
    calls.stitch = [&] { r = AutoAlign(e); };
    CompileLoadedSet(e, settings, calls);
    // Sorvi 2 belongs at column 400 - 66.67 + 1, Sorvi 3 at 66.67 + 1 (see SampleSettings),
    // where the overlaps match; the seam blends' columns then move both by parts of a pixel.
    EXPECT_NEAR(r.matched.X2 + r.matched.subPixelX[1], 334.33, 0.2) << FormatAlignValues(r.matched);
    EXPECT_NEAR(r.matched.X3 + r.matched.subPixelX[2], 67.67, 0.2) << FormatAlignValues(r.matched);
    EXPECT_NEAR(r.chosen.X2 + r.chosen.subPixelX[1], 334.33, 0.5) << FormatAlignValues(r.chosen);
    EXPECT_NEAR(r.chosen.X3 + r.chosen.subPixelX[2], 67.67, 0.5) << FormatAlignValues(r.chosen);
    EXPECT_EQ(e.subPixelX[1], 0.0f);  // spent by the stitching
    EXPECT_GT(ScenePsnr(e.panorama), ScenePsnr(plain.panorama) + 3.0);
}

// Mean of panorama minus scene over blue, green and red of the rows ScenePsnr reads, black
// pixels left out: the brightness the panorama gained or lost against the pictures.
double MeanOverScene(const PixelImage& pano) {
    const int32_t N = pano.height;
    double sum = 0;
    int64_t count = 0;
    for (int32_t r = 0; r < N; ++r) {
        const double el = (r - N / 2.0 + 0.5) * kPi / N;
        if (std::fabs(el) > 75.0 * kPi / 180.0) continue;
        for (int32_t c = 0; c < 2 * N; ++c) {
            const uint32_t got = pano.At(c, r);
            if ((got & 0xFFFFFFu) == 0) continue;
            const uint32_t want = SampleSceneColour((c + 0.5) * kPi / N, el);
            for (int ch = 0; ch < 3; ++ch) sum += double((got >> (8 * ch)) & 0xFF) - double((want >> (8 * ch)) & 0xFF);
            count += 3;
        }
    }
    return count ? sum / double(count) : 0.0;
}

// The engine's own steps make a panorama one to two levels brighter than its pictures (the
// transform's rounding takes odd levels up, twice, and the colour adjustment at 127 adds
// one); the alignment's brightness level takes that away, so the panorama keeps the
// pictures' brightness, with or without rotations of the Sorvis.
TEST(AutoAlign, KeepsThePicturesBrightness) {
    const SampleShot ideal;
    const Case cases[] = {
        {"ideal rig", {ideal, ideal, ideal}, 0},
        {"lens field 2 per cent narrower", {Shot(0, 0, 0, 0.98), Shot(0, 0, 0, 0.98), Shot(0, 0, 0, 0.98)}, 0},
        {"shots 2 and 3 turned 2 degrees", {ideal, Shot(2, 0, 0), Shot(-2, 0, 0)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedSet set(c.shots);
        EXPECT_GT(MeanOverScene(Compile(set, false).panorama), 1.0);
        AlignResult r;
        const Engine aligned = Compile(set, true, &r);
        EXPECT_NEAR(MeanOverScene(aligned.panorama), 0.0, 0.5) << FormatAlignValues(r.chosen);
    }
}

// A fisheye circle off the square's middle: on loaded squares the alignment finds where each
// circle lies and the stitching takes it back (the Sorvi stays at its place), to a tenth or
// two of a pixel, whichever picture departs and whichever way.
TEST(AutoAlign, FindsCirclesOffTheMiddle) {
    struct Off {
        const char* name;
        int32_t slot;
        double dx, dy;
    };
    const Off cases[] = {{"picture 2, 6 px right", 2, 6, 0},
                         {"picture 3, 4 px down, 3 left", 3, -3, -4},
                         {"picture 1, 3 px up", 1, 0, 3}};
    for (const Off& o : cases) {
        SCOPED_TRACE(o.name);
        std::array<SampleShot, 3> shots{};
        shots[size_t(o.slot - 1)] = OffCentre(o.dx, o.dy);
        const LoadedSet set(shots);
        AlignResult r;
        Compile(set, true, &r);
        const int k = SorviOfSlot(o.slot) - 1;
        // Picture pixels to master pixels (the loading scale).
        const double c = LoadingScale(set.settings.live.savedZoom);
        EXPECT_NEAR(r.matched.centreX[k], o.dx / c, 0.3) << FormatAlignValues(r.matched);
        EXPECT_NEAR(r.matched.centreY[k], o.dy / c, 0.3) << FormatAlignValues(r.matched);
        EXPECT_EQ(r.matched.X2, 251);
        EXPECT_EQ(r.matched.X3, 51);
    }
}

// A set whose overlaps show nothing to match (one flat colour everywhere): the start values
// stay, the caller is told, and the panorama is byte for byte the ordinary compile's.
TEST(AutoAlign, KeepsTheStartWhenNothingMatchesBetter) {
    LoadedSet set({SampleShot{}, SampleShot{}, SampleShot{}});
    for (PixelImage* m : {&set.engine.master[0], &set.engine.master[1], &set.engine.master[2]})
        for (int32_t y = 0; y < kN; ++y)
            for (int32_t x = 0; x < kN; ++x)
                if (m->At(x, y)) m->At(x, y) = PackBGR(90, 120, 150);
    set.engine.placed[0] = set.engine.master[0];
    set.engine.placed[1] = set.engine.master[1];
    set.engine.placed[2] = set.engine.master[2];
    AlignResult r;
    const Engine aligned = Compile(set, true, &r);
    const Engine plain = Compile(set, false);
    EXPECT_FALSE(r.Improved());
    EXPECT_EQ(r.mismatchAfter, r.mismatchBefore);
    EXPECT_EQ(FormatAlignValues(r.chosen), FormatAlignValues(r.start));
    EXPECT_EQ(aligned.panorama.pixels, plain.panorama.pixels);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(aligned.master[k].pixels, plain.master[k].pixels);
}

// On stitched Sorvis (the desktop program after an automatic opening) the alignment acts on
// what is there: a Sorvi moved off its place by hand is brought back.
TEST(AutoAlign, BringsBackAMovedSorviOnStitchedSorvis) {
    const LoadedSet set({SampleShot{}, SampleShot{}, SampleShot{}});
    Engine e = Compile(set, false);
    Settings settings = set.settings;
    e.settings = &settings;
    const int32_t x2 = e.X2;
    const double good = OverlapMismatch(e, CurrentAlignValues(e));
    e.X2 += 4;
    e.Y3 += 3;
    const double moved = OverlapMismatch(e, CurrentAlignValues(e));
    EXPECT_GT(moved, good * 1.5);
    const AlignResult r = AutoAlign(e);
    EXPECT_TRUE(r.geometryImproved);
    EXPECT_NEAR(e.X2, x2, 1);
    EXPECT_NEAR(e.Y3, 0, 1);
    EXPECT_LT(r.mismatchAfter, moved * 0.7);
}

// Painted mask areas are left out of the measure: a Sorvi spoilt inside a painted area
// measures as the unspoilt one while Clear Logic is on.
TEST(AutoAlign, LeavesPaintedMaskAreasOut) {
    const LoadedSet set({SampleShot{}, SampleShot{}, SampleShot{}});
    Engine e = Compile(set, false);
    const AlignValues v = CurrentAlignValues(e);
    const double clean = OverlapMismatch(e, v);
    // Spoil Sorvi 2 over the middle overlap (panorama columns X2 .. X2 + 40) and paint there.
    for (int32_t y = 0; y < kN; ++y)
        for (int32_t xs = 1; xs <= 41; ++xs) e.master[1].At(xs, y) = PackBGR(uint8_t(xs * 37), uint8_t(y * 11), 60);
    const double spoilt = OverlapMismatch(e, v);
    EXPECT_GT(spoilt, clean + 1.0);
    for (int32_t r = 0; r < kN; ++r)
        for (int32_t p = e.X2 - 2; p <= e.X2 + 44; ++p) e.mask.At(p, r) = MaskWord(200, kPenStandard);
    e.clearLogic = 1;
    const double painted = OverlapMismatch(e, v);
    EXPECT_NEAR(painted, clean, 0.25 * clean + 0.2);
    e.clearLogic = 0;
    EXPECT_EQ(OverlapMismatch(e, v), spoilt);
}

}  // namespace
}  // namespace rr
