// The 256-bit version of the forward kernel: the same operations as the 128-bit kernel in
// jpeg_forward.cpp, eight columns per vector. Float additions are exact IEEE single-precision
// operations in any width; the products with the DCT constants and the quantisation products
// are formed in double precision with the same checks, so the results are identical.

#include "core/formats/jpeg_forward_wide.h"

#include <immintrin.h>

#include "core/formats/jpeg_tables.h"

namespace rr::jpeg {

namespace {

// Compiles each marked function for AVX2 only, so the rest of the file needs no AVX2 build flag;
// running any of these functions on a processor without AVX2 faults, so callers must check support
// first.
#define RR_WIDE __attribute__((target("avx2")))

// AAN constants as double (the nearest doubles of the extended-precision values).
constexpr double kC4 = static_cast<double>(0.707106781186548L);
constexpr double kC6 = static_cast<double>(0.382683432365091L);
constexpr double kC2m = static_cast<double>(0.541196100146196L);
constexpr double kC2p = static_cast<double>(1.30656296487638L);

// Holds one mask that gathers rounding doubts across both 1-D passes of a block. Each constant
// product is formed on four doubles per half-vector and then rounded once to float.
struct WidePass {
    // A lane is set to all ones once any of its roundings was uncertain. Dct zeroes it before the
    // first Run, and the bits are only ever ORed in after that.
    __m256 ambiguous;

    // Widening float to double is exact, so Lo and Hi lose nothing before the double-precision
    // arithmetic.
    RR_WIDE static inline __m256d Lo(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
    RR_WIDE static inline __m256d Hi(__m256 v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
    RR_WIDE static inline __m256d Abs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    RR_WIDE static inline __m256 Pack(__m256d lo, __m256d hi) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
    }
    // The exact value lies within bound·2^-48 of p. When p−e and p+e round to the same float, any
    // value in that interval, including the extended-precision result, rounds to that float too.
    // If p sits close to a float rounding boundary, the ends land on neighbouring floats and the
    // lane is flagged. The unordered compare also flags NaN.
    RR_WIDE inline __m256 Round(__m256d p0, __m256d p1, __m256d bound0, __m256d bound1) {
        const __m256d scale = _mm256_set1_pd(0x1p-48);
        const __m256d e0 = _mm256_mul_pd(bound0, scale), e1 = _mm256_mul_pd(bound1, scale);
        const __m256 lo = Pack(_mm256_sub_pd(p0, e0), _mm256_sub_pd(p1, e1));
        const __m256 hi = Pack(_mm256_add_pd(p0, e0), _mm256_add_pd(p1, e1));
        ambiguous = _mm256_or_ps(ambiguous, _mm256_cmp_ps(lo, hi, _CMP_NEQ_UQ));
        return Pack(p0, p1);
    }
    // Forms (a+b)·c with the sum taken in double, and uses |product| as the error bound.
    RR_WIDE inline __m256 SumTimes(__m256 a, __m256 b, double c) {
        const __m256d k = _mm256_set1_pd(c);
        const __m256d p0 = _mm256_mul_pd(_mm256_add_pd(Lo(a), Lo(b)), k);
        const __m256d p1 = _mm256_mul_pd(_mm256_add_pd(Hi(a), Hi(b)), k);
        return Round(p0, p1, Abs(p0), Abs(p1));
    }
    RR_WIDE inline __m256 Times(__m256 a, double c) {
        const __m256d k = _mm256_set1_pd(c);
        const __m256d p0 = _mm256_mul_pd(Lo(a), k), p1 = _mm256_mul_pd(Hi(a), k);
        return Round(p0, p1, Abs(p0), Abs(p1));
    }
    // Computes c·a + b in double. The bound |c·a|+|b| is used because cancellation can make the
    // result much smaller than its terms while their rounding error stays.
    RR_WIDE inline __m256 TimesPlus(double c, __m256 a, __m256 b) {
        const __m256d k = _mm256_set1_pd(c);
        const __m256d m0 = _mm256_mul_pd(k, Lo(a)), m1 = _mm256_mul_pd(k, Hi(a));
        const __m256d b0 = Lo(b), b1 = Hi(b);
        return Round(_mm256_add_pd(m0, b0), _mm256_add_pd(m1, b1), _mm256_add_pd(Abs(m0), Abs(b0)),
                     _mm256_add_pd(Abs(m1), Abs(b1)));
    }

    // Runs one 1-D AAN pass, with lane i of d[j] being element j of line i. The even half fills
    // d[0], d[2], d[4] and d[6], the odd half the rest, in place.
    RR_WIDE inline void Run(__m256* d) {
        const __m256 t0 = _mm256_add_ps(d[0], d[7]), t7 = _mm256_sub_ps(d[0], d[7]);
        const __m256 t1 = _mm256_add_ps(d[1], d[6]), t6 = _mm256_sub_ps(d[1], d[6]);
        const __m256 t2 = _mm256_add_ps(d[2], d[5]), t5 = _mm256_sub_ps(d[2], d[5]);
        const __m256 t3 = _mm256_add_ps(d[3], d[4]), t4 = _mm256_sub_ps(d[3], d[4]);
        const __m256 e10 = _mm256_add_ps(t0, t3), e13 = _mm256_sub_ps(t0, t3);
        const __m256 e11 = _mm256_add_ps(t1, t2), e12 = _mm256_sub_ps(t1, t2);
        d[0] = _mm256_add_ps(e10, e11);
        d[4] = _mm256_sub_ps(e10, e11);
        const __m256 z1 = SumTimes(e12, e13, kC4);
        d[2] = _mm256_add_ps(e13, z1);
        d[6] = _mm256_sub_ps(e13, z1);
        const __m256 o10 = _mm256_add_ps(t4, t5), o11 = _mm256_add_ps(t5, t6), o12 = _mm256_add_ps(t6, t7);
        // XOR with −0.0 flips the sign bits, so this is (o10 − o12)·kC6 in a single checked
        // product.
        const __m256 z5 = SumTimes(o10, _mm256_xor_ps(o12, _mm256_set1_ps(-0.0f)), kC6);
        const __m256 z2 = TimesPlus(kC2m, o10, z5);
        const __m256 z4 = TimesPlus(kC2p, o12, z5);
        const __m256 z3 = Times(o11, kC4);
        const __m256 z11 = _mm256_add_ps(t7, z3), z13 = _mm256_sub_ps(t7, z3);
        d[5] = _mm256_add_ps(z13, z2);
        d[3] = _mm256_sub_ps(z13, z2);
        d[1] = _mm256_add_ps(z11, z4);
        d[7] = _mm256_sub_ps(z11, z4);
    }
};

// Transposes 8 × 8 floats, so that afterwards r[i] lane j holds what r[j] lane i held. The unpacks
// and the 0x44/0xEE shuffles transpose a 4 × 4 block within each 128-bit half. Then permute2f128
// joins the low halves (0x20) and the high halves (0x31).
RR_WIDE inline void Transpose(__m256* r) {
    const __m256 a0 = _mm256_unpacklo_ps(r[0], r[1]), a1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 a2 = _mm256_unpacklo_ps(r[2], r[3]), a3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 a4 = _mm256_unpacklo_ps(r[4], r[5]), a5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 a6 = _mm256_unpacklo_ps(r[6], r[7]), a7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xEE);
    const __m256 b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xEE);
    const __m256 b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xEE);
    const __m256 b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xEE);
    r[0] = _mm256_permute2f128_ps(b0, b4, 0x20);
    r[1] = _mm256_permute2f128_ps(b1, b5, 0x20);
    r[2] = _mm256_permute2f128_ps(b2, b6, 0x20);
    r[3] = _mm256_permute2f128_ps(b3, b7, 0x20);
    r[4] = _mm256_permute2f128_ps(b0, b4, 0x31);
    r[5] = _mm256_permute2f128_ps(b1, b5, 0x31);
    r[6] = _mm256_permute2f128_ps(b2, b6, 0x31);
    r[7] = _mm256_permute2f128_ps(b3, b7, 0x31);
}

// DCT of a block held as eight row vectors; false when a product was ambiguous.
RR_WIDE inline bool Dct(__m256* v) {
    // One WidePass serves both Runs, so a doubt in either pass rejects the whole block. The second
    // Transpose puts v back in row order, since QuantiseRows indexes divisors as row·8 + column.
    WidePass pass;
    pass.ambiguous = _mm256_setzero_ps();
    pass.Run(v);  // down the columns: lanes are columns
    Transpose(v);
    pass.Run(v);  // along the rows, after the transposition
    Transpose(v);
    // The movemask takes each lane's sign bit, and flagged lanes are all ones, so any doubt makes
    // the mask non-zero.
    return _mm256_movemask_ps(pass.ambiguous) == 0;
}

RR_WIDE inline void QuantiseRows(const __m256* v, const double* divisor, int16_t* out) {
    alignas(32) int32_t q[64];
    for (int r = 0; r < 8; ++r) {
        const __m256d lo =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v[r])), _mm256_loadu_pd(divisor + r * 8));
        const __m256d hi =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v[r], 1)), _mm256_loadu_pd(divisor + r * 8 + 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(q + r * 8), _mm256_cvtpd_epi32(lo));  // halves to even
        _mm_store_si128(reinterpret_cast<__m128i*>(q + r * 8 + 4), _mm256_cvtpd_epi32(hi));
    }
    // The natural-order index of zig-zag position k is kZigZag[k]. The narrowing to int16 relies
    // on the coefficient range stated for CoefficientPlanes.
    for (int k = 0; k < 64; ++k) out[k] = static_cast<int16_t>(q[kZigZag[k]]);
}

}  // namespace

// Reads eight 32-bit words from rows[r] + x0 for every r, so each row needs at least x0 + 8 words.
// All three transforms finish before any quantisation, so a false return leaves out untouched.
RR_WIDE bool ForwardBlockWide(const uint32_t* const rows[8], int32_t x0, const double* luma, const double* chroma,
                              int16_t* const out[3]) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    // These are float literals widened to double, so the products use the same single-precision
    // coefficients as ConvertPixel.
    const float k[3][3] = {{0.299f, 0.587f, 0.114f}, {-0.16874f, -0.33126f, 0.5f}, {0.5f, -0.41869f, -0.08131f}};
    __m256 y[8], cb[8], cr[8];
    for (int r = 0; r < 8; ++r) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + x0));
        // With bytes B, G, R, X in memory, a little-endian word has R in bits 16–23, G in bits
        // 8–15 and B in bits 0–7.
        const __m256i R = _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask);
        const __m256i G = _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask);
        const __m256i B = _mm256_and_si256(p, byteMask);
        const __m256d r0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(R)),
                      r1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(R, 1));
        const __m256d g0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(G)),
                      g1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(G, 1));
        const __m256d b0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(B)),
                      b1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(B, 1));
        // Exact sums of exact products (see the colour tables in jpeg_forward.cpp).
        auto sample = [&](int c, double shift) RR_WIDE {
            const __m256d kr = _mm256_set1_pd(k[c][0]), kg = _mm256_set1_pd(k[c][1]), kb = _mm256_set1_pd(k[c][2]);
            const __m256d s = _mm256_set1_pd(shift);
            const __m256d lo = _mm256_sub_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(kr, r0), _mm256_mul_pd(kg, g0)), _mm256_mul_pd(kb, b0)), s);
            const __m256d hi = _mm256_sub_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(kr, r1), _mm256_mul_pd(kg, g1)), _mm256_mul_pd(kb, b1)), s);
            // Only Pack rounds, once per sample. For example, a white pixel (255, 255, 255) gives
            // Y = 255·(0.299f + 0.587f + 0.114f) − 128, close to 127.
            return WidePass::Pack(lo, hi);
        };
        y[r] = sample(0, 128.0);
        cb[r] = sample(1, 0.0);
        cr[r] = sample(2, 0.0);
    }
    // The checks short-circuit, so a doubtful Y skips Cb and Cr. This costs nothing, because the
    // caller redoes all three components of the block anyway.
    if (!Dct(y) || !Dct(cb) || !Dct(cr)) return false;
    QuantiseRows(y, luma, out[0]);
    QuantiseRows(cb, chroma, out[1]);
    QuantiseRows(cr, chroma, out[2]);
    return true;
}

}  // namespace rr::jpeg
