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

/// floor(4096 n / d) of eight ratios with 0 <= n <= d < 2^24 (d = 0 counts as 1), with one
/// float division and one exact correction.
///
/// Why it is exact: n, d and 4096 n are integers below 2^36 with at most 24 significant
/// bits, so they are floats exactly, and the division returns q = t rounded to the nearest
/// float, t = 4096 n / d in 0..4096. With k = floor(t), both k and k + 1 are floats (below
/// 2^24) and k <= t < k + 1 (or t = k = 4096), so rounding, being monotonic, keeps q in
/// k..k + 1: truncated, q is k or k + 1, and k + 1 only when q is exactly k + 1. The
/// remainder r = 4096 n - q d then lies in -d..d - 1: negative exactly when q is one too
/// large. |r| < 2^24, so its 32-bit computation is exact although 4096 n and q d may not
/// fit 32 bits (the wrap-around cancels). Its sign bit is the correction.
RR_WIDE inline __m256i Ratio8(__m256i n, __m256i d) {
    d = _mm256_max_epi32(d, _mm256_set1_epi32(1));
    const __m256 t =
        _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(4096.0f)), _mm256_cvtepi32_ps(d));
    const __m256i q = _mm256_cvttps_epi32(t);
    const __m256i r = _mm256_sub_epi32(_mm256_slli_epi32(n, 12), _mm256_mullo_epi32(q, d));
    return _mm256_add_epi32(q, _mm256_srai_epi32(r, 31));
}

/// The longitude from table entry t of |x| / (|x| + |z|): z > 0: t, negated for x <= 0;
/// z = 0: Q, negated for x <= 0; z < 0: T - t, negated for x < 0.
RR_WIDE inline __m256i Longitude(__m256i t, __m256i x, __m256i z, __m256i Q, __m256i T) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i zNeg = _mm256_cmpgt_epi32(zero, z), zZero = _mm256_cmpeq_epi32(z, zero);
    __m256i base = _mm256_blendv_epi8(t, _mm256_sub_epi32(T, t), zNeg);
    base = _mm256_blendv_epi8(base, Q, zZero);
    const __m256i negate =
        _mm256_or_si256(_mm256_cmpgt_epi32(zero, x), _mm256_andnot_si256(zNeg, _mm256_cmpeq_epi32(x, zero)));
    return _mm256_sub_epi32(_mm256_xor_si256(base, negate), negate);
}

}  // namespace

RR_WIDE void ViewerRatioIndexWide(int32_t count, const int32_t* n, const int32_t* d, int32_t* q) {
    for (int32_t i = 0; i < count; i += 8) {
        alignas(32) int32_t nv[8] = {}, dv[8] = {}, qv[8];
        const int32_t m = std::min(8, count - i);
        std::copy(n + i, n + i + m, nv);
        std::copy(d + i, d + i + m, dv);
        _mm256_store_si256(reinterpret_cast<__m256i*>(qv),
                           Ratio8(_mm256_load_si256(reinterpret_cast<const __m256i*>(nv)),
                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(dv))));
        std::copy(qv, qv + m, q + i);
    }
}

RR_WIDE void ViewerRowAnglesWide(const ViewerRowRays& row, int32_t* L, int32_t* F) {
    const __m256i Q = _mm256_set1_epi32(row.Q), T = _mm256_set1_epi32(row.T);
    const __m256i zero = _mm256_setzero_si256();
    // The latitude's sign is the sign of Y, the same for the whole row; |Y| is shared.
    const __m256i sign = _mm256_set1_epi32(row.Y > 0 ? 1 : -1);
    const __m256i y = _mm256_set1_epi32(row.Y < 0 ? -row.Y : row.Y);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(row.X), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dX)));
    __m256i z = _mm256_add_epi32(_mm256_set1_epi32(row.Z), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dZ)));
    const __m256i stepX = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dX)));
    const __m256i stepZ = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dZ)));
    for (int32_t i = 0; i < row.n; i += 8) {
        const __m256i u = _mm256_abs_epi32(x), w = _mm256_abs_epi32(z);
        const __m256i larger = _mm256_max_epi32(u, w);
        const __m256i idxL = Ratio8(u, _mm256_add_epi32(u, w));
        const __m256i idxH = Ratio8(_mm256_min_epi32(u, w), larger);
        // Horizontal length: the larger of |X| and |Z| times the root entry over 4096.
        const __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(larger, _mm256_i32gather_epi32(row.root, idxH, 4)), 12);
        const __m256i idxF = Ratio8(y, _mm256_add_epi32(y, h));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i),
                            Longitude(_mm256_i32gather_epi32(row.angle, idxL, 4), x, z, Q, T));
        // Latitude: the table entry, Q where h = 0, with the sign of Y.
        const __m256i f =
            _mm256_blendv_epi8(_mm256_i32gather_epi32(row.angle, idxF, 4), Q, _mm256_cmpeq_epi32(h, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i), _mm256_sign_epi32(f, sign));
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
