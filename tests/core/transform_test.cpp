#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"
#include "tests/core/listeners.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

using testing::FillNoise;

// nint: halves go to the even neighbour; values beyond int32 give its nearest end, so a
// position computed from an extreme setting never becomes an undefined conversion.
TEST(Numerics, NearestIntegerHalvesToEvenAndSaturates) {
    struct Case {
        double v;
        int32_t expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {200.5, 200},
        {2147483646.5, 2147483646},
        {2147483647.4, INT32_MAX},
        {1e12, INT32_MAX},
        {INFINITY, INT32_MAX},
        {-2147483648.4, INT32_MIN},
        {-1e12, INT32_MIN},
        {-INFINITY, INT32_MIN},
        {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(nint(c.v), c.expected) << c.v;
    EXPECT_EQ(nintf(3.5f), 4);
    EXPECT_EQ(nintf(1e20f), INT32_MAX);
}

TEST(Transform, LagrangeWeights) {
    const auto w0 = LagrangeWeights(0.0f);
    EXPECT_EQ(w0[0], 0.0f);
    EXPECT_EQ(w0[1], 1.0f);
    EXPECT_EQ(w0[2], 0.0f);
    EXPECT_EQ(w0[3], 0.0f);
    // Halfway between the two middle points: -1/16, 9/16, 9/16, -1/16 up to the rounded
    // constants 0.16667 and 0.33333.
    struct Case {
        float t;
        float w[4];
    };
    const Case cases[] = {{0.5f, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
                          {-0.5f, {0.3125f, 0.9375f, -0.3125f, 0.0625f}},
                          {0.25f, {-0.0546875f, 0.8203125f, 0.2734375f, -0.0390625f}}};
    for (const Case& c : cases) {
        const auto w = LagrangeWeights(c.t);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.w[i], 2e-5f) << "t " << c.t << " w" << i;
    }
}

TEST(Transform, ChannelClamp) {
    struct Case {
        float total;
        int expected;
    };
    const Case cases[] = {{2.4f, 2},     {2.6f, 4},  {254.7f, 255}, {-3.0f, 0}, {300.0f, 255}, {0.0f, 0},
                          {0.4f, 0},     {1.0f, 2},  {2.5f, 2},     {3.5f, 4},  {253.0f, 254}, {254.5f, 254},
                          {255.0f, 255}, {-0.5f, 0}, {1e9f, 255},   {-1e9f, 0}};
    for (const Case& c : cases) EXPECT_EQ(ClampChannel(c.total), c.expected) << c.total;
}

// A plain, literal resampler: per pixel mapping, scalar float sums in the stated order,
// the clamp table. The fast transform must match it byte for byte.
void ReferenceTransform(const Engine& e, const TransformRequest& r) {
    const float csx = float(r.srcWidth) / 2.0f - 0.5f, csy = float(r.srcHeight) / 2.0f - 0.5f;
    const float cdx = float(r.dstWidth) / 2.0f - 0.5f, cdy = float(r.dstHeight) / 2.0f - 0.5f;
    const size_t ss = size_t(r.srcRowBytes / 4), ds = size_t(r.dstRowBytes / 4);
    for (int32_t y = 0; y < r.dstHeight; ++y) {
        const float dy = float(y) - cdy;
        for (int32_t x = 0; x < r.dstWidth; ++x) {
            const float dx = float(x) - cdx;
            float u = 0, v = 0;
            switch (r.model) {
                case kModelProjection: ProjectOffset(e, dx, dy, u, v); break;
                case kModelRotation: {
                    const float phi = r.degrees * 0.01745329f;
                    u = float(double(dx) * std::cos(double(phi)) - double(dy) * std::sin(double(phi)));
                    v = float(double(dx) * std::sin(double(phi)) + double(dy) * std::cos(double(phi)));
                    break;
                }
                case kModelLoadingScale:
                    u = dx * e.loadScaleX;
                    v = dy * e.loadScaleY;
                    break;
                case kModelUniformScale:
                    u = dx * r.scale;
                    v = dy * r.scale;
                    break;
            }
            const double sx = double(csx) + u, sy = double(csy) + v;
            const int32_t ix = nint(sx), iy = nint(sy);
            if (ix - 1 < 0 || ix - 1 > r.srcWidth - 4 || iy - 1 < 0 || iy - 1 > r.srcHeight - 4) continue;
            const float tx = float(sx - ix), ty = float(sy - iy);
            const auto wx = LagrangeWeights(tx), wy = LagrangeWeights(ty);
            uint32_t out = r.dst[size_t(y) * ds + x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                float total = 0.0f;
                for (int row = 0; row < 4; ++row) {
                    float sum = 0.0f;
                    for (int col = 0; col < 4; ++col) {
                        const uint32_t p = r.src[size_t(iy - 1 + row) * ss + size_t(ix - 1 + col)];
                        sum += float((p >> (8 * c)) & 0xFF) * wx[col];
                    }
                    total += sum * wy[row];
                }
                out |= uint32_t(ClampChannel(total)) << (8 * c);
            }
            r.dst[size_t(y) * ds + x] = out;
        }
    }
}

struct ModelCase {
    const char* name;
    int32_t model;
    int32_t srcW, srcH, dstW, dstH;
    float param;
};

void Prepare(Engine& e, const ModelCase& c) {
    SetWorkingSize(e, c.dstW);
    e.loadScaleX = e.loadScaleY = c.param;
    if (c.model == kModelProjection) {
        e.angularSpan = 2.0 * kPi;
        e.distHorz = c.param;
        e.distVert = 1.02f;
        RecomputeScales(e);
    }
}

TEST(Transform, MatchesLiteralReference) {
    const ModelCase cases[] = {
        {"projection", kModelProjection, 61, 61, 61, 61, 0.93f},
        {"projection after stitch", kModelProjection, 60, 60, 60, 60, 1.0f},
        {"rotation", kModelRotation, 57, 57, 57, 57, 17.3f},
        {"rotation 90", kModelRotation, 40, 40, 40, 40, 90.0f},
        {"loading", kModelLoadingScale, 50, 50, 50, 50, 0.95f},
        {"uniform up", kModelUniformScale, 23, 11, 70, 33, 0.31f},
        {"uniform down", kModelUniformScale, 80, 64, 30, 20, 2.71f},
    };
    for (const ModelCase& c : cases) {
        Engine e;
        Prepare(e, c);
        if (c.name == std::string("projection after stitch")) {
            e.angularSpan = 1.0;
            RecomputeScales(e);
        }
        PixelImage src, fast, ref;
        src.Allocate(c.srcW, c.srcH);
        fast.Allocate(c.dstW, c.dstH);
        FillNoise(src, 7);
        FillNoise(fast, 9);
        // Saturated blocks provoke sums outside 0..255.
        for (int32_t y = 0; y < c.srcH; y += 3)
            for (int32_t x = 0; x < c.srcW; ++x) src.At(x, y) = (x / 2) % 2 ? 0xFFFFFFFFu : 0u;
        ref = fast;
        TransformRequest fr = WholeImageRequest(src, fast);
        fr.model = c.model;
        fr.degrees = c.param;
        fr.scale = c.param;
        TransformRequest rr = fr;
        rr.dst = ref.pixels.data();
        TransformImage(e, fr);
        ReferenceTransform(e, rr);
        EXPECT_EQ(fast.pixels, ref.pixels) << c.name;
    }
}

// With t = 0 the picture is copied, odd channel values below 255 come out one higher, the
// X byte of the destination stays, and pixels without a full neighbourhood keep their value.
TEST(Transform, IdentityCopyAndBorders) {
    Engine e;
    SetWorkingSize(e, 16);
    e.loadScaleX = e.loadScaleY = 1.0f;
    PixelImage src, dst;
    src.Allocate(16, 16);
    dst.Allocate(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t v = uint8_t(y * 16 + x);
            src.At(x, y) = PackBGR(v, uint8_t(255 - v), 7, 0x11);
            dst.At(x, y) = PackBGR(1, 2, 3, 0xEE);
        }
    TransformRequest identity = WholeImageRequest(src, dst);
    identity.model = kModelLoadingScale;
    TransformImage(e, identity);
    auto even = [](int v) { return v == 0 || v == 255 ? v : v + (v & 1); };
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 1 && x <= 13 && y >= 1 && y <= 13;
            const uint8_t v = uint8_t(y * 16 + x);
            const uint32_t expect =
                inside ? PackBGR(uint8_t(even(v)), uint8_t(even(255 - v)), 8, 0xEE) : PackBGR(1, 2, 3, 0xEE);
            EXPECT_EQ(dst.At(x, y), expect) << x << "," << y;
        }
}

// A sub-pixel shift moves the picture within the destination: a whole pixel right and up
// gives the unshifted result one column right and one row up; half a pixel lands between.
TEST(Transform, ShiftMovesTheDestination) {
    Engine e;
    SetWorkingSize(e, 24);
    e.loadScaleX = e.loadScaleY = 1.0f;
    PixelImage src, plain, shifted, half;
    src.Allocate(24, 24);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) src.At(x, y) = PackBGR(uint8_t(10 * x), uint8_t(9 * y), uint8_t(x * y));
    plain.Allocate(24, 24);
    shifted.Allocate(24, 24);
    half.Allocate(24, 24);
    TransformRequest r = WholeImageRequest(src, plain);
    r.model = kModelLoadingScale;
    TransformImage(e, r);
    r = WholeImageRequest(src, shifted);
    r.model = kModelLoadingScale;
    r.shiftX = 1.0f;
    r.shiftY = 1.0f;
    TransformImage(e, r);
    for (int32_t y = 2; y <= 21; ++y)
        for (int32_t x = 2; x <= 21; ++x) EXPECT_EQ(shifted.At(x + 1, y + 1), plain.At(x, y)) << x << "," << y;
    r = WholeImageRequest(src, half);
    r.model = kModelLoadingScale;
    r.shiftX = 0.5f;
    TransformImage(e, r);
    // Blue grows by 10 per column: half a pixel to the right reads 5 less (rounded to even).
    EXPECT_EQ(BlueOf(half.At(10, 10)), 96);
    EXPECT_EQ(BlueOf(plain.At(10, 10)), 100);
}

TEST(Transform, ModelGeometry) {
    // Rotation by 90 degrees: the pixel 10 to the right of the centre samples 10 above it.
    Engine e;
    SetWorkingSize(e, 41);
    PixelImage src, dst;
    src.Allocate(41, 41);
    dst.Allocate(41, 41);
    src.At(20, 30) = PackBGR(200, 200, 200);
    src.At(20, 20) = PackBGR(100, 100, 100);
    TransformRequest turn = WholeImageRequest(src, dst);
    turn.model = kModelRotation;
    turn.degrees = 90.0f;
    TransformImage(e, turn);
    EXPECT_EQ(dst.At(30, 20), PackBGR(200, 200, 200));
    EXPECT_EQ(dst.At(20, 20), PackBGR(100, 100, 100));  // odd-sized centre samples the centre

    // Projection with span 2 pi, distances 1: the centre maps to the centre; the last column
    // (dx = 499.5, about 89.9 degrees) maps onto the source's last column, and keeps its value.
    Engine p;
    SetWorkingSize(p, 1000);
    p.angularSpan = 2.0 * kPi;
    RecomputeScales(p);
    float u, v;
    ProjectOffset(p, 499.5f, 0.5f, u, v);
    EXPECT_NEAR(u, 499.5f, 0.3f);
    ProjectOffset(p, 0.0f, 0.0f, u, v);
    EXPECT_EQ(u, 0.0f);
    EXPECT_NEAR(v, 0.0f, 1e-3f);
    Engine o;
    SetWorkingSize(o, 41);
    o.angularSpan = 2.0 * kPi;
    RecomputeScales(o);
    dst.pixels.assign(dst.pixels.size(), 0xFF0000FFu);
    TransformImage(o, WholeImageRequest(src, dst));
    EXPECT_EQ(dst.At(20, 20), PackBGR(100, 100, 100, 0xFF));
    EXPECT_EQ(dst.At(40, 20), 0xFF0000FFu);
}

// Progress comes every 64 rows, on the calling thread while the rows run on several, the
// counter carrying over from one transform to the next. (That threads give the serial bytes is
// checked with the other threaded operations in threads_test.cpp.)
TEST(Transform, ProgressEvery64RowsOnTheCallingThread) {
    struct Case {
        int32_t model;
        float param;
    };
    for (Case c : {Case{kModelProjection, 1.02f}, Case{kModelRotation, -3.7f}, Case{kModelLoadingScale, 0.91865f}}) {
        Engine e;
        SetWorkingSize(e, 1000);
        FillNoise(e.master[0], 3);
        e.loadScaleX = e.loadScaleY = c.param;
        e.angularSpan = 2.0 * kPi;
        e.distHorz = c.param;
        RecomputeScales(e);
        TransformRequest req = WholeImageRequest(e.master[0], e.placed[0]);
        req.model = c.model;
        req.degrees = c.param;
        testing::RecordingProgress first, second;
        SetThreadCount(3);
        EXPECT_TRUE(TransformImage(e, req, first));
        EXPECT_TRUE(TransformImage(e, req, second));
        SetThreadCount(0);
        EXPECT_FALSE(first.otherThread || second.otherThread) << "model " << c.model;
        // First run: reports after rows 63, 127, ..., 959 (15). The counter stands at 40
        // afterwards, so the second run reports after rows 23, 87, ..., 983 (16).
        ASSERT_EQ(first.fractions.size(), 15u);
        EXPECT_EQ(first.fractions[0], 63.0 / 999);
        EXPECT_EQ(first.fractions[14], 959.0 / 999);
        ASSERT_EQ(second.fractions.size(), 16u);
        EXPECT_EQ(second.fractions[0], 23.0 / 999);
        EXPECT_EQ(second.fractions[15], 983.0 / 999);
    }
}

// Several pairs in one pass (RunStitching's three projections) give the bytes of one
// transform per pair, for each model and for sizes around the threads' row blocks; the end
// of the pass is reported once per pair and the 64-row counter ends as after the separate
// transforms. Pairs of different sizes run one after the other.
TEST(Transform, PairsInOnePassEqualOneTransformEach) {
    struct Case {
        int32_t model;
        float param;
        int32_t n;
    };
    const Case cases[] = {{kModelProjection, 1.02f, 7},
                          {kModelProjection, 0.87f, 301},
                          {kModelRotation, -3.7f, 64},
                          {kModelLoadingScale, 0.91865f, 130},
                          {kModelProjection, 1.0f, 1000}};
    for (const Case& c : cases) {
        Engine e;
        SetWorkingSize(e, c.n);
        e.loadScaleX = e.loadScaleY = c.param;
        e.angularSpan = 2.0 * kPi;
        e.distHorz = c.param;
        RecomputeScales(e);
        for (int k = 0; k < 3; ++k) {
            FillNoise(e.master[k], uint32_t(7 + k));
            FillNoise(e.placed[k], uint32_t(70 + k));  // pixels without a neighbourhood keep these
        }
        auto request = [&c](PixelImage& src, PixelImage& dst) {
            TransformRequest r = WholeImageRequest(src, dst);
            r.model = c.model;
            r.degrees = c.param;
            return r;
        };
        Engine separate = e;
        for (int k = 0; k < 3; ++k) TransformImage(separate, request(separate.master[k], separate.placed[k]));
        const TransformRequest pairs[3] = {request(e.master[0], e.placed[0]), request(e.master[1], e.placed[1]),
                                           request(e.master[2], e.placed[2])};
        TransformImages(e, pairs, 3);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(e.placed[k].pixels, separate.placed[k].pixels)
                << "model " << c.model << " N " << c.n << " pair " << k;
        EXPECT_EQ(e.progressRows, separate.progressRows);
    }
    // A pair of another size: one transform after the other.
    Engine e;
    SetWorkingSize(e, 40);
    e.loadScaleX = e.loadScaleY = 0.9f;
    PixelImage small, smallOut;
    small.Allocate(20, 20, kSpareRows);
    smallOut.Allocate(20, 20, kSpareRows);
    FillNoise(small, 5);
    FillNoise(e.master[0], 6);
    Engine separate = e;
    PixelImage separateOut = smallOut;
    auto loading = [](PixelImage& src, PixelImage& dst) {
        TransformRequest r = WholeImageRequest(src, dst);
        r.model = kModelLoadingScale;
        return r;
    };
    TransformImage(separate, loading(separate.master[0], separate.placed[0]));
    TransformImage(separate, loading(small, separateOut));
    const TransformRequest mixed[2] = {loading(e.master[0], e.placed[0]), loading(small, smallOut)};
    TransformImages(e, mixed, 2);
    EXPECT_EQ(e.placed[0].pixels, separate.placed[0].pixels);
    EXPECT_EQ(smallOut.pixels, separateOut.pixels);
}

// The logo band: widened request whose rows run on into the next row. Serial, inside the
// buffers, and equal to the literal resampler.
TEST(Transform, LogoBandRequest) {
    const int32_t logoW = 40, logoH = 10, panW = 200;
    const float s = float(logoW) / float(panW);
    const int32_t band = nint(logoH / s);
    std::vector<uint32_t> logo(size_t(logoW) * (logoH + 2), 0);
    std::mt19937 rng(5);
    for (size_t i = 0; i < size_t(logoW) * logoH; ++i) logo[i] = rng();
    const size_t bufWords = size_t(nint(logoH / s * panW * 5)) / 4;
    std::vector<uint32_t> fast(bufWords, 0), ref(bufWords, 0);
    Engine e;
    auto bandRequest = [&](std::vector<uint32_t>& buffer, size_t words) {
        TransformRequest r =
            LogoBandRequest(logo.data(), logo.size(), logoW, logoH, buffer.data(), words, panW, band, s);
        r.model = kModelUniformScale;
        return r;
    };
    TransformImage(e, bandRequest(fast, fast.size()));
    ReferenceTransform(e, bandRequest(ref, ref.size()));
    EXPECT_EQ(fast, ref);
    // The outermost columns of the band are sampled.
    EXPECT_NE(fast[size_t(band / 2) * panW] & 0xFFFFFFu, 0u);
    EXPECT_NE(fast[size_t(band / 2) * panW + panW - 1] & 0xFFFFFFu, 0u);
    // A buffer too short for the request is never written past its end.
    std::vector<uint32_t> small(size_t(panW) * band / 2 + 8, 0x12345678u);
    TransformImage(e, bandRequest(small, small.size() - 8));
    for (size_t i = small.size() - 8; i < small.size(); ++i) EXPECT_EQ(small[i], 0x12345678u);
}

TEST(Transform, PreviewProjectionRepeatsBorder) {
    Engine e;
    SetWorkingSize(e, 30);
    for (int k = 0; k < 3; ++k) FillNoise(e.master[k], 11 + k);
    e.angularSpan = 2.0 * kPi;
    e.distHorz = e.distVert = 0.01f;  // everything maps far outside the master
    RecomputeScales(e);
    PreviewProjection(e);
    for (int k = 0; k < 3; ++k) {
        const PixelImage& m = e.master[k];
        const PixelImage& p = e.placed[k];
        // Along the middle row and column the samples run off to the nearest border.
        EXPECT_EQ(p.At(20, 15), m.At(29, 15));
        EXPECT_EQ(p.At(3, 15), m.At(0, 15));
        EXPECT_EQ(p.At(15, 20), m.At(15, 29));
        EXPECT_EQ(p.At(15, 3), m.At(15, 0));
        // Everywhere a border (or the centre) pixel is repeated.
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                bool found = false;
                for (int32_t sy : {0, 15, 29})
                    for (int32_t sx : {0, 15, 29}) found = found || p.At(x, y) == m.At(sx, sy);
                ASSERT_TRUE(found) << k << ": " << x << "," << y;
            }
    }
}

TEST(Transform, PreviewRotation) {
    const int32_t N = 64, half = 32;
    Engine e;
    SetWorkingSize(e, N);
    for (int k = 0; k < 3; ++k) FillNoise(e.master[k], 21 + k);
    testing::RecordingEvents events;
    e.events = &events;
    // Angle 0 keeps every pixel of the clamped ranges; 90 degrees turns them a quarter:
    // (half + i, half + j) comes from (half - j, half + i).
    PreviewRotation(e, SorviTurn{1, false, 0.0f});
    for (int32_t y = 3; y <= N - 3; ++y)
        for (int32_t x = 3; x <= N - 3; ++x) ASSERT_EQ(e.placed[1].At(x, y), e.master[1].At(x, y));
    EXPECT_EQ(e.placed[0].At(10, 10), 0u) << "only the selected Sorvi without multi mode";
    PreviewRotation(e, SorviTurn{1, true, 90.0f});
    for (int k = 0; k < 3; ++k)
        for (int32_t i = 1; i <= 20; ++i)
            for (int32_t j = 1; j <= 20; ++j)
                ASSERT_EQ(e.placed[k].At(half + i, half + j), e.master[k].At(half - j, half + i)) << k;
    // Each preview is one stretch of work holding the assembly, which says the selection's
    // values may have changed.
    const std::vector<std::string> once = {"rotation{", "assembly{", "panorama", "selection", "}assembly", "}rotation"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(events.names, twice);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// The rotation preview written literally: one pair after the other, four pixels each.
void ReferencePreviewRotation(Engine& e, const SorviTurn& turn) {
    const int32_t N = e.N, half = e.half;
    const int sel = turn.sorvi;
    const float phi = turn.degrees * 0.01745154f;
    auto s = [N](int32_t v) { return std::clamp(v, 3, N - 3); };
    auto d = [N](int32_t v) { return std::clamp(v, 1, N - 3); };
    for (int k = 0; k < 3; ++k) {
        if (!turn.all && k != sel) continue;
        const PixelImage& m = e.master[k];
        PixelImage& p = e.placed[k];
        for (int32_t i = 1; i <= half; ++i)
            for (int32_t j = 1; j <= half; ++j) {
                const float r = float(std::sqrt(double(i * i + j * j)));
                const float alpha = float(std::atan2(double(j), double(i)) + double(phi));
                const int32_t rx = nint(double(r) * std::cos(double(alpha))),
                              ry = nint(double(r) * std::sin(double(alpha)));
                p.At(d(half + i), d(half + j)) = m.At(s(half + rx), s(half + ry));
                p.At(d(half + 1 - i), d(half + 1 - j)) = m.At(s(half + 1 - rx), s(half + 1 - ry));
                p.At(d(half + j), d(half + 1 - i)) = m.At(s(half + ry), s(half + 1 - rx));
                p.At(d(half + 1 - j), d(half + i)) = m.At(s(half + 1 - ry), s(half + rx));
            }
    }
}

TEST(Transform, PreviewRotationMatchesLiteralOrder) {
    struct Case {
        int32_t n;
        float angle;
        int32_t multi;
    };
    // Small pictures; then pictures of several tiles of pairs (the last tile beginning just at
    // or well below the clamped pairs, odd N), in multi mode, at angles that reach the border
    // (90, -135.7) and one too large for the fast cosine (300).
    for (Case c : {Case{7, 33.0f, 0}, Case{8, -47.0f, 1}, Case{9, 180.0f, 0}, Case{64, 33.0f, 1}, Case{101, -2.5f, 0},
                   Case{70, 0.0f, 1}, Case{301, 12.34f, 1}, Case{301, 90.0f, 0}, Case{266, -135.7f, 1},
                   Case{203, 300.0f, 0}, Case{203, 0.5f, 1}})
        for (bool wide : {false, true}) {
            testing::ScopedWideKernels kernels(wide && CpuHasAvx2());
            Engine e;
            SetWorkingSize(e, c.n);
            for (int k = 0; k < 3; ++k) {
                testing::FillNoise(e.master[k], 31 + k);
                testing::FillNoise(e.placed[k], 41 + k);
            }
            const SorviTurn turn{2, c.multi == 1, c.angle};
            Engine ref = e;
            PreviewRotation(e, turn);
            ReferencePreviewRotation(ref, turn);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(e.placed[k].pixels, ref.placed[k].pixels)
                    << "N " << c.n << " Sorvi " << k + 1 << (wide ? ", wide" : ", plain");
        }
}

// Both previews on a real-sized picture: the kept tables give what a fresh engine computes.
TEST(Transform, PreviewsKeptTablesGiveTheFreshResult) {
    Engine e;
    SetWorkingSize(e, 1000);
    for (int k = 0; k < 3; ++k) testing::FillNoise(e.master[k], 51 + k);
    e.angularSpan = 2.0 * kPi;
    e.distHorz = 1.1f;
    e.distVert = 0.9f;
    RecomputeScales(e);
    e.multiMode = 1;
    e.rotation[0] = 7.3f;
    auto run = [](Engine& en) {
        PreviewProjection(en);
        PixelWords out = en.placed[2].pixels;
        PreviewRotation(en, SelectedTurn(en));
        out.insert(out.end(), en.placed[1].pixels.begin(), en.placed[1].pixels.end());
        return out;
    };
    Engine fresh = e;
    run(e);  // fills the kept tables
    // Change the distances and the angle: the kept tables must give the fresh result.
    e.distHorz = fresh.distHorz = 1.3f;
    RecomputeScales(e);
    RecomputeScales(fresh);
    e.rotation[0] = fresh.rotation[0] = -12.0f;
    const auto kept = run(e);
    EXPECT_EQ(kept, run(fresh));
    // A new span (after a stitching) drops the kept projection values.
    e.angularSpan = fresh.angularSpan = 1.0;
    RecomputeScales(e);
    RecomputeScales(fresh);
    fresh.previewCache = PreviewCache{};
    EXPECT_EQ(run(e), run(fresh));
}

}  // namespace
}  // namespace rr
