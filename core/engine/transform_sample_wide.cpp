// The 256-bit version of the transform's sampler: the 128-bit kernel's float operations on
// two points at once, one point per 128-bit half. The weights come from the same formula on
// a vector holding each point's fraction four times, the sums run from 0 in the same order,
// and the rounding to bytes is the same conversion and packing, so the bytes are identical.

#include "core/engine/transform_sample_wide.h"

#include <immintrin.h>

namespace rr {

namespace {

#define RR_WIDE __attribute__((target("avx2")))

// The four weight vectors for the fractions t (each half: one point's fraction four times).
RR_WIDE inline void Weights2(__m256 t, __m256 w[4]) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 a = _mm256_set1_ps(kLagrangeA), b = _mm256_set1_ps(kLagrangeB), c = _mm256_set1_ps(kLagrangeC);
    w[3] = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(t, t), one), t), a);
    w[2] = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, t), t), c), one), t);
    w[1] = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(c, t), one), t), c), t),
                         one);
    const __m256 minusA = _mm256_set1_ps(-kLagrangeA);
    w[0] = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(minusA, t), c), t), b), t);
}

// Sum over the four pixels of one neighbourhood row of each point, each channel in its lane.
RR_WIDE inline __m256 RowSum2(const uint32_t* pa, const uint32_t* pb, const __m256 w[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i px =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)), 1);
    const __m256i lo = _mm256_unpacklo_epi8(px, zero);
    const __m256i hi = _mm256_unpackhi_epi8(px, zero);
    const __m256 p0 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(lo, zero));
    const __m256 p1 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(lo, zero));
    const __m256 p2 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(hi, zero));
    const __m256 p3 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(hi, zero));
    __m256 s = _mm256_setzero_ps();
    s = _mm256_add_ps(s, _mm256_mul_ps(p0, w[0]));
    s = _mm256_add_ps(s, _mm256_mul_ps(p1, w[1]));
    s = _mm256_add_ps(s, _mm256_mul_ps(p2, w[2]));
    s = _mm256_add_ps(s, _mm256_mul_ps(p3, w[3]));
    return s;
}

RR_WIDE inline __m256 Pair(float a, float b) { return _mm256_setr_ps(a, a, a, a, b, b, b, b); }

}  // namespace

RR_WIDE void SampleRowWide(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow) {
    int32_t i = 0;
    for (; i + 1 < n; i += 2) {
        const SamplePoint& qa = points[i];
        const SamplePoint& qb = points[i + 1];
        __m256 wx[4], wy[4];
        Weights2(Pair(qa.tx, qb.tx), wx);
        Weights2(Pair(qa.ty, qb.ty), wy);
        const uint32_t* pa = src + qa.first;
        const uint32_t* pb = src + qb.first;
        __m256 total = _mm256_setzero_ps();
        for (int r = 0; r < 4; ++r)
            total = _mm256_add_ps(total, _mm256_mul_ps(RowSum2(pa + r * stride, pb + r * stride, wx), wy[r]));
        __m256i k = _mm256_cvtps_epi32(total);
        k = _mm256_add_epi32(k, _mm256_and_si256(k, _mm256_set1_epi32(1)));
        const __m256i w16 = _mm256_packs_epi32(k, k);
        const __m256i b8 = _mm256_packus_epi16(w16, w16);
        const uint32_t a = static_cast<uint32_t>(_mm256_cvtsi256_si32(b8)) & 0x00FFFFFFu;
        const uint32_t b = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(b8, 1))) & 0x00FFFFFFu;
        dstRow[qa.x] = (dstRow[qa.x] & 0xFF000000u) | a;
        dstRow[qb.x] = (dstRow[qb.x] & 0xFF000000u) | b;
    }
    if (i < n) SampleRowNarrow(src, stride, points + i, n - i, dstRow);
}

}  // namespace rr
