// The previews' row kernels on 256-bit vectors.
//
// The projection preview: four pixels per vector, the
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

// The rotation preview: four pairs per vector, each step the plain kernel's double
// operation in the same order (no contraction); float(sum) by the conversion to float and
// back, sqrt and the division correctly rounded as in the plain kernel, floor by rounding
// towards minus infinity, nint by the conversion in the default rounding mode.
namespace {

// All ones where |v - floor(v) - 0.5| < 1e-6 (v within 1e-6 of a half).
__attribute__((target("avx2"))) inline __m256d NearHalf4(__m256d v) {
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m256d f = _mm256_sub_pd(_mm256_sub_pd(v, _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)),
                                    _mm256_set1_pd(0.5));
    return _mm256_cmp_pd(_mm256_and_pd(f, absMask), _mm256_set1_pd(1.0e-6), _CMP_LT_OQ);
}

}  // namespace

__attribute__((target("avx2"))) void RotationRunOffsetsWide(const RotationRun& run, int32_t* rx, int32_t* ry,
                                                            uint8_t* exact) {
    const __m256d phi = _mm256_set1_pd(double(run.phi));
    const __m256d cphi = _mm256_set1_pd(run.cosPhi), sphi = _mm256_set1_pd(run.sinPhi);
    const __m256d di = _mm256_set1_pd(double(run.i));
    const __m256d dii = _mm256_mul_pd(di, di);
    const __m256d one = _mm256_set1_pd(1.0), halfD = _mm256_set1_pd(0.5), tiny = _mm256_set1_pd(1.0e-6);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m256d icphi = _mm256_mul_pd(di, cphi), isphi = _mm256_mul_pd(di, sphi);
    int32_t k = 0;
    for (; k + 4 <= run.count; k += 4) {
        const int32_t j = run.j0 + k;
        const __m256d dj = _mm256_setr_pd(double(j), double(j + 1), double(j + 2), double(j + 3));
        const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(run.radius + k));
        const __m256d sum = _mm256_add_pd(_mm256_loadu_pd(run.angle + k), phi);
        const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(sum)), sum);
        const __m256d inv = _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_add_pd(dii, _mm256_mul_pd(dj, dj))));
        const __m256d cs = _mm256_mul_pd(_mm256_sub_pd(icphi, _mm256_mul_pd(dj, sphi)), inv);
        const __m256d sn = _mm256_mul_pd(_mm256_add_pd(isphi, _mm256_mul_pd(dj, cphi)), inv);
        const __m256d h = _mm256_mul_pd(_mm256_mul_pd(halfD, d), d);
        const __m256d x =
            _mm256_mul_pd(r, _mm256_sub_pd(_mm256_sub_pd(cs, _mm256_mul_pd(sn, d)), _mm256_mul_pd(cs, h)));
        const __m256d y =
            _mm256_mul_pd(r, _mm256_sub_pd(_mm256_add_pd(sn, _mm256_mul_pd(cs, d)), _mm256_mul_pd(sn, h)));
        // Not (|d| < 1e-6) holds for a d that is not a number too (unordered compare).
        const __m256d dLarge = _mm256_cmp_pd(_mm256_and_pd(d, absMask), tiny, _CMP_NLT_UQ);
        const int bits = _mm256_movemask_pd(_mm256_or_pd(_mm256_or_pd(NearHalf4(x), NearHalf4(y)), dLarge));
        const __m128i fast =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rx + k), _mm_and_si128(_mm256_cvtpd_epi32(x), fast));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ry + k), _mm_and_si128(_mm256_cvtpd_epi32(y), fast));
        for (int b = 0; b < 4; ++b) exact[k + b] = uint8_t((bits >> b) & 1);
    }
    RotationRunOffsets(run, rx, ry, exact, k);  // the last pairs
}

}  // namespace rr
