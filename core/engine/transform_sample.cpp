#include "core/engine/transform_sample.h"

#include <emmintrin.h>

#include <cmath>

#include "core/engine/transform_sample_wide.h"
#include "core/image/cpu_features.h"

namespace rr {

namespace {

// Sum over the four pixels of one neighbourhood row, each channel in its own float lane.
inline __m128 RowSum(const uint32_t* p, const float w[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(px, zero);
    const __m128i hi = _mm_unpackhi_epi8(px, zero);
    const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    __m128 s = _mm_setzero_ps();
    s = _mm_add_ps(s, _mm_mul_ps(p0, _mm_set1_ps(w[0])));
    s = _mm_add_ps(s, _mm_mul_ps(p1, _mm_set1_ps(w[1])));
    s = _mm_add_ps(s, _mm_mul_ps(p2, _mm_set1_ps(w[2])));
    s = _mm_add_ps(s, _mm_mul_ps(p3, _mm_set1_ps(w[3])));
    return s;
}

// One point: B, G, R in the low three bytes (X byte 0). `scaled`: the sums are multiplied
// by `factor` first.
template <bool scaled>
inline uint32_t Sample(const uint32_t* p, size_t stride, float tx, float ty, float factor = 1.0f) {
    float wx[4], wy[4];
    LagrangeWeightsOf(tx, wx);
    LagrangeWeightsOf(ty, wy);
    __m128 total = _mm_setzero_ps();
    for (int r = 0; r < 4; ++r) total = _mm_add_ps(total, _mm_mul_ps(RowSum(p + r * stride, wx), _mm_set1_ps(wy[r])));
    if constexpr (scaled) {
        total = _mm_mul_ps(total, _mm_set1_ps(factor));
        // Far beyond a byte the conversion would overflow: hold the sums where they clamp.
        total = _mm_min_ps(_mm_max_ps(total, _mm_set1_ps(-16.0f)), _mm_set1_ps(4096.0f));
    }
    // k = nint(total) (the default rounding mode rounds halves to even); the clamp of the
    // reference maps k <= 0 to 0, k >= 255 to 255 and any other k to the even one of k and
    // k + 1, which is k + (k & 1) saturated into a byte.
    __m128i k = _mm_cvtps_epi32(total);
    k = _mm_add_epi32(k, _mm_and_si128(k, _mm_set1_epi32(1)));
    const __m128i w16 = _mm_packs_epi32(k, k);
    const __m128i b8 = _mm_packus_epi16(w16, w16);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(b8)) & 0x00FFFFFFu;
}

uint8_t ChannelByte(float sum) {
    const float k = std::nearbyint(sum);
    if (!(k > 0.0f)) return 0;
    if (k >= 255.0f) return 255;
    const int32_t v = static_cast<int32_t>(k);
    return static_cast<uint8_t>(v + (v & 1) > 255 ? 255 : v + (v & 1));
}

}  // namespace

uint32_t SampleNeighbourhoodReference(const uint32_t* p, size_t stride, float tx, float ty) {
    float wx[4], wy[4];
    LagrangeWeightsOf(tx, wx);
    LagrangeWeightsOf(ty, wy);
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float total = 0.0f;
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int c = 0; c < 4; ++c) s += static_cast<float>((p[r * stride + c] >> shift) & 255u) * wx[c];
            total += s * wy[r];
        }
        result |= uint32_t(ChannelByte(total)) << shift;
    }
    return result;
}

void SampleRowNarrow(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow) {
    for (int32_t i = 0; i < n; ++i) {
        const SamplePoint& q = points[i];
        const uint32_t bgr = Sample<false>(src + q.first, stride, q.tx, q.ty);
        dstRow[q.x] = (dstRow[q.x] & 0xFF000000u) | bgr;
    }
}

void SampleRowScaled(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow) {
    for (int32_t i = 0; i < n; ++i) {
        const SamplePoint& q = points[i];
        const uint32_t bgr = Sample<true>(src + q.first, stride, q.tx, q.ty, q.factor);
        dstRow[q.x] = (dstRow[q.x] & 0xFF000000u) | bgr;
    }
}

void SampleRow(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow) {
    if (WideKernelsEnabled())
        SampleRowWide(src, stride, points, n, dstRow);
    else
        SampleRowNarrow(src, stride, points, n, dstRow);
}

}  // namespace rr
