// The 256-bit seam ramp. Per channel and pixel the plain Ramp computes, in double,
// x + k (y - x) with the integer difference y - x, rounds it to the nearest integer with
// halves to even (the conversion instruction) and saturates it into a byte; here four pixels
// of one channel share a vector and every step is the same operation.

#include "core/engine/seams_wide.h"

#include <immintrin.h>

namespace rr {

namespace {

#define RR_WIDE __attribute__((target("avx2")))

// nint(v) saturated into a byte, four lanes.
RR_WIDE inline __m128i NintToByte(__m256d v) {
    return _mm_min_epi32(_mm_max_epi32(_mm256_cvtpd_epi32(v), _mm_setzero_si128()), _mm_set1_epi32(255));
}

// The ramp of four pixels: per channel nint(x + k (y - x)), X byte of A.
RR_WIDE inline __m128i Ramp4(__m128i A, __m128i B, __m256d kd) {
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    __m128i R = _mm_and_si128(A, _mm_set1_epi32(int(0xFF000000u)));
    for (int sh = 0; sh < 24; sh += 8) {
        const __m128i xv = _mm_and_si128(_mm_srli_epi32(A, sh), byteMask);
        const __m128i yv = _mm_and_si128(_mm_srli_epi32(B, sh), byteMask);
        const __m256d sum =
            _mm256_add_pd(_mm256_cvtepi32_pd(xv), _mm256_mul_pd(kd, _mm256_cvtepi32_pd(_mm_sub_epi32(yv, xv))));
        R = _mm_or_si128(R, _mm_slli_epi32(NintToByte(sum), sh));
    }
    return R;
}

// Four pixels with the colour offsets (two pixels' offsets side by side in lanes2).
RR_WIDE inline __m128i AddOffsets4(__m128i R, __m128i lanes2) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(R, zero), lanes2);
    const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(R, zero), lanes2);
    return _mm_packus_epi16(lo, hi);
}

}  // namespace

RR_WIDE int32_t ImposeRunWide(const uint32_t* a, const uint32_t* b, const float* k, const float* t,
                              const uint32_t* mask, SeamSource source, uint32_t kindA, uint32_t kindB, __m128i lanes,
                              int32_t n, uint32_t* out) {
    const __m128i byteMask = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
    const __m128i xMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i lanes2 = _mm_unpacklo_epi64(lanes, lanes);
    const __m128i kA = _mm_set1_epi32(int(kindA)), kB = _mm_set1_epi32(int(kindB));
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        __m128i R = source == SeamSource::kA ? A : B;
        if (source == SeamSource::kRamp) R = Ramp4(A, B, _mm256_cvtps_pd(_mm_loadu_ps(k + j)));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + j));
        const __m128i strength = _mm_and_si128(w, _mm_set1_epi32(0xFFFF));
        const __m128i kind = _mm_srli_epi32(w, 16);
        const __m128i standard = _mm_cmpeq_epi32(kind, zero);
        const __m128i low = _mm_castps_si128(_mm_cmple_ps(_mm_loadu_ps(t + j), _mm_set1_ps(0.5f)));
        const __m128i toA = _mm_or_si128(_mm_and_si128(standard, low), _mm_cmpeq_epi32(kind, kA));
        const __m128i toB = _mm_or_si128(_mm_andnot_si128(low, standard), _mm_cmpeq_epi32(kind, kB));
        const __m128i acts = _mm_andnot_si128(_mm_cmpeq_epi32(strength, zero), _mm_or_si128(toA, toB));
        if (_mm_movemask_epi8(acts) != 0) {
            const __m128i T = _mm_blendv_epi8(B, A, toA);
            const __m128 af = _mm_mul_ps(_mm_cvtepi32_ps(strength), _mm_set1_ps(0.003921568f));
            const __m128 bf = _mm_sub_ps(_mm_set1_ps(1.0f), af);
            const __m256d ad = _mm256_cvtps_pd(af), bd = _mm256_cvtps_pd(bf);
            __m128i imposed = _mm_and_si128(R, xMask);
            for (int sh = 0; sh < 24; sh += 8) {
                const __m256d rv = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(R, sh), byteMask));
                const __m256d tv = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(T, sh), byteMask));
                const __m256d sum = _mm256_add_pd(_mm256_mul_pd(bd, rv), _mm256_mul_pd(ad, tv));
                imposed = _mm_or_si128(imposed, _mm_slli_epi32(NintToByte(sum), sh));
            }
            R = _mm_blendv_epi8(R, imposed, acts);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), AddOffsets4(R, lanes2));
    }
    return j;
}

__attribute__((target("avx2"))) int32_t RampRunWide(const uint32_t* a, const uint32_t* b, const float* k, __m128i lanes,
                                                    int32_t n, uint32_t* out) {
    const __m128i byteMask = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
    const __m128i xMask = _mm_set1_epi32(int(0xFF000000u));
    // The offsets of two pixels side by side (the low half of `lanes` is one pixel).
    const __m128i lanes2 = _mm_unpacklo_epi64(lanes, lanes);
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        const __m256d kd = _mm256_cvtps_pd(_mm_loadu_ps(k + j));
        __m128i R = _mm_and_si128(A, xMask);
        for (int sh = 0; sh < 24; sh += 8) {
            const __m128i xv = _mm_and_si128(_mm_srli_epi32(A, sh), byteMask);
            const __m128i yv = _mm_and_si128(_mm_srli_epi32(B, sh), byteMask);
            const __m256d sum =
                _mm256_add_pd(_mm256_cvtepi32_pd(xv), _mm256_mul_pd(kd, _mm256_cvtepi32_pd(_mm_sub_epi32(yv, xv))));
            const __m128i n = _mm_min_epi32(_mm_max_epi32(_mm256_cvtpd_epi32(sum), zero), top);
            R = _mm_or_si128(R, _mm_slli_epi32(n, sh));
        }
        const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(R, zero), lanes2);
        const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(R, zero), lanes2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(lo, hi));
    }
    return j;
}

}  // namespace rr
