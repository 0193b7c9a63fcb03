#include "core/publish/face_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/image/cpu_features.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/publish/face_sampler_wide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
inline float AtanSmall(float s) { return std::copysign(AtanUnit(std::fabs(s)), s); }

// The angle of (x, y) over the whole circle, -pi..pi; 0 for (0, 0). Every step is done for
// every input and the results chosen after, so that a row of them vectorises.
inline float Atan2Full(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    const float r = AtanUnit(lo / std::max(hi, std::numeric_limits<float>::min()));
    const float steep = kHalfPiF - r;
    const float a = ay > ax ? steep : r;
    const float behind = kPiF - a;
    const float b = x < 0.0f ? behind : a;
    return std::copysign(b, y);
}

// A column past the right edge moved to the left edge (the back face straddles the seam): a
// whole turn taken off by a multiplication by 0 or 1, so that no branch is left.
inline float WrapColumn(float column, float wrapAt, float turn) {
    return column - turn * static_cast<float>(column >= wrapAt);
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

// The columns of a side face: atan(u) and 1 / |(u, 1)| for each, the same on every row of
// all four side faces.
struct SideColumns {
    int32_t size = 0;
    std::vector<float> angle, inverseLength;
};

const SideColumns& SideColumnsFor(int32_t size) {
    thread_local SideColumns c;
    if (c.size != size) {
        c.angle.resize(static_cast<size_t>(size));
        c.inverseLength.resize(static_cast<size_t>(size));
        const float n = static_cast<float>(size);
        for (int32_t i = 0; i < size; ++i) {
            const float u = (2.0f * static_cast<float>(i) + 1.0f) / n - 1.0f;
            c.angle[i] = AtanSmall(u);
            c.inverseLength[i] = 1.0f / std::sqrt(u * u + 1.0f);
        }
        c.size = size;
    }
    return c;
}

// Where a row's pixels read the panorama: the left neighbour's column, the upper and lower
// neighbours' rows (from the top), and the 1/256 weights (0..256) of the right and the lower
// neighbour.
struct RowTaps {
    std::vector<float> column, row;
    std::vector<int32_t> c0, r0, r1, wx, wy;
    void Size(int32_t n) {
        for (auto* v : {&column, &row}) v->resize(static_cast<size_t>(n));
        for (auto* v : {&c0, &r0, &r1, &wx, &wy}) v->resize(static_cast<size_t>(n));
    }
};

// Splits a row's positions into taps: the left neighbour's column (a column left of column 0
// wraps to the last one), the upper and lower neighbours' rows counted from the top (held at
// the top and bottom rows), and the 1/256 weights. Positions are lifted by one so that
// truncation is the floor, and clamped as floats, which also holds a position that is not a
// number inside the panorama. No branches: the loop vectorises.
void SplitPositions(int32_t n, int32_t W, int32_t H, const float* __restrict column, const float* __restrict row,
                    int32_t* __restrict c0, int32_t* __restrict r0, int32_t* __restrict r1, int32_t* __restrict wx,
                    int32_t* __restrict wy) {
    const float width = static_cast<float>(W), height = static_cast<float>(H);
    const float lastColumn = width + 0.99f, lastRow = height - 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        float p = column[i] + 1.0f;
        p = p < 1.0f ? p + width : p;
        p = std::min(std::max(1.0f, p), lastColumn);
        const int32_t pw = static_cast<int32_t>(p);
        c0[i] = pw - 1;
        wx[i] = static_cast<int32_t>((p - static_cast<float>(pw)) * 256.0f + 0.5f);
        const float q = std::min(std::max(0.0f, row[i] + 1.0f), height);
        const int32_t qw = static_cast<int32_t>(q);
        wy[i] = static_cast<int32_t>((q - static_cast<float>(qw)) * 256.0f + 0.5f);
        r0[i] = static_cast<int32_t>(std::max(q, 1.0f)) - 1;
        r1[i] = static_cast<int32_t>(std::min(q, lastRow));
    }
}

}  // namespace

uint32_t BlendBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t top = ((p00 >> shift) & 255u) * (256u - wx) + ((p10 >> shift) & 255u) * wx;
        const uint32_t bottom = ((p01 >> shift) & 255u) * (256u - wx) + ((p11 >> shift) & 255u) * wx;
        out |= (((top >> 1) * (256u - wy) + (bottom >> 1) * wy + 16384u) >> 15) << shift;
    }
    return out;
}

namespace {

// BlendBilinear on the pixel pairs (left, right) of the upper and the lower row, the three
// channels at once in 16-bit lanes: the same operations, the same bytes.
#if defined(__SSE2__)
inline uint32_t BlendPairs(__m128i upper, __m128i lower, uint32_t wx, uint32_t wy) {
    const __m128i zero = _mm_setzero_si128();
    // (256 - wx) in the four lanes of the left pixel, wx in those of the right one; the pair
    // (256 - wy, wy) in every 32-bit lane.
    const __m128i x = _mm_cvtsi32_si128(static_cast<int>((wx << 16) | (256u - wx)));
    const __m128i pairX = _mm_unpacklo_epi16(x, x);
    const __m128i weightsX = _mm_unpacklo_epi32(pairX, pairX);
    const __m128i weightsY = _mm_set1_epi32(static_cast<int>((wy << 16) | (256u - wy)));
    upper = _mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), weightsX);
    lower = _mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), weightsX);
    // Left plus right, halved: at most 32640, so the vertical step fits signed 16-bit lanes.
    const __m128i top = _mm_srli_epi16(_mm_add_epi16(upper, _mm_srli_si128(upper, 8)), 1);
    const __m128i bottom = _mm_srli_epi16(_mm_add_epi16(lower, _mm_srli_si128(lower, 8)), 1);
    __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), weightsY);
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(16384)), 15);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
}
#endif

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
            columns[i] = WrapColumn(column, wrapAt, turn);
            rows[i] = rowOffset - latitude * rowScale;
        }
        return;
    }
    // Side faces: longitude = the face's own + atan(u), latitude = -atan(v / |(u, 1)|).
    const float middle = SideFaceLongitude(face);
    const SideColumns& side = SideColumnsFor(size);
    const float* angle = side.angle.data();
    const float* inverseLength = side.inverseLength.data();
    for (int32_t i = 0; i < size; ++i) {
        const float longitude = middle + angle[i];
        const float latitude = -AtanSmall(v * inverseLength[i]);
        const float column = longitude * columnScale + columnOffset;
        columns[i] = WrapColumn(column, wrapAt, turn);
        rows[i] = rowOffset - latitude * rowScale;
    }
}

void SampleFaceRows(const PixelImage& panorama, CubeFace face, int32_t y0, int32_t y1, PixelImage& out) {
    const int32_t size = out.width, W = panorama.width, H = panorama.height;
    if (size <= 0 || out.height != size || W <= 0 || H <= 0 ||
        panorama.pixels.size() < static_cast<size_t>(W) * static_cast<size_t>(H))
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, size);
    const uint32_t* pano = panorama.pixels.data();
    // The wide blend gathers with 32-bit offsets.
    const bool wide = WideKernelsEnabled() && static_cast<int64_t>(W) * H <= INT32_MAX;
    thread_local RowTaps taps;
    taps.Size(size);
    float* column = taps.column.data();
    float* row = taps.row.data();
    int32_t* c0s = taps.c0.data();
    int32_t* r0s = taps.r0.data();
    int32_t* r1s = taps.r1.data();
    int32_t* wxs = taps.wx.data();
    int32_t* wys = taps.wy.data();
    for (int32_t y = y0; y < y1; ++y) {
        FaceRowSources(face, size, y, W, H, column, row);
        SplitPositions(size, W, H, column, row, c0s, r0s, r1s, wxs, wys);
        uint32_t* __restrict target = out.Row(size - 1 - y);
        if (wide) {
            SampleRowWide(pano, W, H, size, c0s, r0s, r1s, wxs, wys, target);
            continue;
        }
        for (int32_t i = 0; i < size; ++i) {
            const int32_t c0 = c0s[i];
            // Rows are stored bottom-up.
            const uint32_t* upper = pano + static_cast<size_t>(H - 1 - r0s[i]) * static_cast<size_t>(W);
            const uint32_t* lower = pano + static_cast<size_t>(H - 1 - r1s[i]) * static_cast<size_t>(W);
            const uint32_t wx = static_cast<uint32_t>(wxs[i]), wy = static_cast<uint32_t>(wys[i]);
#if defined(__SSE2__)
            __m128i a, b;
            if (c0 + 1 < W) {
                a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + c0));
                b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + c0));
            } else {  // the right neighbour of the last column is column 0
                a = _mm_set_epi32(0, 0, static_cast<int>(upper[0]), static_cast<int>(upper[c0]));
                b = _mm_set_epi32(0, 0, static_cast<int>(lower[0]), static_cast<int>(lower[c0]));
            }
            target[i] = BlendPairs(a, b, wx, wy);
#else
            const int32_t c1 = c0 + 1 < W ? c0 + 1 : 0;
            target[i] = BlendBilinear(upper[c0], upper[c1], lower[c0], lower[c1], wx, wy);
#endif
        }
    }
}

void SampleFace(const PixelImage& panorama, CubeFace face, int32_t size, PixelImage& out) {
    out.Allocate(size, size);
    ForEachRowBlock(
        0, size, [&](int32_t y0, int32_t y1) { SampleFaceRows(panorama, face, y0, y1, out); }, 8);
}

}  // namespace rr
