// Eight face pixels per vector: the neighbours' offsets from the rows and columns, the four
// neighbours by gathers, then per channel the pair of a row's neighbours in the two 16-bit
// halves of each 32-bit lane, blended by a multiply-add with the pair of weights, halved, the
// two rows paired and blended the same way, rounded: BlendBilinear's steps, lane by lane.

#include "core/publish/face_sampler_wide.h"

#include <immintrin.h>

#include "core/publish/face_sampler.h"

namespace rr {

namespace {

#define RR_WIDE __attribute__((target("avx2")))

// The channel at `count` bits of eight pixels, in the low byte of each lane.
RR_WIDE inline __m256i Channel(__m256i p, __m128i count) {
    return _mm256_and_si256(_mm256_srl_epi32(p, count), _mm256_set1_epi32(255));
}

// One channel (at `shift`) of eight blends.
RR_WIDE inline __m256i BlendChannel(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i pairX, __m256i pairY,
                                    int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i upper = _mm256_or_si256(Channel(p00, count), _mm256_slli_epi32(Channel(p10, count), 16));
    const __m256i lower = _mm256_or_si256(Channel(p01, count), _mm256_slli_epi32(Channel(p11, count), 16));
    const __m256i top = _mm256_srli_epi32(_mm256_madd_epi16(upper, pairX), 1);
    const __m256i bottom = _mm256_srli_epi32(_mm256_madd_epi16(lower, pairX), 1);
    const __m256i rows = _mm256_or_si256(top, _mm256_slli_epi32(bottom, 16));
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rows, pairY), _mm256_set1_epi32(16384));
    return _mm256_sll_epi32(_mm256_srli_epi32(sum, 15), count);
}

}  // namespace

RR_WIDE void SampleRowWide(const uint32_t* pano, int32_t W, int32_t H, int32_t n, const int32_t* c0, const int32_t* r0,
                           const int32_t* r1, const int32_t* wx, const int32_t* wy, uint32_t* out) {
    const __m256i width = _mm256_set1_epi32(W), lastRow = _mm256_set1_epi32(H - 1);
    const __m256i full = _mm256_set1_epi32(256);
    const int* base = reinterpret_cast<const int*>(pano);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c0 + i));
        __m256i right = _mm256_add_epi32(left, _mm256_set1_epi32(1));
        right = _mm256_andnot_si256(_mm256_cmpeq_epi32(right, width), right);  // after the last column, column 0
        // Rows are stored bottom-up.
        const __m256i upper = _mm256_mullo_epi32(
            _mm256_sub_epi32(lastRow, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + i))), width);
        const __m256i lower = _mm256_mullo_epi32(
            _mm256_sub_epi32(lastRow, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + i))), width);
        const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, left), 4);
        const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, right), 4);
        const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, left), 4);
        const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, right), 4);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wy + i));
        const __m256i pairX = _mm256_or_si256(_mm256_sub_epi32(full, x), _mm256_slli_epi32(x, 16));
        const __m256i pairY = _mm256_or_si256(_mm256_sub_epi32(full, y), _mm256_slli_epi32(y, 16));
        const __m256i result = _mm256_or_si256(_mm256_or_si256(BlendChannel(p00, p10, p01, p11, pairX, pairY, 0),
                                                               BlendChannel(p00, p10, p01, p11, pairX, pairY, 8)),
                                               BlendChannel(p00, p10, p01, p11, pairX, pairY, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    for (; i < n; ++i) {
        const uint32_t* upper = pano + static_cast<size_t>(H - 1 - r0[i]) * static_cast<size_t>(W);
        const uint32_t* lower = pano + static_cast<size_t>(H - 1 - r1[i]) * static_cast<size_t>(W);
        const int32_t c1 = c0[i] + 1 < W ? c0[i] + 1 : 0;
        out[i] = BlendBilinear(upper[c0[i]], upper[c1], lower[c0[i]], lower[c1], static_cast<uint32_t>(wx[i]),
                               static_cast<uint32_t>(wy[i]));
    }
}

}  // namespace rr
