// The 256-bit seam ramp. Per channel and pixel the plain Ramp computes, in double,
// x + k (y - x) with the integer difference y - x, rounds it to the nearest integer with
// halves to even (the conversion instruction) and saturates it into a byte; here four pixels
// of one channel share a vector and every step is the same operation.

#include "core/engine/seams_wide.h"

#include <immintrin.h>

namespace rr {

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
