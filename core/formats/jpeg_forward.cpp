#include "core/formats/jpeg_forward.h"

#include <emmintrin.h>
#include <sys/mman.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/formats/jpeg_forward_wide.h"
#include "core/image/cpu_features.h"
#include "core/image/parallel.h"

namespace rr::jpeg {

namespace {

// Products of the single-precision conversion coefficients with every byte value, exact in
// double precision (24-bit coefficient times 8-bit value). A sum of three of them is exact
// too (all are multiples of 2^-27 below 2^9), so rounding that sum to single precision once
// gives the same value as accumulating in any wider precision.
struct ColourTables {
    double yr[256], yg[256], yb[256];
    double cbr[256], cbg[256], cbb[256];
    double crr[256], crg[256], crb[256];
    ColourTables() {
        const float kYr = 0.299f, kYg = 0.587f, kYb = 0.114f;
        const float kCbr = -0.16874f, kCbg = -0.33126f, kCbb = 0.5f;
        const float kCrr = 0.5f, kCrg = -0.41869f, kCrb = -0.08131f;
        for (int v = 0; v < 256; ++v) {
            yr[v] = double(kYr) * v, yg[v] = double(kYg) * v, yb[v] = double(kYb) * v;
            cbr[v] = double(kCbr) * v, cbg[v] = double(kCbg) * v, cbb[v] = double(kCbb) * v;
            crr[v] = double(kCrr) * v, crg[v] = double(kCrg) * v, crb[v] = double(kCrb) * v;
        }
    }
};

const ColourTables& Colour() {
    static const ColourTables tables;
    return tables;
}

// AAN constants, as extended-precision values.
constexpr long double kC4 = 0.707106781186548L;
constexpr long double kC6 = 0.382683432365091L;
constexpr long double kC2m = 0.541196100146196L;
constexpr long double kC2p = 1.30656296487638L;

// One 8-point pass over p[0], p[step], ..., p[7 step] (Arai, Agui and Nakajima; the flow graph
// of Pennebaker and Mitchell, figure 4-8).
inline void Pass(float* p, int step) {
    const float d0 = p[0], d1 = p[step], d2 = p[2 * step], d3 = p[3 * step];
    const float d4 = p[4 * step], d5 = p[5 * step], d6 = p[6 * step], d7 = p[7 * step];
    const float t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
    const float t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;
    // Even part.
    const float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    p[0] = e10 + e11;
    p[4 * step] = e10 - e11;
    const float z1 = static_cast<float>((static_cast<long double>(e12) + e13) * kC4);
    p[2 * step] = e13 + z1;
    p[6 * step] = e13 - z1;
    // Odd part.
    const float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const float z5 = static_cast<float>((static_cast<long double>(o10) - o12) * kC6);
    const float z2 = static_cast<float>(kC2m * o10 + z5);
    const float z4 = static_cast<float>(kC2p * o12 + z5);
    const float z3 = static_cast<float>(o11 * kC4);
    const float z11 = t7 + z3, z13 = t7 - z3;
    p[5 * step] = z13 + z2;
    p[3 * step] = z13 - z2;
    p[step] = z11 + z4;
    p[7 * step] = z11 - z4;
}

// The same pass on four columns at once (lane j = column j), with the constant products in
// double precision. Each product is rounded to single precision together with the ends of an
// interval bounding both its own error and the error of the extended-precision value; when
// the ends round differently in any lane, `ambiguous` is set and the caller falls back to the
// extended-precision pass for the block. Otherwise the result equals it exactly.
struct VerticalPass {
    __m128 ambiguous = _mm_setzero_ps();

    static inline __m128d Lo(__m128 v) { return _mm_cvtps_pd(v); }
    static inline __m128d Hi(__m128 v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
    static inline __m128d Abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
    static inline __m128 Pack(__m128d lo, __m128d hi) { return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)); }

    // Rounds p (two halves) to single precision; `bound` >= the magnitudes the error is
    // relative to.
    inline __m128 Round(__m128d p0, __m128d p1, __m128d bound0, __m128d bound1) {
        const __m128d scale = _mm_set1_pd(0x1p-48);
        const __m128d e0 = _mm_mul_pd(bound0, scale), e1 = _mm_mul_pd(bound1, scale);
        const __m128 lo = Pack(_mm_sub_pd(p0, e0), _mm_sub_pd(p1, e1));
        const __m128 hi = Pack(_mm_add_pd(p0, e0), _mm_add_pd(p1, e1));
        ambiguous = _mm_or_ps(ambiguous, _mm_cmpneq_ps(lo, hi));
        return Pack(p0, p1);
    }
    // float((a + b) x c) with the sum and product in the wider precision.
    inline __m128 SumTimes(__m128 a, __m128 b, double c) {
        const __m128d k = _mm_set1_pd(c);
        const __m128d p0 = _mm_mul_pd(_mm_add_pd(Lo(a), Lo(b)), k);
        const __m128d p1 = _mm_mul_pd(_mm_add_pd(Hi(a), Hi(b)), k);
        return Round(p0, p1, Abs(p0), Abs(p1));
    }
    // float(a x c) with the product in the wider precision.
    inline __m128 Times(__m128 a, double c) {
        const __m128d k = _mm_set1_pd(c);
        const __m128d p0 = _mm_mul_pd(Lo(a), k), p1 = _mm_mul_pd(Hi(a), k);
        return Round(p0, p1, Abs(p0), Abs(p1));
    }
    // float(c x a + b) with the product and sum in the wider precision.
    inline __m128 TimesPlus(double c, __m128 a, __m128 b) {
        const __m128d k = _mm_set1_pd(c);
        const __m128d m0 = _mm_mul_pd(k, Lo(a)), m1 = _mm_mul_pd(k, Hi(a));
        const __m128d b0 = Lo(b), b1 = Hi(b);
        return Round(_mm_add_pd(m0, b0), _mm_add_pd(m1, b1), _mm_add_pd(Abs(m0), Abs(b0)),
                     _mm_add_pd(Abs(m1), Abs(b1)));
    }

    inline void Run(__m128* d) {
        const __m128 t0 = _mm_add_ps(d[0], d[7]), t7 = _mm_sub_ps(d[0], d[7]);
        const __m128 t1 = _mm_add_ps(d[1], d[6]), t6 = _mm_sub_ps(d[1], d[6]);
        const __m128 t2 = _mm_add_ps(d[2], d[5]), t5 = _mm_sub_ps(d[2], d[5]);
        const __m128 t3 = _mm_add_ps(d[3], d[4]), t4 = _mm_sub_ps(d[3], d[4]);
        const __m128 e10 = _mm_add_ps(t0, t3), e13 = _mm_sub_ps(t0, t3);
        const __m128 e11 = _mm_add_ps(t1, t2), e12 = _mm_sub_ps(t1, t2);
        d[0] = _mm_add_ps(e10, e11);
        d[4] = _mm_sub_ps(e10, e11);
        const __m128 z1 = SumTimes(e12, e13, static_cast<double>(kC4));
        d[2] = _mm_add_ps(e13, z1);
        d[6] = _mm_sub_ps(e13, z1);
        const __m128 o10 = _mm_add_ps(t4, t5), o11 = _mm_add_ps(t5, t6), o12 = _mm_add_ps(t6, t7);
        const __m128 z5 = SumTimes(o10, _mm_xor_ps(o12, _mm_set1_ps(-0.0f)), static_cast<double>(kC6));
        const __m128 z2 = TimesPlus(static_cast<double>(kC2m), o10, z5);
        const __m128 z4 = TimesPlus(static_cast<double>(kC2p), o12, z5);
        const __m128 z3 = Times(o11, static_cast<double>(kC4));
        const __m128 z11 = _mm_add_ps(t7, z3), z13 = _mm_sub_ps(t7, z3);
        d[5] = _mm_add_ps(z13, z2);
        d[3] = _mm_sub_ps(z13, z2);
        d[1] = _mm_add_ps(z11, z4);
        d[7] = _mm_sub_ps(z11, z4);
    }
};

// Transposes the 8 x 8 block held as rows of two halves (h[r][0] columns 0..3, h[r][1] 4..7).
inline void Transpose(__m128 (&h)[8][2]) {
    for (int br = 0; br < 8; br += 4)
        for (int bc = 0; bc < 2; ++bc) _MM_TRANSPOSE4_PS(h[br][bc], h[br + 1][bc], h[br + 2][bc], h[br + 3][bc]);
    // Swap the off-diagonal 4 x 4 blocks.
    for (int r = 0; r < 4; ++r) std::swap(h[r][1], h[r + 4][0]);
}

// The AAN DCT of a block, four lanes at a time; false (block untouched) when a product could
// round differently from the extended-precision pass.
inline bool ForwardDctVector(float* block) {
    __m128 h[8][2];
    for (int r = 0; r < 8; ++r) h[r][0] = _mm_load_ps(block + r * 8), h[r][1] = _mm_load_ps(block + r * 8 + 4);
    VerticalPass pass;
    __m128 v[8];
    for (int half = 0; half < 2; ++half) {  // columns: lanes are columns, vectors rows
        for (int r = 0; r < 8; ++r) v[r] = h[r][half];
        pass.Run(v);
        for (int r = 0; r < 8; ++r) h[r][half] = v[r];
    }
    Transpose(h);
    for (int half = 0; half < 2; ++half) {  // rows, likewise after the transposition
        for (int r = 0; r < 8; ++r) v[r] = h[r][half];
        pass.Run(v);
        for (int r = 0; r < 8; ++r) h[r][half] = v[r];
    }
    if (_mm_movemask_ps(pass.ambiguous) != 0) return false;
    Transpose(h);
    for (int r = 0; r < 8; ++r) _mm_store_ps(block + r * 8, h[r][0]), _mm_store_ps(block + r * 8 + 4, h[r][1]);
    return true;
}

// Natural position of every zig-zag position's divisor, gathered once per table.
struct NaturalDivisors {
    alignas(16) double d[64];
};

NaturalDivisors ToNatural(const float divisor[64]) {
    NaturalDivisors n{};
    for (int k = 0; k < 64; ++k) n.d[kZigZag[k]] = static_cast<double>(divisor[k]);
    return n;
}

// Quantisation with the divisors in natural order: two lanes of double at a time;
// _mm_cvtpd_epi32 rounds with the current mode, nearest with halves to even.
inline void QuantiseNatural(const float block[64], const NaturalDivisors& d, int16_t out[64]) {
    alignas(16) int32_t q[64];
    for (int n = 0; n < 64; n += 2) {
        __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + n))));
        __m128i r = _mm_cvtpd_epi32(_mm_mul_pd(v, _mm_load_pd(d.d + n)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + n), r);
    }
    for (int k = 0; k < 64; ++k) out[k] = static_cast<int16_t>(q[kZigZag[k]]);
}

// Colour conversion of one block, four pixels at a time in two lanes of double: the products
// and sums are exact (see ColourTables), so rounding each sum to single precision once gives
// the same samples as the scalar tables. `rows[r]` is canvas row 8 by + r as B, G, R, X words.
inline void ConvertBlock(const uint32_t* const rows[8], int32_t x0, float* y, float* cb, float* cr) {
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128d kYr = _mm_set1_pd(double(0.299f)), kYg = _mm_set1_pd(double(0.587f)),
                  kYb = _mm_set1_pd(double(0.114f)), kShift = _mm_set1_pd(128.0);
    const __m128d kCbr = _mm_set1_pd(double(-0.16874f)), kCbg = _mm_set1_pd(double(-0.33126f)),
                  kCbb = _mm_set1_pd(double(0.5f));
    const __m128d kCrr = _mm_set1_pd(double(0.5f)), kCrg = _mm_set1_pd(double(-0.41869f)),
                  kCrb = _mm_set1_pd(double(-0.08131f));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; c += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x0 + c));
            const __m128i R = _mm_and_si128(_mm_srli_epi32(p, 16), byteMask);
            const __m128i G = _mm_and_si128(_mm_srli_epi32(p, 8), byteMask);
            const __m128i B = _mm_and_si128(p, byteMask);
            const __m128d r0 = _mm_cvtepi32_pd(R), r1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(R, 0xEE));
            const __m128d g0 = _mm_cvtepi32_pd(G), g1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(G, 0xEE));
            const __m128d b0 = _mm_cvtepi32_pd(B), b1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(B, 0xEE));
            auto sum = [&](__m128d kr, __m128d kg, __m128d kb, __m128d rr, __m128d gg, __m128d bb) {
                return _mm_add_pd(_mm_add_pd(_mm_mul_pd(kr, rr), _mm_mul_pd(kg, gg)), _mm_mul_pd(kb, bb));
            };
            auto store = [&](float* out, __m128d lo, __m128d hi) {
                _mm_storeu_ps(out + r * 8 + c, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
            };
            store(y, _mm_sub_pd(sum(kYr, kYg, kYb, r0, g0, b0), kShift),
                  _mm_sub_pd(sum(kYr, kYg, kYb, r1, g1, b1), kShift));
            store(cb, sum(kCbr, kCbg, kCbb, r0, g0, b0), sum(kCbr, kCbg, kCbb, r1, g1, b1));
            store(cr, sum(kCrr, kCrg, kCrb, r0, g0, b0), sum(kCrr, kCrg, kCrb, r1, g1, b1));
        }
}

// One block row: the eight canvas rows are gathered as B, G, R, X words with the black fill
// (32-bit picture rows lying wholly inside the picture are read in place).
// `by` counts the block rows of `src`; the block row's coefficients go to the planes' block row
// `planeBy` (the same, unless `src` is a band of a taller picture).
void ForwardBlockRow(const SourceRows& src, const NaturalDivisors& luma, const NaturalDivisors& chroma, int32_t by,
                     int32_t planeBy, CoefficientPlanes& planes, std::vector<uint32_t>& scratch) {
    const int32_t canvasWidth = planes.blocksWide * 8;
    scratch.resize(static_cast<size_t>(canvasWidth) * 8);
    const uint32_t* rows[8];
    for (int r = 0; r < 8; ++r) {
        const int32_t row = by * 8 + r;  // canvas row from the top
        uint32_t* own = scratch.data() + static_cast<size_t>(r) * canvasWidth;
        rows[r] = own;
        if (row >= src.height) {
            std::fill(own, own + canvasWidth, 0u);
            continue;
        }
        const uint8_t* in = src.bottomRow + (src.height - 1 - row) * src.stride;
        if (src.bytesPerPixel == 4 && src.width == canvasWidth) {
            rows[r] = reinterpret_cast<const uint32_t*>(in);
            continue;
        }
        int32_t x = 0;
        if (src.bytesPerPixel == 4) {
            std::memcpy(own, in, static_cast<size_t>(src.width) * 4);
            x = src.width;
        } else {
            for (; x < src.width; ++x, in += 3) own[x] = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        }
        std::fill(own + x, own + canvasWidth, 0u);
    }
    alignas(16) float y[64], cb[64], cr[64];
    const bool wide = WideKernelsEnabled();
    for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
        const size_t at = (static_cast<size_t>(planeBy) * planes.blocksWide + bx) * 64;
        int16_t* const out[3] = {planes.plane[0].get() + at, planes.plane[1].get() + at, planes.plane[2].get() + at};
        if (wide && ForwardBlockWide(rows, bx * 8, luma.d, chroma.d, out)) continue;
        ConvertBlock(rows, bx * 8, y, cb, cr);
        ForwardDctFast(y);
        QuantiseNatural(y, luma, planes.plane[0].get() + at);
        ForwardDctFast(cb);
        QuantiseNatural(cb, chroma, planes.plane[1].get() + at);
        ForwardDctFast(cr);
        QuantiseNatural(cr, chroma, planes.plane[2].get() + at);
    }
}

// A plane in 2 MiB-aligned memory offered to the kernel for huge pages: a big picture's planes
// then cost a few hundred page faults instead of tens of thousands.
int16_t* AllocatePlane(size_t count) {
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = (count * sizeof(int16_t) + kHuge - 1) / kHuge * kHuge;
    void* p = std::aligned_alloc(kHuge, bytes == 0 ? kHuge : bytes);
    if (p != nullptr && bytes >= kHuge) ::madvise(p, bytes, MADV_HUGEPAGE);
    return static_cast<int16_t*>(p);
}

}  // namespace

void CoefficientPlanes::Release::operator()(int16_t* p) const { std::free(p); }

void ConvertPixel(uint8_t r, uint8_t g, uint8_t b, float& y, float& cb, float& cr) {
    const ColourTables& t = Colour();
    y = static_cast<float>(t.yr[r] + t.yg[g] + t.yb[b] - 128.0);
    cb = static_cast<float>(t.cbr[r] + t.cbg[g] + t.cbb[b]);
    cr = static_cast<float>(t.crr[r] + t.crg[g] + t.crb[b]);
}

void ForwardDct(float block[64]) {
    for (int c = 0; c < 8; ++c) Pass(block + c, 8);
    for (int r = 0; r < 8; ++r) Pass(block + r * 8, 1);
}

void ForwardDctFast(float block[64]) {
    if (!ForwardDctVector(block)) ForwardDct(block);
}

void Quantise(const float block[64], const float divisor[64], int16_t out[64]) {
    QuantiseNatural(block, ToNatural(divisor), out);
}

bool AllocatePlanes(int32_t width, int32_t height, CoefficientPlanes& planes) {
    planes.blocksWide = (width + 7) / 8;
    planes.blocksHigh = (height + 7) / 8;
    const size_t count = static_cast<size_t>(planes.blocksWide) * planes.blocksHigh * 64;
    for (auto& p : planes.plane) {
        p.reset(AllocatePlane(count));  // every block is written by the forward pass
        if (!p) {
            for (auto& q : planes.plane) q.reset();
            return false;
        }
    }
    return true;
}

void ForwardBand(const SourceRows& band, int32_t firstBlockRow, const QuantTables& tables, CoefficientPlanes& planes) {
    const NaturalDivisors luma = ToNatural(tables.divisor[0]);
    const NaturalDivisors chroma = ToNatural(tables.divisor[1]);
    const int32_t blockRows = std::min((band.height + 7) / 8, planes.blocksHigh - firstBlockRow);
    ForEachRowBlock(
        0, blockRows,
        [&](int32_t y0, int32_t y1) {
            std::vector<uint32_t> scratch;
            for (int32_t by = y0; by < y1; ++by)
                ForwardBlockRow(band, luma, chroma, by, firstBlockRow + by, planes, scratch);
        },
        1);  // a band of a few block rows still runs on every thread
}

bool ForwardPass(const SourceRows& source, const QuantTables& tables, CoefficientPlanes& planes) {
    if (!AllocatePlanes(source.width, source.height, planes)) return false;
    ForwardBand(source, 0, tables, planes);
    return true;
}

}  // namespace rr::jpeg
