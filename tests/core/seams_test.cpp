#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"
#include "tests/core/listeners.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

using testing::Fill;
using testing::FillNoise;
using testing::Grey;
using testing::MakeEngine;

// N = 300 with every overlap 100 pixels wide and the seams apart from each other:
//   seam 1 (A = Sorvi 1, B = Sorvi 3) at columns 49 + j, t = j / 100;
//   seam 3 (A = Sorvi 2, B = Sorvi 3) at columns 250 + j, t = 1 - (j + 1) / 100;
//   seam 2 (A = Sorvi 1, B = Sorvi 2) at columns 449 + j, t = 1 - (j + 1) / 100.
constexpr int32_t kN = 300;
Engine SeamEngine(uint8_t s1, uint8_t s2, uint8_t s3) {
    Engine e = MakeEngine(kN);
    e.X3 = 50;
    e.X2 = 250;
    Fill(e.placed[0], Grey(s1));
    Fill(e.placed[1], Grey(s2));
    Fill(e.placed[2], Grey(s3));
    return e;
}
int32_t SeamColumn(int32_t seam, int32_t j) { return seam == 1 ? 49 + j : seam == 2 ? 449 + j : 250 + j; }

TEST(SeamGeometry, OverlapsAndSeamUnderBrush) {
    Engine e = SeamEngine(0, 0, 0);
    EXPECT_EQ(SeamOverlap(e, 1), 100);
    EXPECT_EQ(SeamOverlap(e, 2), 100);
    EXPECT_EQ(SeamOverlap(e, 3), 100);
    Engine big = MakeEngine(1000);
    struct Case {
        int32_t xp, seam;
    };
    for (const Case c : {Case{0, 1}, {749, 1}, {750, 3}, {1250, 3}, {1251, 2}, {1999, 2}})
        EXPECT_EQ(SeamAtColumn(big, c.xp), c.seam) << c.xp;
}

// The seam list by index: what each entry shows, its width and the slope 1 / (1 - 2 s) of
// its ramp; an index outside the list gives the nearest entry, a width read back finds its
// entry only when it is exactly that entry's.
TEST(SeamRamp, SeamListByIndex) {
    struct Case {
        int32_t index;
        const char* text;
        float s, slope;
    };
    const Case cases[] = {{0, ".30", 0.30f, 2.5f},  {1, ".40", 0.40f, 5.0f},  {2, ".45", 0.45f, 10.0f},
                          {3, ".48", 0.48f, 25.0f}, {-1, ".30", 0.30f, 2.5f}, {7, ".48", 0.48f, 25.0f}};
    for (const Case& c : cases) {
        EXPECT_STREQ(SeamWidthEntryOf(c.index).text, c.text) << c.index;
        EXPECT_EQ(SeamWidthOfIndex(c.index), c.s) << c.index;
        EXPECT_EQ(RampSlopeOfIndex(c.index), c.slope) << c.index;
        // The slope is the one the width gives, to float precision.
        EXPECT_NEAR(RampSlopeOfIndex(c.index), 1.0 / (1.0 - 2.0 * double(c.s)), 1e-4 * c.slope) << c.index;
        if (IsSeamIndex(c.index)) {
            EXPECT_EQ(SeamIndexOfWidth(c.s), c.index);
            EXPECT_EQ(std::stof(std::string("0") + c.text), c.s) << "the text reads as the width";
        }
    }
    EXPECT_EQ(SeamIndexOfWidth(0.35f), -1);
    EXPECT_EQ(SeamIndexOfWidth(std::nextafter(0.45f, 1.0f)), -1);
    EXPECT_EQ(Engine{}.seamIndex, SettingsRecord{}.seamIndex);

    // The blend takes the slope of each seam from the entry in use as it starts.
    Engine e = SeamEngine(0, 0, 0);
    e.seamIndex = 2;
    BlendSeams(e);
    for (float slope : e.rampSlope) EXPECT_EQ(slope, 10.0f);
    e.seamIndex = 3;
    BlendSeam(e, 2);
    EXPECT_EQ(e.rampSlope[0], 10.0f);
    EXPECT_EQ(e.rampSlope[1], 25.0f);
}

// Values across seam 1 (t = j / 100) for each seam width: A below s, B from 1 - s, the ramp
// with float32 t and k between. At t = 0.5 the weight of B is a hair under 0.5 for s = 0.30
// (0.30f lies above 0.3), so 255 gives 127, and a hair over for s = 0.45: 128.
TEST(SeamRamp, ValuesAcrossTheOverlap) {
    struct Case {
        float s;
        int32_t j;
        uint8_t a, b, expected;
    };
    const Case cases[] = {
        {0.30f, 0, 0, 200, 0},    {0.30f, 30, 0, 200, 0},   {0.30f, 31, 0, 200, 5},   {0.30f, 50, 0, 200, 100},
        {0.30f, 50, 0, 255, 127}, {0.30f, 69, 0, 200, 195}, {0.30f, 70, 0, 200, 200}, {0.30f, 100, 0, 200, 200},
        {0.40f, 50, 0, 255, 127}, {0.45f, 50, 0, 255, 128}, {0.48f, 48, 0, 200, 0},   {0.48f, 49, 0, 200, 50},
        {0.48f, 49, 100, 0, 75},  {0.48f, 53, 0, 200, 200},
    };
    for (const Case& c : cases) {
        Engine e = SeamEngine(c.a, 0, c.b);
        e.seamIndex = SeamIndexOfWidth(c.s);
        BlendSeam(e, 1);
        EXPECT_EQ(e.panorama.At(SeamColumn(1, c.j), 100), Grey(c.expected)) << "s " << c.s << " j " << c.j;
    }
}

// Seams 2 and 3 run t from B at their left end to A at their right end.
TEST(SeamRamp, FallingSeams) {
    Engine e = SeamEngine(10, 50, 90);
    e.seamIndex = SeamIndexOfWidth(0.30f);
    BlendSeams(e);
    struct Case {
        int32_t seam, j;
        uint8_t expected;
    };
    const Case cases[] = {{2, 0, 50}, {2, 39, 40}, {2, 59, 20}, {2, 99, 10}, {2, 100, 10},
                          {3, 0, 90}, {3, 39, 80}, {3, 59, 60}, {3, 99, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(e.panorama.At(SeamColumn(c.seam, c.j), 100), Grey(c.expected)) << "seam " << c.seam << " j " << c.j;
}

// Only rows meeting the seam's row condition are written; the others keep the placement.
TEST(SeamRows, RowConditionLeavesOtherRows) {
    Engine e = SeamEngine(10, 50, 90);
    const uint32_t sentinel = PackBGR(1, 2, 3, 4);
    Fill(e.panorama, sentinel);
    e.Y3 = 5;
    e.Y2 = 1;
    BlendSeams(e);
    struct Case {
        int32_t seam, row;
        bool written;
    };
    // seam 1: 0 <= r - 5 <= 298; seam 2: 1 <= r - 1 <= 299; seam 3: both 1 <= r - 1 and r - 5 <= 298.
    const Case cases[] = {{1, 4, false},  {1, 5, true},  {1, 299, true}, {2, 1, false}, {2, 2, true},
                          {2, 299, true}, {3, 5, false}, {3, 6, true},   {3, 299, true}};
    for (const Case& c : cases)
        EXPECT_EQ(e.panorama.At(SeamColumn(c.seam, 10), c.row) != sentinel, c.written)
            << "seam " << c.seam << " row " << c.row;
}

TEST(SeamMorph, AveragesWholeWordsWhateverTheMask) {
    Engine e = MakeEngine(kN);
    e.X3 = 50;
    e.X2 = 250;
    Fill(e.placed[0], PackBGR(10, 21, 255, 0));
    Fill(e.placed[2], PackBGR(11, 20, 0, 0));
    e.morphMode = 1;
    e.clearLogic = 1;
    e.gaussian = 1;
    Fill(e.mask, MaskWord(255, 3));
    BlendSeam(e, 1);
    for (int32_t j : {0, 30, 50, 99, 100})
        EXPECT_EQ(e.panorama.At(SeamColumn(1, j), 100), PackBGR(10, 20, 127, 0)) << j;
    // The X byte is averaged too.
    Fill(e.placed[0], PackBGR(0, 0, 0, 100));
    Fill(e.placed[2], PackBGR(0, 0, 0, 51));
    BlendSeam(e, 1);
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 50), 100), PackBGR(0, 0, 0, 75));
}

// Seam 2's last column (j = ov) reads Sorvi 2 one word past the end of its row: the flat
// layout makes that the first pixel of the next row. It shows in morph mode.
TEST(SeamMorph, LastColumnOfSeam2ReadsNextRowStart) {
    Engine e = SeamEngine(10, 50, 90);
    e.placed[1].At(0, 100) = Grey(200);  // panorama row 100 reads Sorvi 2 row 99
    e.morphMode = 1;
    BlendSeam(e, 2);
    EXPECT_EQ(e.panorama.At(SeamColumn(2, 100), 100), Grey(105));
    EXPECT_EQ(e.panorama.At(SeamColumn(2, 99), 100), Grey(30));
}

// Pen kinds against the three seams (Sorvi 1 = 10, Sorvi 2 = 50, Sorvi 3 = 90, s = 0.30).
// j is picked so that t = 0.4 ("lo") or 0.6 ("hi"): ramp values are 30/70 in seam 1,
// 20/40 in seam 2 and 60/80 in seam 3.
TEST(SeamMask, PenKindsAndStrengths) {
    struct Case {
        const char* what;
        int32_t clear;
        uint32_t word;
        int32_t seam, j;
        uint8_t expected;
    };
    const Case cases[] = {
        {"standard pen, A side", 1, MaskWord(255, 0), 1, 40, 10},
        {"standard pen, B side", 1, MaskWord(255, 0), 1, 60, 90},
        {"standard pen, A side", 1, MaskWord(255, 0), 2, 59, 10},
        {"standard pen, B side", 1, MaskWord(255, 0), 2, 39, 50},
        {"standard pen, A side", 1, MaskWord(255, 0), 3, 59, 50},
        {"standard pen, B side", 1, MaskWord(255, 0), 3, 39, 90},
        {"pen 1 in seam 1", 1, MaskWord(255, 1), 1, 40, 10},
        {"pen 1 in seam 1", 1, MaskWord(255, 1), 1, 60, 10},
        {"pen 1 in seam 1, B zone", 1, MaskWord(255, 1), 1, 90, 10},
        {"pen 1 in seam 2", 1, MaskWord(255, 1), 2, 39, 10},
        {"pen 1 in seam 3: no effect", 1, MaskWord(255, 1), 3, 39, 80},
        {"pen 2 in seam 1: no effect", 1, MaskWord(255, 2), 1, 40, 30},
        {"pen 2 in seam 2", 1, MaskWord(255, 2), 2, 59, 50},
        {"pen 2 in seam 3", 1, MaskWord(255, 2), 3, 39, 50},
        {"pen 3 in seam 1", 1, MaskWord(255, 3), 1, 40, 90},
        {"pen 3 in seam 2: no effect", 1, MaskWord(255, 3), 2, 59, 20},
        {"pen 3 in seam 3", 1, MaskWord(255, 3), 3, 59, 90},
        {"half strength pen 1 on B", 1, MaskWord(128, 1), 1, 80, 50},
        {"erased word", 1, 0u, 1, 40, 30},
        {"kind without strength", 1, MaskWord(0, 3), 1, 40, 30},
        {"Clear Logic off", 0, MaskWord(255, 1), 1, 60, 70},
    };
    for (const Case& c : cases) {
        Engine e = SeamEngine(10, 50, 90);
        e.seamIndex = SeamIndexOfWidth(0.30f);
        e.clearLogic = c.clear;
        Fill(e.mask, c.word);
        BlendSeams(e);
        EXPECT_EQ(e.panorama.At(SeamColumn(c.seam, c.j), 100), Grey(c.expected))
            << c.what << ", seam " << c.seam << " j " << c.j;
    }
}

// The colour adjustment offsets go onto every blended pixel with byte saturation.
TEST(SeamColour, OffsetsAddedWithSaturation) {
    struct Case {
        uint8_t a;
        int32_t red, green, blue;
        uint32_t expected;
    };
    const Case cases[] = {{10, 1, 1, 1, PackBGR(11, 11, 11)},
                          {10, -72, 1, 1, PackBGR(11, 11, 0)},
                          {255, 1, 128, -127, PackBGR(128, 255, 255)},
                          {0, 128, 0, 0, PackBGR(0, 0, 128)}};
    for (const Case& c : cases) {
        Engine e = SeamEngine(c.a, c.a, c.a);
        e.offsetRed = c.red;
        e.offsetGreen = c.green;
        e.offsetBlue = c.blue;
        BlendSeams(e);
        for (int32_t seam = 1; seam <= 3; ++seam)
            EXPECT_EQ(e.panorama.At(SeamColumn(seam, 10), 100), c.expected) << int(c.a) << " seam " << seam;
    }
}

// Inside the band the Gaussian switch replaces the minority Sorvi's pixel by the mean of a
// 16 x 16 block: B below t = 0.5, A above; only where the block starts 8 to N - 10 in.
TEST(SeamGaussian, SmoothsTheMinoritySorvi) {
    Engine e = SeamEngine(0, 0, 0);
    for (int32_t y = 0; y < kN; ++y)
        for (int32_t x = 0; x < kN; ++x) e.placed[2].At(x, y) = Grey(((x + y) & 1) ? 200 : 0);  // mean 100
    e.seamIndex = SeamIndexOfWidth(0.30f);
    e.gaussian = 1;
    BlendSeam(e, 1);
    // t = 0.4: B smoothed to 100, weight 0.25 -> 25. t = 0.6: A smoothed (still 0), B kept.
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 40), 100), Grey(25));
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 40), 101), Grey(25));
    const uint8_t b60 = GreenOf(e.placed[2].At(60, 99));
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 60), 100), Grey(b60 ? 150 : 0));
    // Sorvi 3 row 4 is below the block's start range: no smoothing there.
    const uint8_t b40 = GreenOf(e.placed[2].At(40, 4));
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 40), 5), Grey(b40 ? 50 : 0));
    // Outside the band nothing is smoothed.
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 20), 100), Grey(0));
}

TEST(SeamGaussian, OffRestoresAndUniformSorvisStayExact) {
    Engine e = MakeEngine(kN);
    e.X3 = 50;
    e.X2 = 250;
    FillNoise(e.placed[0], 1);
    FillNoise(e.placed[1], 2);
    FillNoise(e.placed[2], 3);
    BlendSeams(e);
    const PixelWords plain = e.panorama.pixels;
    e.gaussian = 1;
    BlendSeams(e);
    EXPECT_NE(e.panorama.pixels, plain);
    e.gaussian = 0;
    BlendSeams(e);
    EXPECT_EQ(e.panorama.pixels, plain);

    // Uniform Sorvis: the block mean equals the pixel even where the block reaches past the
    // top and right edges, so the Gaussian changes nothing at all.
    Engine u = SeamEngine(30, 160, 220);
    for (float s : {0.30f, 0.40f, 0.45f, 0.48f}) {
        u.seamIndex = SeamIndexOfWidth(s);
        u.gaussian = 0;
        BlendSeams(u);
        const PixelWords unsmoothed = u.panorama.pixels;
        u.gaussian = 1;
        BlendSeams(u);
        EXPECT_EQ(u.panorama.pixels, unsmoothed) << s;
    }
}

// Reference: the smoothed blend equals the plain blend of Sorvis whose minority pixels were
// replaced beforehand by the mean of their 16 x 16 block (read with edge pixels past the top
// and right edges), block by block from the original pixels.
uint32_t DirectBlockMean(const PixelImage& img, int32_t x, int32_t y) {
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int32_t dy = 0; dy < 16; ++dy)
        for (int32_t dx = 0; dx < 16; ++dx) {
            const uint32_t w = img.At(std::min(x + dx, img.width - 1), std::min(y + dy, img.height - 1));
            for (int ch = 0; ch < 4; ++ch) sum[ch] += (w >> (8 * ch)) & 0xFFu;
        }
    return PackBGR(uint8_t(sum[0] >> 8), uint8_t(sum[1] >> 8), uint8_t(sum[2] >> 8), uint8_t(sum[3] >> 8));
}

TEST(SeamGaussian, EqualsBlendOfBlockMeans) {
    for (float s : {0.30f, 0.48f}) {
        Engine e = MakeEngine(kN);
        e.X3 = 50;  // seam 1: Sorvi 1 column 199 + j, Sorvi 3 column j, t = j / 100
        e.X2 = 250;
        e.Y3 = 3;
        e.seamIndex = SeamIndexOfWidth(s);
        for (int i = 0; i < 3; ++i) FillNoise(e.placed[i], uint32_t(40 + i));
        Engine ref = e;
        for (int32_t j = 0; j <= 100; ++j) {
            const float t = float(j) * 0.01f;
            if (t <= s || double(t) >= 1.0 - double(s)) continue;  // 1 - s held exactly
            for (int32_t y = 8; y <= kN - 10; ++y) {
                if (t <= 0.5f && j >= 8) ref.placed[2].At(j, y) = DirectBlockMean(e.placed[2], j, y);
                if (t > 0.5f) ref.placed[0].At(199 + j, y) = DirectBlockMean(e.placed[0], 199 + j, y);
            }
        }
        e.gaussian = 1;
        BlendSeam(e, 1);
        BlendSeam(ref, 1);
        for (int32_t r = 0; r < kN; ++r)
            for (int32_t j = 0; j <= 100; ++j)
                ASSERT_EQ(e.panorama.At(SeamColumn(1, j), r), ref.panorama.At(SeamColumn(1, j), r))
                    << "s " << s << " j " << j << " row " << r;
    }
}

// A seam whose Sorvis do not overlap blends nothing.
TEST(SeamOverlapEdge, ZeroOrNegativeOverlapBlendsNothing) {
    struct Case {
        int32_t seam, X2, X3;
    };
    // seam 1: ov = 150 - X3; seam 2: ov = X2 - 150; seam 3: ov = 300 + X3 - X2.
    const Case cases[] = {{1, 250, 150}, {1, 250, 157}, {2, 150, 50}, {2, 100, 50}, {3, 350, 50}, {3, 400, 50}};
    for (const Case& c : cases) {
        Engine e = SeamEngine(10, 50, 90);
        e.X2 = c.X2;
        e.X3 = c.X3;
        e.morphMode = 1;
        const uint32_t sentinel = PackBGR(1, 2, 3, 4);
        Fill(e.panorama, sentinel);
        EXPECT_LE(SeamOverlap(e, c.seam), 0);
        BlendSeam(e, c.seam);
        for (uint32_t w : e.panorama.pixels) ASSERT_TRUE(w == sentinel || w == 0u) << "seam " << c.seam;
    }
}

// Sorvis moved far off keep every read and write inside the images (run under a sanitizer
// to see it); the panorama's spare rows and the Sorvis stay untouched.
TEST(SeamOverlapEdge, FarPositionsStayInsideImages) {
    const int32_t n = 64;
    for (int32_t x2 : {-3 * n, -n, 2 * n - 10, 5 * n})
        for (int32_t x3 : {-3 * n, -n, 2 * n, 4 * n})
            for (int32_t y : {-n, -5, 1, n + 3}) {
                Engine e = MakeEngine(n);
                e.X2 = x2;
                e.X3 = x3;
                e.Y2 = y;
                e.Y3 = -y;
                FillNoise(e.placed[0], 7);
                FillNoise(e.placed[1], 8);
                FillNoise(e.placed[2], 9);
                Fill(e.mask, MaskWord(200, 0));
                e.clearLogic = 1;
                e.gaussian = 1;
                BlendSeams(e);
                e.morphMode = 1;
                BlendSeams(e);
                for (size_t i = size_t(e.W) * e.H; i < e.panorama.pixels.size(); ++i)
                    ASSERT_EQ(e.panorama.pixels[i], 0u);
            }
}

TEST(SeamMask, ClearMaskZeroesEveryWordAndReblends) {
    Engine e = SeamEngine(10, 50, 90);
    e.seamIndex = SeamIndexOfWidth(0.30f);
    e.clearLogic = 1;
    std::fill(e.mask.pixels.begin(), e.mask.pixels.end(), MaskWord(255, 1));
    testing::RecordingEvents events;
    e.events = &events;
    BlendSeams(e);
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 60), 100), Grey(10));
    ClearMask(e);
    for (uint32_t w : e.mask.pixels) ASSERT_EQ(w, 0u);
    EXPECT_EQ(e.panorama.At(SeamColumn(1, 60), 100), Grey(70));
    EXPECT_EQ(events.Count("panorama"), 2);
}

TEST(SeamBlend, UnknownSeamOrUnallocatedImagesDoNothing) {
    Engine e = SeamEngine(10, 50, 90);
    const PixelWords before = e.panorama.pixels;
    BlendSeam(e, 0);
    BlendSeam(e, 4);
    EXPECT_EQ(e.panorama.pixels, before);
    Engine empty;  // 2 x 2 sizes, nothing allocated
    BlendSeams(empty);
    ClearMask(empty);
}

// Through the assembly, with the start colour adjustment (offsets +1): a full-strength pen-1
// mask makes seam 1 Sorvi 1's pixels plus 1 and leaves seam 3 (Sorvis 2 and 3) as it was.
TEST(SeamAssembly, PenOneThroughTheAssembly) {
    Engine e;
    SetWorkingSize(e, kN);  // Sorvi 3 at column 50: seam 1 is 101 columns wide
    for (int i = 0; i < 3; ++i) FillNoise(e.placed[i], uint32_t(60 + i));
    e.clearLogic = 1;
    AssemblePanorama(e);
    const PixelWords plain = e.panorama.pixels;
    Fill(e.mask, MaskWord(255, 1));
    AssemblePanorama(e);
    ASSERT_EQ(e.X3, 50);
    for (int32_t r = 1; r < kN; ++r) {
        for (int32_t j = 0; j <= 100; ++j) {
            const int32_t p = 49 + j;
            const uint32_t a = e.placed[0].At(p + e.half, r);
            // Blue, green and red only: the mask keeps the X byte of the unmasked result.
            ASSERT_EQ(e.panorama.At(p, r) & 0xFFFFFFu,
                      PackBGR(SatU8(BlueOf(a) + 1), SatU8(GreenOf(a) + 1), SatU8(RedOf(a) + 1)))
                << j << " " << r;
        }
        for (int32_t p = e.X2; p < e.N + e.X3; ++p) ASSERT_EQ(e.panorama.At(p, r), plain[size_t(r) * e.W + p]);
    }
}

// The wide blend against the plain one, byte for byte: every seam width, sizes whose ramps
// are and are not whole groups of four, colour offsets that saturate, Sorvis moved up and
// down; the ramp alone, under a mask (painted runs and gaps, every pen kind, kinds no seam
// knows, strengths past 255) and with the Gaussian.
TEST(SeamWide, WideBlendEqualsPlain) {
    SKIP_WITHOUT_AVX2();
    struct Case {
        int32_t n;
        float width;
        int32_t red, green, blue, y2, y3;
        int32_t clearLogic, gaussian;
    };
    const Case cases[] = {{64, 0.30f, 0, 0, 0, 1, 1, 0, 0},        {101, 0.40f, -20, 5, 1, 3, -2, 0, 0},
                          {302, 0.45f, 200, -200, 30, 1, 1, 0, 0}, {777, 0.48f, 7, 0, -9, -4, 6, 0, 0},
                          {101, 0.40f, -20, 5, 1, 3, -2, 1, 0},    {302, 0.45f, 200, -200, 30, 1, 1, 1, 1},
                          {777, 0.48f, 7, 0, -9, -4, 6, 0, 1},     {203, 0.30f, 1, 1, 1, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        Engine e = MakeEngine(c.n);
        for (int i = 0; i < 3; ++i) FillNoise(e.placed[i], uint32_t(21 + i));
        e.seamIndex = SeamIndexOfWidth(c.width);
        e.offsetRed = c.red;
        e.offsetGreen = c.green;
        e.offsetBlue = c.blue;
        e.Y2 = c.y2;
        e.Y3 = c.y3;
        e.clearLogic = c.clearLogic;
        e.gaussian = c.gaussian;
        std::mt19937 rng(uint32_t(c.n));
        for (int32_t y = 0; y < e.H; ++y) {
            // Rows of three sorts: nothing painted, sparse dabs, painted throughout.
            const uint32_t every = y % 3 == 0 ? 0u : (y % 3 == 1 ? 7u : 1u);
            for (int32_t x = 0; x < e.W; ++x)
                if (every != 0 && rng() % every == 0)
                    e.mask.At(x, y) = MaskWord(rng() % 8 == 0 ? rng() % 65536 : rng() % 256, rng() % 5);
        }
        PixelWords plain;
        {
            const testing::ScopedWideKernels off(false);
            Fill(e.panorama, 0);
            BlendSeams(e);
            plain = e.panorama.pixels;
        }
        const testing::ScopedWideKernels on(true);
        Fill(e.panorama, 0);
        BlendSeams(e);
        EXPECT_EQ(e.panorama.pixels, plain)
            << "N " << c.n << " width " << c.width << " mask " << c.clearLogic << " gauss " << c.gaussian;
    }
}

}  // namespace
}  // namespace rr
