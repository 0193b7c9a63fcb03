// Every operation that splits its rows over threads gives the bytes of the serial run: each
// case builds its input afresh, runs with one thread and then with two and three, and the
// outputs must be equal byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/engine/colour.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/fisheye/cutout.h"
#include "core/fisheye/detect.h"
#include "core/formats/jpeg_encoder.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"
#include "tests/core/test_pictures.h"

namespace rr {
namespace {

using testing::Fill;
using testing::FillNoise;
using testing::MakeEngine;

using Bytes = std::vector<uint8_t>;

// Appends the raw bytes of any vector, so results of every element type compare byte for byte;
// memcpy is skipped for an empty vector, whose data() may be null.
template <typename T, typename A>
void Append(Bytes& out, const std::vector<T, A>& v) {
    const size_t at = out.size();
    out.resize(at + v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(out.data() + at, v.data(), v.size() * sizeof(T));
}

template <typename T, typename A = std::allocator<T>>
Bytes BytesOf(const std::vector<T, A>& v) {
    Bytes out;
    Append(out, v);
    return out;
}

// The exact transform of one model, master of Sorvi 1 to its placed copy, N = 1000.
Bytes TransformOf(int32_t model, float param) {
    Engine e;
    SetWorkingSize(e, 1000);
    FillNoise(e.master[0], 3);
    // One parameter feeds the scales, distHorz and the degrees, so whichever model is chosen has a
    // non-trivial value to work with.
    e.loadScaleX = e.loadScaleY = param;
    e.angularSpan = 2.0 * kPi;
    e.distHorz = param;
    // Scales are recomputed after angularSpan, distHorz and the load scales are set and before the
    // transform, which uses them.
    RecomputeScales(e);
    TransformRequest req = WholeImageRequest(e.master[0], e.placed[0]);
    req.model = model;
    req.degrees = param;
    TransformImage(e, req);
    return BytesOf(e.placed[0].pixels);
}

// Both previews in multi mode on a real-sized picture (and an odd-sized one).
Bytes Previews(int32_t n) {
    Engine e;
    SetWorkingSize(e, n);
    for (int k = 0; k < 3; ++k) FillNoise(e.master[k], 51 + k);
    e.angularSpan = 2.0 * kPi;
    e.distHorz = 1.1f;
    e.distVert = 0.9f;
    RecomputeScales(e);
    e.multiMode = 1;
    e.rotation[0] = 7.3f;
    PreviewProjection(e);
    // The projection preview's output is taken from placed[2] before the rotation preview runs;
    // the rotation preview's is then taken from placed[1].
    Bytes out = BytesOf(e.placed[2].pixels);
    PreviewRotation(e, SelectedTurn(e));
    Append(out, e.placed[1].pixels);
    return out;
}

Bytes Placement() {
    Engine e = MakeEngine(1000);
    for (int k = 0; k < 3; ++k) FillNoise(e.placed[k], 40 + k);
    e.colourRed = 31;
    e.colourGreen = 200;
    e.colourBlue = 127;
    e.X2 = 850;
    e.Y3 = -3;
    PlaceSorvi1(e);
    PlaceSorvi2(e);
    PlaceSorvi3(e);
    return BytesOf(e.panorama.pixels);
}

// The seams with the mask, the Gaussian and the colour offsets switched on.
Bytes Seams(int32_t morph) {
    Engine e = MakeEngine(1000);
    for (int i = 0; i < 3; ++i) FillNoise(e.placed[i], uint32_t(11 + i));
    std::mt19937 rng(5);
    for (int32_t y = 0; y < e.H; ++y)
        for (int32_t x = 0; x < e.W; ++x) e.mask.At(x, y) = (rng() % 3 == 0) ? MaskWord(rng() % 256, rng() % 4) : 0u;
    e.clearLogic = 1;
    e.gaussian = 1;
    e.seamIndex = 1;  // .40
    e.Y2 = 3;
    e.Y3 = -2;
    e.offsetRed = -20;
    e.offsetGreen = 5;
    e.offsetBlue = 1;
    e.morphMode = morph;
    // The panorama is cleared first, so pixels that BlendSeams leaves alone hold the same bytes in
    // every run.
    Fill(e.panorama, 0);
    BlendSeams(e);
    return BytesOf(e.panorama.pixels);
}

// Brightness previews, the normalisation preview, then both fixed.
Bytes Colour() {
    Engine e = MakeEngine(1000);
    for (int k = 0; k < 3; ++k) {
        FillNoise(e.master[k], uint32_t(20 + k));
        e.placed[k] = e.master[k];
    }
    e.brightness[0] = 60;
    e.brightness[2] = 250;
    PreviewBrightness(e, 1);
    PreviewBrightness(e, 3);
    Normalize(e, 0);
    // The preview results are captured before FixBrightness and the second Normalize change the
    // engine.
    Bytes out = BytesOf(e.placed[0].pixels);
    Append(out, e.placed[2].pixels);
    FixBrightness(e);
    Normalize(e, 1);
    for (int k = 0; k < 3; ++k) Append(out, e.master[k].pixels);
    Append(out, e.panorama.pixels);
    return out;
}

Bytes Sharpened() {
    Engine e = MakeEngine(1000);
    FillNoise(e.panorama, 9);
    Sharpen(e);
    return BytesOf(e.panorama.pixels);
}

Bytes Encoded() {
    const PixelImage picture = testing::GradientPicture(300, 203);
    return EncodeJpeg(picture.pixels.data(), picture.width, picture.height, 32, 95);
}

// A portrait cut whose window reaches past the picture's edges.
Bytes Cutout() {
    PixelImage picture;
    picture.Allocate(700, 500);
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 700; ++x) picture.At(x, y) = (uint32_t(x) << 16) | uint32_t(y + 1);
    PixelImage square;
    // The x offset of -7 puts the window past the picture's left edge.
    CutFisheyeSquare(picture, kFisheyePortrait, {-7, 13}, 500, square);
    return BytesOf(square.pixels);
}

// An off-centre white disc: centre and zoom of the detection.
Bytes Detection() {
    PixelImage disc;
    disc.Allocate(1600, 1200);
    for (int32_t y = 0; y < 1200; ++y)
        for (int32_t x = 0; x < 1600; ++x) {
            const int64_t dx = x - 900, dy = y - 560;
            // A disc of radius 520 centred at (900, 560) rather than at the picture's middle.
            if (dx * dx + dy * dy <= 520 * 520) disc.At(x, y) = PackBGR(255, 255, 255);
        }
    const CircleDetection d = DetectFisheyeCircle(disc, disc, disc, 2);
    // bit_cast keeps the zoom's exact float bits, so it too is compared without tolerance.
    return BytesOf(std::vector<uint32_t>{uint32_t(d.cx), uint32_t(d.cy), std::bit_cast<uint32_t>(d.zoom)});
}

TEST(Threads, ParallelEqualsSerial) {
    struct Case {
        const char* name;
        std::function<Bytes()> run;
    };
    const Case cases[] = {
        {"transform, projection", [] { return TransformOf(kModelProjection, 1.02f); }},
        {"transform, rotation", [] { return TransformOf(kModelRotation, -3.7f); }},
        {"transform, loading scale", [] { return TransformOf(kModelLoadingScale, 0.91865f); }},
        {"projection and rotation previews", [] { return Previews(1000); }},
        {"projection and rotation previews, odd size", [] { return Previews(1001); }},
        {"projection and rotation previews, small odd size", [] { return Previews(77); }},
        {"placement", Placement},
        {"seams", [] { return Seams(0); }},
        {"seams, morph mode", [] { return Seams(1); }},
        {"brightness and normalisation", Colour},
        {"sharpen", Sharpened},
        {"JPEG encoder", Encoded},
        {"fisheye cut-out", Cutout},
        {"circle detection", Detection},
    };
    for (const Case& c : cases) {
        SetThreadCount(1);
        // The single-thread run is the reference for the two- and three-thread runs.
        const Bytes serial = c.run();
        // Guards against an empty result, which would make every comparison pass trivially.
        ASSERT_FALSE(serial.empty()) << c.name;
        for (int threads : {2, 3}) {
            SetThreadCount(threads);
            EXPECT_EQ(c.run(), serial) << c.name << ", " << threads << " threads";
        }
    }
    // Resets the thread count, so later tests in the process do not inherit the three-thread
    // setting.
    SetThreadCount(0);
}

}  // namespace
}  // namespace rr
