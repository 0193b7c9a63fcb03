// The 256-bit version of the viewer's angle pass: eight rays per vector. The ratios are the
// same double divisions truncated to integers as in the plain pass, the table reads become
// gathers and the sign cases become blends, so the results are identical.

#include "core/viewer/viewer_render_wide.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace rr {

namespace {

#define RR_WIDE __attribute__((target("avx2")))

/// floor(n * 4096 / d) of four ratios with 0 <= n <= d (d = 0 counts as 1).
RR_WIDE inline __m128i Ratio4(__m256d n, __m256d d) {
    const __m256d positive = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_GT_OQ);
    d = _mm256_blendv_pd(_mm256_set1_pd(1.0), d, positive);
    return _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_mul_pd(n, _mm256_set1_pd(4096.0)), d));
}

RR_WIDE inline __m256i Join(__m128i lo, __m128i hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

/// |v| of eight int32 as two halves of four doubles.
RR_WIDE inline void AbsDouble(__m256i v, __m256d& lo, __m256d& hi) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    lo = _mm256_andnot_pd(sign, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)));
    hi = _mm256_andnot_pd(sign, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)));
}

/// The signed angle from table entry t of |a| / (|a| + |b|): b > 0: t or -t by the sign of
/// a; b = 0: Q or -Q; b < 0: t - T for negative a, T - t otherwise.
RR_WIDE inline __m256i SignedAngle(__m256i t, __m256i a, __m256i b, __m256i Q, __m256i T) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i aPos = _mm256_cmpgt_epi32(a, zero), aNeg = _mm256_cmpgt_epi32(zero, a);
    const __m256i bPos = _mm256_cmpgt_epi32(b, zero), bZero = _mm256_cmpeq_epi32(b, zero);
    const __m256i whenPos = _mm256_blendv_epi8(_mm256_sub_epi32(zero, t), t, aPos);
    const __m256i whenNeg = _mm256_blendv_epi8(_mm256_sub_epi32(T, t), _mm256_sub_epi32(t, T), aNeg);
    const __m256i whenZero = _mm256_blendv_epi8(_mm256_sub_epi32(zero, Q), Q, aPos);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(whenNeg, whenPos, bPos), whenZero, bZero);
}

}  // namespace

RR_WIDE void ViewerRowAnglesWide(const ViewerRowRays& row, int32_t* L, int32_t* F) {
    const __m256i Q = _mm256_set1_epi32(row.Q), T = _mm256_set1_epi32(row.T);
    const __m256i Y = _mm256_set1_epi32(row.Y);
    const __m256d y = _mm256_set1_pd(row.Y < 0 ? -static_cast<double>(row.Y) : static_cast<double>(row.Y));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(row.X), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dX)));
    __m256i z = _mm256_add_epi32(_mm256_set1_epi32(row.Z), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dZ)));
    const __m256i stepX = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dX)));
    const __m256i stepZ = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dZ)));
    for (int32_t i = 0; i < row.n; i += 8) {
        __m256d u0, u1, w0, w1;
        AbsDouble(x, u0, u1);
        AbsDouble(z, w0, w1);
        const __m256i idxL = Join(Ratio4(u0, _mm256_add_pd(u0, w0)), Ratio4(u1, _mm256_add_pd(u1, w1)));
        const __m256i idxH = Join(Ratio4(_mm256_min_pd(u0, w0), _mm256_max_pd(u0, w0)),
                                  Ratio4(_mm256_min_pd(u1, w1), _mm256_max_pd(u1, w1)));
        // Horizontal length: the larger of |X| and |Z| times the root entry over 4096, in
        // unsigned 32-bit arithmetic.
        const __m256i larger = _mm256_max_epu32(_mm256_abs_epi32(x), _mm256_abs_epi32(z));
        const __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(larger, _mm256_i32gather_epi32(row.root, idxH, 4)), 12);
        const __m256d h0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(h));
        const __m256d h1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(h, 1));
        const __m256i idxF = Join(Ratio4(y, _mm256_add_pd(y, h0)), Ratio4(y, _mm256_add_pd(y, h1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i),
                            SignedAngle(_mm256_i32gather_epi32(row.angle, idxL, 4), x, z, Q, T));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i),
                            SignedAngle(_mm256_i32gather_epi32(row.angle, idxF, 4), Y, h, Q, T));
        x = _mm256_add_epi32(x, stepX);
        z = _mm256_add_epi32(z, stepZ);
    }
}

RR_WIDE void ViewerSampleRowWide(const uint32_t* pano, int32_t W, int32_t H, int32_t n, const int32_t* L,
                                 const int32_t* F, uint32_t* out) {
    const __m256i vW = _mm256_set1_epi32(W), vH = _mm256_set1_epi32(H);
    const __m256i halfW = _mm256_set1_epi32(W / 2), halfH = _mm256_set1_epi32(H / 2);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i zero = _mm256_setzero_si256(), minusOne = _mm256_set1_epi32(-1), one = _mm256_set1_epi32(1);
    const __m256i byte = _mm256_set1_epi32(0xFF), high = _mm256_set1_epi32(0x00FF0000);
    const int32_t halfWs = W / 2, halfHs = H / 2;
    for (int32_t i = 0; i < n; i += 8) {
        // The reads of the rays four vectors on, well before they are needed.
        for (int32_t k = i + 32; k < std::min(i + 40, n); ++k) {
            const int32_t pc = (L[k] >> 8) + halfWs, pr = (F[k] >> 8) + halfHs;
            if (pc >= 0 && pr >= 0 && pc < W && pr + 1 < H) {
                __builtin_prefetch(pano + static_cast<size_t>(pr) * W + pc);
                __builtin_prefetch(pano + static_cast<size_t>(pr + 1) * W + pc);
            }
        }
        const __m256i Lv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + i));
        const __m256i Fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i));
        const __m256i c = _mm256_add_epi32(_mm256_srai_epi32(Lv, 8), halfW);
        const __m256i r = _mm256_add_epi32(_mm256_srai_epi32(Fv, 8), halfH);
        __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(c, minusOne));
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(r, minusOne));
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(vW, c));
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(vH, r));
        if (_mm256_testz_si256(valid, valid)) continue;
        // Offsets of the four neighbours; lanes outside the panorama read pixel 0.
        __m256i c1 = _mm256_add_epi32(c, one);
        c1 = _mm256_and_si256(c1, _mm256_cmpgt_epi32(vW, c1));
        const __m256i r0 = _mm256_mullo_epi32(r, vW);
        const __m256i r1 = _mm256_add_epi32(r0, _mm256_and_si256(vW, _mm256_cmpgt_epi32(vH, _mm256_add_epi32(r, one))));
        const int* base = reinterpret_cast<const int*>(pano);
        const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_and_si256(valid, _mm256_add_epi32(r0, c)), 4);
        const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_and_si256(valid, _mm256_add_epi32(r0, c1)), 4);
        const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_and_si256(valid, _mm256_add_epi32(r1, c)), 4);
        const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_and_si256(valid, _mm256_add_epi32(r1, c1)), 4);
        // Weights as 16-bit pairs: (255 - fx, fx) across, ((255 - fy) 16, fy 16) down.
        const __m256i fx = _mm256_and_si256(Lv, byte), fy = _mm256_and_si256(Fv, byte);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(byte, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(byte, fy), 4), _mm256_slli_epi32(fy, 20));
        __m256i result = zero;
        for (int shift = 0; shift <= 16; shift += 8) {
            const __m128i s = _mm_cvtsi32_si128(shift), t = _mm_cvtsi32_si128(16 - shift);
            // (left, right) channel pairs of the upper and lower rows of the square
            const __m256i top = _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi32(p00, s), byte),
                                                _mm256_and_si256(_mm256_sll_epi32(p10, t), high));
            const __m256i bottom = _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi32(p01, s), byte),
                                                   _mm256_and_si256(_mm256_sll_epi32(p11, t), high));
            const __m256i i0 = _mm256_srli_epi32(_mm256_madd_epi16(top, wx), 4);
            const __m256i i1 = _mm256_srli_epi32(_mm256_madd_epi16(bottom, wx), 4);
            const __m256i value =
                _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(i0, _mm256_slli_epi32(i1, 16)), wy), 16);
            result = _mm256_or_si256(result, _mm256_sll_epi32(value, s));
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), valid, result);
    }
}

}  // namespace rr
