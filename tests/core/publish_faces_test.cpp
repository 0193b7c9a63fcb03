// The cube faces a published panorama is cut into: the levels planned for a panorama width,
// where each face pixel looks (against a plain double-precision evaluation of the faces'
// directions), faces that meet along their edges, the sampler against the plain bilinear
// blend, the halving, and threads giving the bytes of one thread.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/publish/cube_faces.h"
#include "core/publish/face_sampler.h"
#include "core/publish/reduce_picture.h"
#include "wide_kernels.h"

namespace rr {
namespace {

constexpr CubeFace kFaces[] = {CubeFace::Front, CubeFace::Right, CubeFace::Back,
                               CubeFace::Left,  CubeFace::Up,    CubeFace::Down};

// A panorama whose every pixel differs from its neighbours in a way a misplaced sample shows.
PixelImage Panorama(int32_t w) {
    PixelImage p;
    p.Allocate(w, w / 2);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.At(x, y) = PackBGR(uint8_t(x * 7 + y * 3), uint8_t((x / 3) ^ (y / 2)), uint8_t(y * 5 - x));
    return p;
}

TEST(PublishFaces, LevelsPlannedForPanoramaWidths) {
    struct Case {
        int32_t width, tile, levels, cubeSize;
    };
    // W / pi rounded to a multiple of 2^(levels - 1); level 1 always within one tile.
    const Case cases[] = {
        {12000, 512, 4, 3816},   // 3819.7: four levels of 477, 954, 1908, 3816
        {8192, 512, 4, 2608},    // 2607.6
        {4096, 512, 3, 1304},    // 1303.8
        {4096, 256, 4, 1304},    // the same faces in smaller tiles: one level more
        {2400, 512, 2, 764},     // 763.9
        {1000, 512, 1, 318},     // a face smaller than one tile: one level
        {1608, 512, 1, 512},     // 511.8: exactly one tile
        {1610, 512, 2, 512},     // 512.5: just over, two levels of 256 and 512
        {32766, 128, 8, 10368},  // 10429.7: the largest picture, the smallest tiles
    };
    for (const Case& c : cases) {
        const TileLevels plan = PlanTileLevels(c.width, c.tile);
        EXPECT_EQ(plan.levels, c.levels) << c.width << " / " << c.tile;
        EXPECT_EQ(plan.cubeSize, c.cubeSize) << c.width << " / " << c.tile;
        EXPECT_EQ(plan.TilesAcross(1), 1) << c.width;
        EXPECT_LE(plan.FaceSize(1), c.tile);
        for (int32_t level = 2; level <= plan.levels; ++level)
            EXPECT_EQ(plan.FaceSize(level), 2 * plan.FaceSize(level - 1)) << c.width << " level " << level;
    }
}

// The direction of face pixel (i, j) of a face `size` wide, as panorama column and row.
void Expected(CubeFace face, int32_t size, int32_t i, int32_t j, int32_t W, int32_t H, double& column, double& row) {
    double x, y, z;
    CubeFaceDirection(face, (2.0 * i + 1.0) / size - 1.0, (2.0 * j + 1.0) / size - 1.0, x, y, z);
    const double longitude = std::atan2(x, z), latitude = std::atan2(y, std::hypot(x, z));
    column = (longitude / (2.0 * kPi) + 0.5) * W - 0.5;
    row = (0.5 - latitude / kPi) * H - 0.5;
    if (column >= W - 0.5) column -= W;
}

TEST(PublishFaces, EveryFacePixelLooksWhereItsDirectionPoints) {
    const int32_t W = 12000, H = 6000, size = 384;
    std::vector<float> columns(size), rows(size);
    double worst = 0.0;
    for (CubeFace face : kFaces)
        for (int32_t j = 0; j < size; j += 7) {
            FaceRowSources(face, size, j, W, H, columns.data(), rows.data());
            for (int32_t i = 0; i < size; ++i) {
                double column, row;
                Expected(face, size, i, j, W, H, column, row);
                // The seam: -0.5 and W - 0.5 are the same place.
                double dc = std::abs(columns[i] - column);
                dc = std::min(dc, std::abs(dc - W));
                worst = std::max({worst, dc, std::abs(rows[i] - row)});
                ASSERT_GE(columns[i], -0.5f);
                ASSERT_LT(columns[i], W - 0.5f + 0.01f);
                ASSERT_GE(rows[i], -0.5f);
                ASSERT_LE(rows[i], H - 0.5f);
            }
        }
    // A hundredth of a pixel of a 12000-pixel panorama (the arctangent polynomial and float
    // arithmetic), far below the half pixel a wrong convention would show.
    EXPECT_LT(worst, 0.01);
}

TEST(PublishFaces, NeighbouringFacesMeetAlongTheirEdges) {
    // (face, its edge, the neighbour, the neighbour's edge, whether the shared edge runs the
    // other way round): the edge points must be the same directions.
    enum Edge { Left, Right, Top, Bottom };
    struct Case {
        CubeFace a;
        Edge ea;
        CubeFace b;
        Edge eb;
        bool reversed;
    };
    const Case cases[] = {
        {CubeFace::Front, Right, CubeFace::Right, Left, false},  {CubeFace::Right, Right, CubeFace::Back, Left, false},
        {CubeFace::Back, Right, CubeFace::Left, Left, false},    {CubeFace::Left, Right, CubeFace::Front, Left, false},
        {CubeFace::Front, Top, CubeFace::Up, Bottom, false},     {CubeFace::Front, Bottom, CubeFace::Down, Top, false},
        {CubeFace::Back, Top, CubeFace::Up, Top, true},          {CubeFace::Back, Bottom, CubeFace::Down, Bottom, true},
        {CubeFace::Right, Top, CubeFace::Up, Right, true},       {CubeFace::Left, Top, CubeFace::Up, Left, false},
        {CubeFace::Right, Bottom, CubeFace::Down, Right, false}, {CubeFace::Left, Bottom, CubeFace::Down, Left, true},
    };
    auto point = [](Edge e, double t, double& u, double& v) {
        u = e == Left ? -1.0 : e == Right ? 1.0 : t;
        v = e == Top ? -1.0 : e == Bottom ? 1.0 : t;
    };
    for (const Case& c : cases)
        for (double t : {-0.9, -0.3, 0.4, 0.8}) {
            double ua, va, ub, vb, xa, ya, za, xb, yb, zb;
            point(c.ea, t, ua, va);
            point(c.eb, c.reversed ? -t : t, ub, vb);
            CubeFaceDirection(c.a, ua, va, xa, ya, za);
            CubeFaceDirection(c.b, ub, vb, xb, yb, zb);
            EXPECT_NEAR(xa, xb, 1e-12) << CubeFaceLetter(c.a) << " / " << CubeFaceLetter(c.b) << " at " << t;
            EXPECT_NEAR(ya, yb, 1e-12) << CubeFaceLetter(c.a) << " / " << CubeFaceLetter(c.b) << " at " << t;
            EXPECT_NEAR(za, zb, 1e-12) << CubeFaceLetter(c.a) << " / " << CubeFaceLetter(c.b) << " at " << t;
        }
}

TEST(PublishFaces, FacesLookWhereTheirNamesSay) {
    // The middle pixel of a face of odd side looks exactly at the face's middle: forward is the
    // panorama's middle column, right a quarter turn on, behind its edge, up its top row.
    const int32_t W = 4000, H = 2000, size = 65;
    struct Case {
        CubeFace face;
        double column, row;
    };
    const Case cases[] = {{CubeFace::Front, W / 2 - 0.5, H / 2 - 0.5}, {CubeFace::Right, 3 * W / 4 - 0.5, H / 2 - 0.5},
                          {CubeFace::Back, -0.5, H / 2 - 0.5},         {CubeFace::Left, W / 4 - 0.5, H / 2 - 0.5},
                          {CubeFace::Up, W / 2 - 0.5, -0.5},           {CubeFace::Down, W / 2 - 0.5, H - 0.5}};
    std::vector<float> columns(size), rows(size);
    for (const Case& c : cases) {
        FaceRowSources(c.face, size, size / 2, W, H, columns.data(), rows.data());
        EXPECT_NEAR(rows[size / 2], c.row, 0.01) << CubeFaceLetter(c.face);
        // At the poles every column is the same place.
        if (c.face != CubeFace::Up && c.face != CubeFace::Down) {
            EXPECT_NEAR(columns[size / 2], c.column, 0.01) << CubeFaceLetter(c.face);
        }
    }
}

TEST(PublishFaces, SamplerIsTheBilinearBlendAtThosePlaces) {
    // The sampler as it runs here; WideAndPlainSamplersAgree compares its two kernels.
    const PixelImage pano = Panorama(1024);
    const int32_t W = pano.width, H = pano.height, size = 200;
    std::vector<float> columns(size), rows(size);
    for (CubeFace face : kFaces) {
        PixelImage out;
        SampleFace(pano, face, size, out);
        for (int32_t j = 0; j < size; j += 3) {
            FaceRowSources(face, size, j, W, H, columns.data(), rows.data());
            for (int32_t i = 0; i < size; ++i) {
                // The taps as their definition gives them: the floor of the position, a column
                // left of 0 wrapped to the last one, rows held at the top and bottom; weights in
                // 1/256 of what is left.
                float p = columns[i] + 1.0f;
                if (p < 1.0f) p += float(W);
                const int32_t c0 = int32_t(std::floor(p)) - 1, c1 = (c0 + 1) % W;
                const int32_t wx = int32_t((p - std::floor(p)) * 256.0f + 0.5f);
                const float q = std::min(std::max(rows[i] + 1.0f, 0.0f), float(H));
                const int32_t r = int32_t(std::floor(q)) - 1;
                const int32_t wy = int32_t((q - std::floor(q)) * 256.0f + 0.5f);
                const int32_t r0 = std::max(r, 0), r1 = std::min(r + 1, H - 1);
                auto at = [&](int32_t x, int32_t y) { return pano.At(x, H - 1 - y); };
                const uint32_t expected =
                    BlendBilinear(at(c0, r0), at(c1, r0), at(c0, r1), at(c1, r1), uint32_t(wx), uint32_t(wy));
                ASSERT_EQ(out.At(i, size - 1 - j), expected)
                    << CubeFaceLetter(face) << " pixel (" << i << ", " << j << ") at " << columns[i] << ", " << rows[i];
            }
        }
    }
}

TEST(PublishFaces, WideAndPlainSamplersAgree) {
    SKIP_WITHOUT_AVX2();
    // An odd width, so that rows end in a part of a vector, and every face.
    const PixelImage pano = Panorama(1998);
    for (CubeFace face : kFaces)
        for (int32_t size : {333, 64}) {
            PixelImage plain, wide;
            {
                testing::ScopedWideKernels off(false);
                SampleFace(pano, face, size, plain);
            }
            {
                testing::ScopedWideKernels on(true);
                SampleFace(pano, face, size, wide);
            }
            EXPECT_TRUE(plain.pixels == wide.pixels) << CubeFaceLetter(face) << " " << size;
        }
}

TEST(PublishFaces, BilinearBlendWeighsNeighbours) {
    struct Case {
        uint32_t p00, p10, p01, p11, wx, wy, expected;
    };
    const uint32_t a = PackBGR(10, 200, 255), b = PackBGR(30, 100, 0);
    const Case cases[] = {
        {a, b, b, b, 0, 0, a},                        // all weight on the upper left
        {a, b, a, b, 256, 0, b},                      // all on the right
        {a, a, b, b, 0, 256, b},                      // all on the lower row
        {a, b, a, b, 128, 0, PackBGR(20, 150, 128)},  // halfway: 127.5 rounds up
        {PackBGR(255, 255, 255), PackBGR(255, 255, 255), PackBGR(255, 255, 255), PackBGR(255, 255, 255), 77, 200,
         PackBGR(255, 255, 255)},                    // no overflow at the top
        {PackBGR(0, 0, 0, 0xFF), 0, 0, 0, 0, 0, 0},  // the X byte stays 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendBilinear(c.p00, c.p10, c.p01, c.p11, c.wx, c.wy), c.expected) << c.wx << ", " << c.wy;
}

TEST(PublishFaces, HalvingTakesTheMeanOfEachBlock) {
    PixelImage p;
    p.Allocate(4, 2);
    const uint32_t row0[4] = {PackBGR(0, 0, 0), PackBGR(1, 255, 10), PackBGR(255, 255, 255), PackBGR(255, 255, 255)};
    const uint32_t row1[4] = {PackBGR(1, 255, 10), PackBGR(2, 0, 20), PackBGR(255, 255, 255), PackBGR(254, 0, 255)};
    for (int32_t x = 0; x < 4; ++x) p.At(x, 0) = row0[x], p.At(x, 1) = row1[x];
    PixelImage half;
    HalvePicture(p, half);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.At(0, 0), PackBGR(1, 128, 10));  // 4/4 = 1, 510/4 = 127.5 up, 40/4
    EXPECT_EQ(half.At(1, 0), PackBGR(255, 191, 255));
}

TEST(PublishFaces, ThreadsGiveTheBytesOfOneThread) {
    const PixelImage pano = Panorama(3000);
    for (CubeFace face : {CubeFace::Back, CubeFace::Down}) {
        PixelImage serial, parallel, serialHalf, parallelHalf;
        SetThreadCount(1);
        SampleFace(pano, face, 700, serial);
        HalvePicture(serial, serialHalf);
        SetThreadCount(0);
        SampleFace(pano, face, 700, parallel);
        HalvePicture(parallel, parallelHalf);
        EXPECT_TRUE(serial.pixels == parallel.pixels) << CubeFaceLetter(face);
        EXPECT_TRUE(serialHalf.pixels == parallelHalf.pixels) << CubeFaceLetter(face);
    }
    PixelImage serial, parallel;
    SetThreadCount(1);
    ReducePicture(pano, 1024, 512, serial);
    SetThreadCount(0);
    ReducePicture(pano, 1024, 512, parallel);
    EXPECT_TRUE(serial.pixels == parallel.pixels);
}

TEST(PublishFaces, ReducingAveragesTheAreaCovered) {
    // A picture of columns alternating black and white, reduced to a third of its width: each
    // pixel covers three columns, its value the mean of what they hold.
    PixelImage p;
    p.Allocate(9, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 9; ++x) p.At(x, y) = x % 2 ? PackBGR(255, 255, 255) : 0;
    PixelImage out;
    ReducePicture(p, 3, 1, out);
    ASSERT_EQ(out.width, 3);
    EXPECT_EQ(BlueOf(out.At(0, 0)), 85);   // 0, 255, 0
    EXPECT_EQ(BlueOf(out.At(1, 0)), 170);  // 255, 0, 255
    EXPECT_EQ(BlueOf(out.At(2, 0)), 85);
    // Two into one: the mean of both.
    PixelImage two;
    two.Allocate(2, 1);
    two.At(0, 0) = 0;
    two.At(1, 0) = PackBGR(255, 255, 255);
    ReducePicture(two, 1, 1, out);
    EXPECT_EQ(BlueOf(out.At(0, 0)), 128);  // 127.5, to the nearest even
}

}  // namespace
}  // namespace rr
