#include "core/render/picture_sampler.h"

#include <immintrin.h>

#include <cmath>

#include "core/image/cpu_features.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

// The taps of one point: its first column and row and the weights of the four of each.
struct Taps {
    int64_t x0, y0;
    float wx[4], wy[4];
};

inline Taps TapsAt(double x, double y) {
    Taps t;
    const double fx = std::floor(x), fy = std::floor(y);
    t.x0 = static_cast<int64_t>(fx) - 1;
    t.y0 = static_cast<int64_t>(fy) - 1;
    CubicWeights(static_cast<float>(x - fx), t.wx);
    CubicWeights(static_cast<float>(y - fy), t.wy);
    return t;
}

// std::floor of a value within +-1e7 (Finite said so), by the integer conversion: exact, and
// without the library's general path.
inline double FloorOfFinite(double v) {
    const int64_t i = static_cast<int64_t>(v);
    return double(i) > v ? double(i - 1) : double(i);
}

// TapsAt with both axes' weights in one vector: lane 0 the column's fraction, lane 1 the
// row's, each lane doing CubicWeights' operations in its order (the same weights bit for bit).
inline Taps TapsAtVector(double x, double y) {
    Taps t;
    const double fx = FloorOfFinite(x), fy = FloorOfFinite(y);
    t.x0 = static_cast<int64_t>(fx) - 1;
    t.y0 = static_cast<int64_t>(fy) - 1;
    const __m128 f = _mm_setr_ps(static_cast<float>(x - fx), static_cast<float>(y - fy), 0.0f, 0.0f);
    const __m128 f2 = _mm_mul_ps(f, f), f3 = _mm_mul_ps(f2, f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 w0 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.5f), f3), f2), _mm_mul_ps(half, f));
    const __m128 w1 =
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.5f), f3), _mm_mul_ps(_mm_set1_ps(2.5f), f2)), _mm_set1_ps(1.0f));
    const __m128 w2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.5f), f3), _mm_mul_ps(_mm_set1_ps(2.0f), f2)),
                                 _mm_mul_ps(half, f));
    const __m128 w3 = _mm_sub_ps(_mm_mul_ps(half, f3), _mm_mul_ps(half, f2));
    const __m128 w01 = _mm_unpacklo_ps(w0, w1);  // w0x w1x w0y w1y
    const __m128 w23 = _mm_unpacklo_ps(w2, w3);  // w2x w3x w2y w3y
    _mm_storeu_ps(t.wx, _mm_movelh_ps(w01, w23));
    _mm_storeu_ps(t.wy, _mm_movehl_ps(w23, w01));
    return t;
}

inline bool Inside(const PixelImage& p, const Taps& t) {
    return t.x0 >= 0 && t.y0 >= 0 && t.x0 + 3 < p.width && t.y0 + 3 < p.height;
}

inline bool Finite(double x, double y) {
    // Far beyond the picture there is nothing to read; this also keeps the taps' integers small.
    return x > -1e7 && x < 1e7 && y > -1e7 && y < 1e7;
}

// A tap's word, black beyond the edges.
inline uint32_t Tap(const PixelImage& p, int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    return p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
}

inline __m128 Lanes(uint32_t w) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(w)), zero), zero));
}

// The weighted sum of four consecutive words of a row (each channel in its own lane), in the
// order of the plain reference: ((0 + p0 w0) + p1 w1) + p2 w2) + p3 w3.
inline __m128 RowSum4(const uint32_t* p, const float w[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(px, zero);
    const __m128i hi = _mm_unpackhi_epi8(px, zero);
    __m128 s = _mm_setzero_ps();
    s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), _mm_set1_ps(w[0])));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), _mm_set1_ps(w[1])));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), _mm_set1_ps(w[2])));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), _mm_set1_ps(w[3])));
    return s;
}

inline std::array<float, 3> Channels(__m128 v) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return {f[0], f[1], f[2]};
}

#define RR_WIDE __attribute__((target("avx2")))

// The interior case on 256-bit vectors: two neighbourhood rows at once, one per 128-bit half,
// each half doing RowSum4's operations in its order; then the four row sums weighted and added
// in the reference order. The same result bit for bit.
RR_WIDE std::array<float, 3> InteriorWide(const uint32_t* p, size_t stride, const float wx[4], const float wy[4]) {
    const __m256i zero = _mm256_setzero_si256();
    __m256 rows[2];
    for (int h = 0; h < 2; ++h) {
        const uint32_t* a = p + size_t(2 * h) * stride;
        const __m256i px =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + stride)), 1);
        const __m256i lo = _mm256_unpacklo_epi8(px, zero);
        const __m256i hi = _mm256_unpackhi_epi8(px, zero);
        __m256 s = _mm256_setzero_ps();
        s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(lo, zero)), _mm256_set1_ps(wx[0])));
        s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(lo, zero)), _mm256_set1_ps(wx[1])));
        s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(hi, zero)), _mm256_set1_ps(wx[2])));
        s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(hi, zero)), _mm256_set1_ps(wx[3])));
        rows[h] = s;
    }
    __m128 total = _mm_setzero_ps();
    total = _mm_add_ps(total, _mm_mul_ps(_mm256_castps256_ps128(rows[0]), _mm_set1_ps(wy[0])));
    total = _mm_add_ps(total, _mm_mul_ps(_mm256_extractf128_ps(rows[0], 1), _mm_set1_ps(wy[1])));
    total = _mm_add_ps(total, _mm_mul_ps(_mm256_castps256_ps128(rows[1]), _mm_set1_ps(wy[2])));
    total = _mm_add_ps(total, _mm_mul_ps(_mm256_extractf128_ps(rows[1], 1), _mm_set1_ps(wy[3])));
    return Channels(total);
}

}  // namespace

void CubicWeights(float f, float w[4]) {
    const float f2 = f * f, f3 = f2 * f;
    w[0] = -0.5f * f3 + f2 - 0.5f * f;
    w[1] = 1.5f * f3 - 2.5f * f2 + 1.0f;
    w[2] = -1.5f * f3 + 2.0f * f2 + 0.5f * f;
    w[3] = 0.5f * f3 - 0.5f * f2;
}

PicturePyramid::PicturePyramid(const PixelImage* picture) : picture_(picture) {}

int32_t PicturePyramid::Prepare(int32_t level) {
    while (Levels() <= level) {
        const PixelImage& below = Level(Levels() - 1);
        const int32_t w = below.width / 2, h = below.height / 2;
        if (w < 8 || h < 8) break;
        PixelImage half;
        half.Allocate(w, h);
        ForEachRowBlock(0, h, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                const uint32_t* a = below.Row(2 * y);
                const uint32_t* b = below.Row(2 * y + 1);
                uint32_t* out = half.Row(y);
                for (int32_t x = 0; x < w; ++x) {
                    uint32_t word = 0;
                    for (int sh = 0; sh < 32; sh += 8) {
                        const uint32_t s = ((a[2 * x] >> sh) & 255u) + ((a[2 * x + 1] >> sh) & 255u) +
                                           ((b[2 * x] >> sh) & 255u) + ((b[2 * x + 1] >> sh) & 255u);
                        word |= ((s + 2u) >> 2) << sh;
                    }
                    out[x] = word;
                }
            }
        });
        halved_.push_back(std::move(half));
    }
    return Levels() - 1;
}

std::array<float, 3> SamplePicturePlain(const PixelImage& picture, double x, double y) {
    if (!Finite(x, y)) return {0.0f, 0.0f, 0.0f};
    const Taps t = TapsAt(x, y);
    std::array<float, 3> out{};
    for (int ch = 0; ch < 3; ++ch) {
        const int sh = 8 * ch;
        float total = 0.0f;
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int c = 0; c < 4; ++c) s += float((Tap(picture, t.x0 + c, t.y0 + r) >> sh) & 255u) * t.wx[c];
            total += s * t.wy[r];
        }
        out[size_t(ch)] = total;
    }
    return out;
}

std::array<float, 3> SamplePicture(const PixelImage& picture, double x, double y) {
    return SamplePicture(picture, x, y, WideKernelsEnabled());
}

std::array<float, 3> SamplePicture(const PixelImage& picture, double x, double y, bool wide) {
    if (!Finite(x, y)) return {0.0f, 0.0f, 0.0f};
    const Taps t = TapsAtVector(x, y);
    __m128 total = _mm_setzero_ps();
    if (Inside(picture, t)) {
        const uint32_t* p = picture.pixels.data() + size_t(t.y0) * size_t(picture.width) + size_t(t.x0);
        if (wide) return InteriorWide(p, size_t(picture.width), t.wx, t.wy);
        for (int r = 0; r < 4; ++r)
            total = _mm_add_ps(total,
                               _mm_mul_ps(RowSum4(p + size_t(r) * size_t(picture.width), t.wx), _mm_set1_ps(t.wy[r])));
        return Channels(total);
    }
    // Near an edge: each tap on its own, black beyond the picture (same order of sums).
    for (int r = 0; r < 4; ++r) {
        __m128 s = _mm_setzero_ps();
        for (int c = 0; c < 4; ++c)
            s = _mm_add_ps(s, _mm_mul_ps(Lanes(Tap(picture, t.x0 + c, t.y0 + r)), _mm_set1_ps(t.wx[c])));
        total = _mm_add_ps(total, _mm_mul_ps(s, _mm_set1_ps(t.wy[r])));
    }
    return Channels(total);
}

std::array<float, 3> SamplePyramid(const PicturePyramid& pyramid, int32_t level, double x, double y, bool wide) {
    if (level <= 0) return SamplePicture(pyramid.Level(0), x, y, wide);
    const double scale = std::ldexp(1.0, -level);
    return SamplePicture(pyramid.Level(level), (x + 0.5) * scale - 0.5, (y + 0.5) * scale - 0.5, wide);
}

}  // namespace rr
