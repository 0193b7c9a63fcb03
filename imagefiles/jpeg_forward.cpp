#include "imagefiles/jpeg_forward.h"

#include <emmintrin.h>

#include <new>

#include "engine/parallel.h"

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

void ForwardBlockRow(const SourceRows& src, const NaturalDivisors& luma, const NaturalDivisors& chroma,
                     int32_t by, CoefficientPlanes& planes) {
    const ColourTables& t = Colour();
    alignas(16) float y[64], cb[64], cr[64];
    for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
        for (int r = 0; r < 8; ++r) {
            const int32_t row = by * 8 + r;  // canvas row from the top
            const int32_t x0 = bx * 8;
            const uint8_t* in = row < src.height ? src.bottomRow + (src.height - 1 - row) * src.stride +
                                                       static_cast<ptrdiff_t>(x0) * src.bytesPerPixel
                                                 : nullptr;
            for (int c = 0; c < 8; ++c) {
                uint8_t R = 0, G = 0, B = 0;  // black fill outside the picture
                if (in != nullptr && x0 + c < src.width) {
                    const uint8_t* px = in + c * src.bytesPerPixel;
                    B = px[0], G = px[1], R = px[2];
                }
                const int n = r * 8 + c;
                y[n] = static_cast<float>(t.yr[R] + t.yg[G] + t.yb[B] - 128.0);
                cb[n] = static_cast<float>(t.cbr[R] + t.cbg[G] + t.cbb[B]);
                cr[n] = static_cast<float>(t.crr[R] + t.crg[G] + t.crb[B]);
            }
        }
        const size_t at = (static_cast<size_t>(by) * planes.blocksWide + bx) * 64;
        ForwardDct(y);
        QuantiseNatural(y, luma, planes.plane[0].data() + at);
        ForwardDct(cb);
        QuantiseNatural(cb, chroma, planes.plane[1].data() + at);
        ForwardDct(cr);
        QuantiseNatural(cr, chroma, planes.plane[2].data() + at);
    }
}

}  // namespace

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

void Quantise(const float block[64], const float divisor[64], int16_t out[64]) {
    QuantiseNatural(block, ToNatural(divisor), out);
}

bool ForwardPass(const SourceRows& source, const QuantTables& tables, CoefficientPlanes& planes) {
    planes.blocksWide = (source.width + 7) / 8;
    planes.blocksHigh = (source.height + 7) / 8;
    const size_t count = static_cast<size_t>(planes.blocksWide) * planes.blocksHigh * 64;
    try {
        for (auto& p : planes.plane) p.assign(count, 0);
    } catch (const std::bad_alloc&) {
        for (auto& p : planes.plane) std::vector<int16_t>().swap(p);
        return false;
    }
    const NaturalDivisors luma = ToNatural(tables.divisor[0]);
    const NaturalDivisors chroma = ToNatural(tables.divisor[1]);
    ForEachRowBlock(
        0, planes.blocksHigh,
        [&](int32_t y0, int32_t y1) {
            for (int32_t by = y0; by < y1; ++by) ForwardBlockRow(source, luma, chroma, by, planes);
        },
        4);
    return true;
}

}  // namespace rr::jpeg
