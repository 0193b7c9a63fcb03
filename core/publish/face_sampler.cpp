#include "core/publish/face_sampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

constexpr float kPiF = static_cast<float>(kPi);

// arctan(a) for 0 <= a <= 1 as a x P(a^2): P of degree 6, fitted to the least maximum error
// over 0..1 (2.5e-7 radians before rounding). A polynomial rather than the library's atan so
// that a row of them vectorises.
inline float AtanUnit(float a) {
    const float t = a * a;
    float p = 0.006811707381440018f;
    p = p * t - 0.03360397223357711f;
    p = p * t + 0.07962341242572432f;
    p = p * t - 0.13233330652885691f;
    p = p * t + 0.19807814009501837f;
    p = p * t - 0.3331736822744964f;
    p = p * t + 0.9999961118811488f;
    return a * p;
}

// arctan(s) for -1 <= s <= 1.
inline float AtanSmall(float s) {
    const float r = AtanUnit(std::fabs(s));
    return s < 0.0f ? -r : r;
}

// The angle of (x, y) over the whole circle, -pi..pi; 0 for (0, 0). No branches, so that a
// row of them vectorises.
inline float Atan2Full(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    const float a = hi > 0.0f ? lo / hi : 0.0f;
    float r = AtanUnit(a);
    r = ay > ax ? kHalfPiF - r : r;
    r = x < 0.0f ? kPiF - r : r;
    return y < 0.0f ? -r : r;
}

// The longitude at the middle of each side face.
float SideFaceLongitude(CubeFace face) {
    switch (face) {
        case CubeFace::Right: return kHalfPiF;
        case CubeFace::Back: return kPiF;
        case CubeFace::Left: return -kHalfPiF;
        default: return 0.0f;
    }
}

// Where a row's pixels read the panorama: the upper-left neighbour's column and row (top-down)
// and the 1/256 weights of the right and lower neighbours, 0..256.
struct RowTaps {
    std::vector<float> column, row;
    std::vector<int32_t> c0, r0, wx, wy;
    void Size(int32_t n) {
        for (auto* v : {&column, &row}) v->resize(static_cast<size_t>(n));
        for (auto* v : {&c0, &r0, &wx, &wy}) v->resize(static_cast<size_t>(n));
    }
};

// Splits positions (all above -1) into whole and 1/256 parts: one is added so that truncation
// is the floor, then taken off again.
void SplitPositions(int32_t n, const float* position, int32_t* whole, int32_t* weight) {
    for (int32_t i = 0; i < n; ++i) {
        const float p = position[i] + 1.0f;
        const int32_t w = static_cast<int32_t>(p);
        whole[i] = w - 1;
        weight[i] = static_cast<int32_t>((p - static_cast<float>(w)) * 256.0f + 0.5f);
    }
}

// One channel (at `shift`) of the bilinear blend.
inline uint32_t Blend(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy, int shift) {
    const uint32_t top = ((p00 >> shift) & 255u) * (256u - wx) + ((p10 >> shift) & 255u) * wx;
    const uint32_t bottom = ((p01 >> shift) & 255u) * (256u - wx) + ((p11 >> shift) & 255u) * wx;
    return ((top * (256u - wy) + bottom * wy + 32768u) >> 16) << shift;
}

}  // namespace

void FaceRowSources(CubeFace face, int32_t size, int32_t y, int32_t panoWidth, int32_t panoHeight, float* columns,
                    float* rows) {
    const float n = static_cast<float>(size);
    const float v = (2.0f * static_cast<float>(y) + 1.0f) / n - 1.0f;
    const float columnScale = static_cast<float>(panoWidth) / (2.0f * kPiF);
    const float columnOffset = 0.5f * static_cast<float>(panoWidth) - 0.5f;
    // Past the right edge is the left edge again (the back face straddles the seam).
    const float wrapAt = static_cast<float>(panoWidth) - 0.5f, turn = static_cast<float>(panoWidth);
    const float rowScale = static_cast<float>(panoHeight) / kPiF;
    const float rowOffset = 0.5f * static_cast<float>(panoHeight) - 0.5f;
    if (face == CubeFace::Up || face == CubeFace::Down) {
        // Up: direction (u, 1, v); down: (u, -1, -v). Longitude atan2(u, +-v), latitude
        // +-atan2(1, |(u, v)|).
        const float forward = face == CubeFace::Up ? v : -v;
        const float sign = face == CubeFace::Up ? 1.0f : -1.0f;
        for (int32_t i = 0; i < size; ++i) {
            const float u = (2.0f * static_cast<float>(i) + 1.0f) / n - 1.0f;
            const float longitude = Atan2Full(u, forward);
            const float latitude = sign * Atan2Full(1.0f, std::sqrt(u * u + v * v));
            const float column = longitude * columnScale + columnOffset;
            columns[i] = column >= wrapAt ? column - turn : column;
            rows[i] = rowOffset - latitude * rowScale;
        }
        return;
    }
    // Side faces: longitude = the face's own + atan(u), latitude = -atan(v / |(u, 1)|).
    const float middle = SideFaceLongitude(face);
    for (int32_t i = 0; i < size; ++i) {
        const float u = (2.0f * static_cast<float>(i) + 1.0f) / n - 1.0f;
        const float longitude = middle + AtanSmall(u);
        const float latitude = -AtanSmall(v / std::sqrt(u * u + 1.0f));
        const float column = longitude * columnScale + columnOffset;
        columns[i] = column >= wrapAt ? column - turn : column;
        rows[i] = rowOffset - latitude * rowScale;
    }
}

void SampleFaceRows(const PixelImage& panorama, CubeFace face, int32_t y0, int32_t y1, PixelImage& out) {
    const int32_t size = out.width, W = panorama.width, H = panorama.height;
    if (size <= 0 || out.height != size || W <= 0 || H <= 0) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, size);
    thread_local RowTaps taps;
    taps.Size(size);
    for (int32_t y = y0; y < y1; ++y) {
        FaceRowSources(face, size, y, W, H, taps.column.data(), taps.row.data());
        SplitPositions(size, taps.column.data(), taps.c0.data(), taps.wx.data());
        SplitPositions(size, taps.row.data(), taps.r0.data(), taps.wy.data());
        uint32_t* target = out.Row(size - 1 - y);
        for (int32_t i = 0; i < size; ++i) {
            // The neighbours, wrapped around the panorama sideways and held at its top and
            // bottom rows; the clamps also keep any position (even one not a number) inside.
            int32_t c0 = taps.c0[i];
            c0 = std::clamp(c0 < 0 ? c0 + W : c0, 0, W - 1);
            const int32_t c1 = c0 + 1 == W ? 0 : c0 + 1;
            const int32_t r0 = std::clamp(taps.r0[i], 0, H - 1);
            const int32_t r1 = std::clamp(taps.r0[i] + 1, 0, H - 1);
            const uint32_t* upper = panorama.Row(H - 1 - r0);  // rows are bottom-up
            const uint32_t* lower = panorama.Row(H - 1 - r1);
            const uint32_t wx = static_cast<uint32_t>(std::clamp(taps.wx[i], 0, 256));
            const uint32_t wy = static_cast<uint32_t>(std::clamp(taps.wy[i], 0, 256));
            const uint32_t p00 = upper[c0], p10 = upper[c1], p01 = lower[c0], p11 = lower[c1];
            target[i] = Blend(p00, p10, p01, p11, wx, wy, 0) | Blend(p00, p10, p01, p11, wx, wy, 8) |
                        Blend(p00, p10, p01, p11, wx, wy, 16);
        }
    }
}

void SampleFace(const PixelImage& panorama, CubeFace face, int32_t size, PixelImage& out) {
    out.Allocate(size, size);
    ForEachRowBlock(
        0, size, [&](int32_t y0, int32_t y1) { SampleFaceRows(panorama, face, y0, y1, out); }, 8);
}

void HalveFace(const PixelImage& face, PixelImage& out) {
    const int32_t half = face.width / 2;
    out.Allocate(half, face.height / 2);
    ForEachRowBlock(
        0, out.height,
        [&](int32_t j0, int32_t j1) {
            for (int32_t j = j0; j < j1; ++j) {
                const uint32_t* a = face.Row(2 * j);
                const uint32_t* b = face.Row(2 * j + 1);
                uint32_t* target = out.Row(j);
                for (int32_t i = 0; i < half; ++i) {
                    const uint32_t p[4] = {a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]};
                    // Blue and red side by side in 16-bit lanes, green alone: no lane overflows.
                    uint32_t blueRed = 0x00020002u, green = 0x00000200u;
                    for (uint32_t q : p) {
                        blueRed += q & 0x00FF00FFu;
                        green += q & 0x0000FF00u;
                    }
                    target[i] = ((blueRed >> 2) & 0x00FF00FFu) | ((green >> 2) & 0x0000FF00u);
                }
            }
        },
        8);
}

}  // namespace rr
