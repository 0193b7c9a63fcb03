// The projection preview's row kernel on 256-bit vectors: four pixels per vector, the
// products in double lanes rounded to float32 and back exactly where the plain kernel rounds,
// nint by the same conversion (halves to even), the clamps as min and max. A u or v that is
// not a number gives column or row 0 in both: the plain clamp keeps it and its nint + half is
// negative; max keeps the lower bound, whose nint + half is negative too.

#include <immintrin.h>

#include "core/engine/preview_rows.h"

namespace rr {

__attribute__((target("avx2"))) void ProjectionRowIndicesWide(const ProjectionRow& row, uint32_t* out) {
    const int32_t N = row.N;
    const __m256d sinB = _mm256_set1_pd(row.sinB), hls = _mm256_set1_pd(row.hls);
    const __m256d fyVls = _mm256_mul_pd(_mm256_set1_pd(double(row.fy)), _mm256_set1_pd(row.vls));
    const __m256d lo = _mm256_set1_pd(-1.0e9), hi = _mm256_set1_pd(1.0e9);
    const __m128i half = _mm_set1_epi32(row.half), zero = _mm_setzero_si128(), last = _mm_set1_epi32(N - 1);
    const __m128i n = _mm_set1_epi32(N);
    int32_t x = 0;
    for (; x + 4 <= N; x += 4) {
        const __m256d fx = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(row.sinA + x), sinB)));
        const __m256d q = _mm256_cvtps_pd(_mm_loadu_ps(row.q + x));
        const __m256d u = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_mul_pd(fx, hls), q)));
        const __m256d v = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(fyVls, q)));
        const __m256d su = _mm256_min_pd(_mm256_max_pd(u, lo), hi);
        const __m256d sv = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
        const __m128i sc = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(_mm256_cvtpd_epi32(su), half), zero), last);
        const __m128i sr = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(_mm256_cvtpd_epi32(sv), half), zero), last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi32(_mm_mullo_epi32(sr, n), sc));
    }
    ProjectionRowIndices(row, out, x);  // the last columns
}

}  // namespace rr
