// The 256-bit versions of the viewer's angle and sampling passes: eight rays per vector. The
// table indices come from float divisions corrected to the exact integer quotients, the table
// entries and pixel pairs from single loads, the sign cases become blends and the bilinear
// steps 16-bit multiply-adds, so the results are those of the plain passes. Each pass runs
// over the row several times with short chains of dependent steps per vector, so that the
// processor keeps many vectors under way.

#include "core/viewer/viewer_render_wide.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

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

/// Table entries at eight indices. Loads one by one: on some processors (AMD's) a gather
/// costs about twice as much as eight loads and inserts.
RR_WIDE inline __m256i Lookup8(const int32_t* table, __m256i idx) {
    const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
    const uint64_t a = static_cast<uint64_t>(_mm_cvtsi128_si64(lo)),
                   b = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
    const uint64_t c = static_cast<uint64_t>(_mm_cvtsi128_si64(hi)),
                   d = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
    __m128i x = _mm_cvtsi32_si128(table[static_cast<uint32_t>(a)]);
    x = _mm_insert_epi32(x, table[a >> 32], 1);
    x = _mm_insert_epi32(x, table[static_cast<uint32_t>(b)], 2);
    x = _mm_insert_epi32(x, table[b >> 32], 3);
    __m128i y = _mm_cvtsi32_si128(table[static_cast<uint32_t>(c)]);
    y = _mm_insert_epi32(y, table[c >> 32], 1);
    y = _mm_insert_epi32(y, table[static_cast<uint32_t>(d)], 2);
    y = _mm_insert_epi32(y, table[d >> 32], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(x), y, 1);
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

/// The squares of panorama pixels under eight rays.
struct Squares {
    __m256i L, F;         ///< the rays' angles
    __m256i c, r;         ///< column and row of the upper-left pixel
    __m256i valid;        ///< rays inside the panorama
    __m256i edge;         ///< valid rays in the last column (right neighbour: column 0)
    __m256i inner;        ///< the other valid rays
    __m256i top, bottom;  ///< offsets of the left pixels of the square's two rows; 0 but for inner rays
};

/// The panorama's size and where rays fall in it.
struct SampleGrid {
    __m256i W, H, halfW, halfH, lastColumn, lastRow;
    RR_WIDE SampleGrid(int32_t w, int32_t h)
        : W(_mm256_set1_epi32(w)),
          H(_mm256_set1_epi32(h)),
          halfW(_mm256_set1_epi32(w / 2)),
          halfH(_mm256_set1_epi32(h / 2)),
          lastColumn(_mm256_set1_epi32(w - 1)),
          lastRow(_mm256_set1_epi32(h - 1)) {}

    /// The squares of eight rays with angles L, F; only the lanes in `lanes` count.
    RR_WIDE Squares Locate(__m256i L, __m256i F, __m256i lanes) const {
        Squares s;
        s.L = L;
        s.F = F;
        s.c = _mm256_add_epi32(_mm256_srai_epi32(s.L, 8), halfW);
        s.r = _mm256_add_epi32(_mm256_srai_epi32(s.F, 8), halfH);
        const __m256i minusOne = _mm256_set1_epi32(-1);
        __m256i valid = _mm256_and_si256(lanes, _mm256_cmpgt_epi32(s.c, minusOne));
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(s.r, minusOne));
        valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(W, s.c));
        s.valid = _mm256_and_si256(valid, _mm256_cmpgt_epi32(H, s.r));
        s.edge = _mm256_and_si256(s.valid, _mm256_cmpeq_epi32(s.c, lastColumn));
        s.inner = _mm256_andnot_si256(s.edge, s.valid);
        // The row below the last row is that row itself.
        const __m256i r0 = _mm256_add_epi32(_mm256_mullo_epi32(s.r, W), s.c);
        const __m256i r1 = _mm256_add_epi32(r0, _mm256_andnot_si256(_mm256_cmpeq_epi32(s.r, lastRow), W));
        s.top = _mm256_and_si256(s.inner, r0);
        s.bottom = _mm256_and_si256(s.inner, r1);
        return s;
    }
};

/// The pixel pairs (left, right) at four offsets, one 64-bit read each: a vector holds the
/// pairs of offsets 0 and 1 in its low half, of 2 and 3 in its high half.
/// A pixel pair is only 4-byte aligned: it is read through memcpy, which the compiler turns
/// into the same single 64-bit load without claiming an 8-byte alignment.
inline double PairAt(const uint32_t* pano, uint32_t k) {
    double pair;
    std::memcpy(&pair, pano + k, sizeof pair);
    return pair;
}

RR_WIDE inline __m256i PairsOf(double p0, double p1, double p2, double p3) {
    const __m128d lo = _mm_loadh_pd(_mm_set_sd(p0), &p1);
    const __m128d hi = _mm_loadh_pd(_mm_set_sd(p2), &p3);
    return _mm256_castpd_si256(_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1));
}

RR_WIDE inline __m256i Pairs4(const uint32_t* pano, __m128i offsets) {
    const uint64_t a = static_cast<uint64_t>(_mm_cvtsi128_si64(offsets));
    const uint64_t b = static_cast<uint64_t>(_mm_extract_epi64(offsets, 1));
    return PairsOf(PairAt(pano, static_cast<uint32_t>(a)), PairAt(pano, static_cast<uint32_t>(a >> 32)),
                   PairAt(pano, static_cast<uint32_t>(b)), PairAt(pano, static_cast<uint32_t>(b >> 32)));
}

/// The same from four offsets in memory, which the processor reads without a vector step.
RR_WIDE inline __m256i Pairs4(const uint32_t* pano, int32_t a, int32_t b, int32_t c, int32_t d) {
    return PairsOf(PairAt(pano, static_cast<uint32_t>(a)), PairAt(pano, static_cast<uint32_t>(b)),
                   PairAt(pano, static_cast<uint32_t>(c)), PairAt(pano, static_cast<uint32_t>(d)));
}

/// One channel's bilinear step for eight 16-bit (left, right) pairs of the upper and the
/// lower row: I = (left (255 - fx) + right fx) >> 4 for each row, then
/// (I0 (255 - fy) 16 + I1 fy 16) >> 16; wx and wy hold the weights as 16-bit pairs.
RR_WIDE inline __m256i Bilinear(__m256i top, __m256i bottom, __m256i wx, __m256i wy) {
    const __m256i i0 = _mm256_srli_epi32(_mm256_madd_epi16(top, wx), 4);
    const __m256i i1 = _mm256_srli_epi32(_mm256_madd_epi16(bottom, wx), 4);
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(i0, _mm256_slli_epi32(i1, 16)), wy), 16);
}

/// The same for one ray, channel by channel, with column 0 as the right neighbour of the
/// last column and the last row below itself.
inline uint32_t BilinearOne(const uint32_t* pano, int32_t W, int32_t H, int32_t c, int32_t r, uint32_t fx,
                            uint32_t fy) {
    const uint32_t* row0 = pano + static_cast<size_t>(r) * W;
    const uint32_t* row1 = r + 1 < H ? row0 + W : row0;
    const int32_t c1 = c + 1 < W ? c + 1 : 0;
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        auto ch = [shift](uint32_t p) { return (p >> shift) & 255u; };
        const uint32_t i0 = (ch(row0[c]) * (255u - fx) + ch(row0[c1]) * fx) >> 4;
        const uint32_t i1 = (ch(row1[c]) * (255u - fx) + ch(row1[c1]) * fx) >> 4;
        result |= ((i0 * (255u - fy) * 16u + i1 * fy * 16u) >> 16) << shift;
    }
    return result;
}

/// The angles of a row's rays, eight at a time.
struct RowAngles {
    const int32_t* angle;
    const int32_t* root;
    __m256i Q, T, sign, y, x, z, stepX, stepZ;

    RR_WIDE explicit RowAngles(const ViewerRowRays& row)
        : angle(row.angle),
          root(row.root),
          Q(_mm256_set1_epi32(row.Q)),
          T(_mm256_set1_epi32(row.T)),
          // The latitude's sign is the sign of Y, the same for the whole row; |Y| is shared.
          sign(_mm256_set1_epi32(row.Y > 0 ? 1 : -1)),
          y(_mm256_set1_epi32(row.Y < 0 ? -row.Y : row.Y)),
          stepX(_mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dX)))),
          stepZ(_mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(row.dZ)))) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        x = _mm256_add_epi32(_mm256_set1_epi32(row.X), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dX)));
        z = _mm256_add_epi32(_mm256_set1_epi32(row.Z), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dZ)));
    }

    /// First run, next eight rays: the table indices of the longitude, |X| / (|X| + |Z|), and
    /// of the horizontal length, min(|X|, |Z|) / max(|X|, |Z|).
    RR_WIDE void Indices(__m256i& idxL, __m256i& idxH) {
        const __m256i u = _mm256_abs_epi32(x), w = _mm256_abs_epi32(z);
        idxL = Ratio8(u, _mm256_add_epi32(u, w));
        idxH = Ratio8(_mm256_min_epi32(u, w), _mm256_max_epi32(u, w));
        Advance();
    }

    /// Second run: the horizontal length h, max(|X|, |Z|) times the root entry over 4096, and
    /// from it the latitude's table index |Y| / (|Y| + h).
    RR_WIDE __m256i LatitudeIndex(__m256i idxH) {
        const __m256i larger = _mm256_max_epi32(_mm256_abs_epi32(x), _mm256_abs_epi32(z));
        const __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(larger, Lookup8(root, idxH)), 12);
        Advance();
        return Ratio8(y, _mm256_add_epi32(y, h));
    }

    /// Third run: longitude L and latitude F from their table indices.
    RR_WIDE void Angles(__m256i idxL, __m256i idxF, __m256i& L, __m256i& F) {
        L = Longitude(Lookup8(angle, idxL), x, z, Q, T);
        // Latitude: the table entry, Q where h = 0 (X = Z = 0, as the root entries are at
        // least 4096), with the sign of Y.
        const __m256i flat = _mm256_cmpeq_epi32(_mm256_or_si256(x, z), _mm256_setzero_si256());
        F = _mm256_sign_epi32(_mm256_blendv_epi8(Lookup8(angle, idxF), Q, flat), sign);
        Advance();
    }

    RR_WIDE void Advance() {
        x = _mm256_add_epi32(x, stepX);
        z = _mm256_add_epi32(z, stepZ);
    }
};

/// Bilinear samples of a panorama, eight rays at a time.
struct Sampler {
    const uint32_t* pano;
    int32_t W, H;
    SampleGrid g;
    __m256i byte, blueGreen, redLow, redHigh, pixels;

    RR_WIDE Sampler(const uint32_t* p, int32_t w, int32_t h) : pano(p), W(w), H(h), g(w, h) {
        byte = _mm256_set1_epi32(0xFF);
        // Byte moves within each 128-bit half, which holds two rays as 64-bit pixel pairs
        // (left | right): blue and green as 16-bit (left, right) pairs, the reds of the two to
        // the low and to the high half, and the finished channels back into pixels.
        blueGreen = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 8, -1, 12, -1, 9, -1, 13, -1, 0, -1, 4, -1, 1, -1, 5,
                                     -1, 8, -1, 12, -1, 9, -1, 13, -1);
        redLow = _mm256_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, -1, 6, -1, 10, -1,
                                  14, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        redHigh = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, -1, 6, -1, 10, -1, 14, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, 2, -1, 6, -1, 10, -1, 14, -1);
        pixels = _mm256_setr_epi8(0, 1, 8, -1, 2, 3, 9, -1, 4, 5, 10, -1, 6, 7, 11, -1, 0, 1, 8, -1, 2, 3, 9, -1, 4, 5,
                                  10, -1, 6, 7, 11, -1);
    }

    /// The pixels of eight rays with angles L, F from the pixel pairs of the upper (top0: rays
    /// 0, 1 | 4, 5; top1: 2, 3 | 6, 7) and the lower rows of their squares.
    RR_WIDE __m256i Blend(__m256i top0, __m256i top1, __m256i bottom0, __m256i bottom1, __m256i L, __m256i F) const {
        // Weights as 16-bit pairs: (255 - fx, fx) across, ((255 - fy) 16, fy 16) down.
        const __m256i fx = _mm256_and_si256(L, byte), fy = _mm256_and_si256(F, byte);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(byte, fx), _mm256_slli_epi32(fx, 16));
        const __m256i wy = _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(byte, fy), 4), _mm256_slli_epi32(fy, 20));
        // Blue, green of rays 0, 1 | 4, 5 and of 2, 3 | 6, 7; red of 0 to 3 | 4 to 7.
        const __m256i bg0 = Bilinear(_mm256_shuffle_epi8(top0, blueGreen), _mm256_shuffle_epi8(bottom0, blueGreen),
                                     _mm256_unpacklo_epi32(wx, wx), _mm256_unpacklo_epi32(wy, wy));
        const __m256i bg1 = Bilinear(_mm256_shuffle_epi8(top1, blueGreen), _mm256_shuffle_epi8(bottom1, blueGreen),
                                     _mm256_unpackhi_epi32(wx, wx), _mm256_unpackhi_epi32(wy, wy));
        const __m256i red = Bilinear(
            _mm256_or_si256(_mm256_shuffle_epi8(top0, redLow), _mm256_shuffle_epi8(top1, redHigh)),
            _mm256_or_si256(_mm256_shuffle_epi8(bottom0, redLow), _mm256_shuffle_epi8(bottom1, redHigh)), wx, wy);
        // Per half: blue, green of its four rays, their reds, as bytes; then into pixels.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(bg0, bg1), _mm256_packus_epi32(red, red));
        const __m256i result = _mm256_shuffle_epi8(bytes, pixels);
        return result;
    }

    /// Samples the rays with angles L, F into out; only the lanes in `lanes` are written,
    /// and of those only the rays inside the panorama.
    RR_WIDE void Sample(__m256i L, __m256i F, __m256i lanes, uint32_t* out) const {
        const Squares sq = g.Locate(L, F, lanes);
        if (_mm256_testz_si256(sq.valid, sq.valid)) return;
        // Rays 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other: the unpacking of
        // their weights and the packing of their results then keep to 128-bit halves.
        const __m128i top03 = _mm256_castsi256_si128(sq.top), top47 = _mm256_extracti128_si256(sq.top, 1);
        const __m128i bottom03 = _mm256_castsi256_si128(sq.bottom);
        const __m128i bottom47 = _mm256_extracti128_si256(sq.bottom, 1);
        const __m256i top0 = Pairs4(pano, _mm_unpacklo_epi64(top03, top47));
        const __m256i top1 = Pairs4(pano, _mm_unpackhi_epi64(top03, top47));
        const __m256i bottom0 = Pairs4(pano, _mm_unpacklo_epi64(bottom03, bottom47));
        const __m256i bottom1 = Pairs4(pano, _mm_unpackhi_epi64(bottom03, bottom47));
        const __m256i result = Blend(top0, top1, bottom0, bottom1, sq.L, sq.F);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(sq.inner)) == 0xFF)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out), sq.inner, result);
        // Squares in the last column take their right neighbours from column 0.
        if (!_mm256_testz_si256(sq.edge, sq.edge)) {
            alignas(32) int32_t edge[8], c[8], r[8], Ls[8], Fs[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(edge), sq.edge);
            _mm256_store_si256(reinterpret_cast<__m256i*>(c), sq.c);
            _mm256_store_si256(reinterpret_cast<__m256i*>(r), sq.r);
            _mm256_store_si256(reinterpret_cast<__m256i*>(Ls), sq.L);
            _mm256_store_si256(reinterpret_cast<__m256i*>(Fs), sq.F);
            for (int k = 0; k < 8; ++k)
                if (edge[k]) out[k] = BilinearOne(pano, W, H, c[k], r[k], Ls[k] & 255, Fs[k] & 255);
        }
    }
};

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
    // Three runs over the row, each with a short chain of dependent steps per vector (a
    // division or a table read), so that the processor works on several vectors at once. L
    // holds the longitude's table index until the last run, F the horizontal length's index
    // and then the latitude's.
    RowAngles first(row), second(row), third(row);
    for (int32_t i = 0; i < row.n; i += 8) {
        __m256i idxL, idxH;
        first.Indices(idxL, idxH);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i), idxL);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i), idxH);
    }
    for (int32_t i = 0; i < row.n; i += 8) {
        const __m256i idxF = second.LatitudeIndex(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i), idxF);
    }
    for (int32_t i = 0; i < row.n; i += 8) {
        __m256i l, f;
        third.Angles(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + i)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i)), l, f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i), l);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + i), f);
    }
}

RR_WIDE void ViewerSampleRowWide(const uint32_t* pano, int32_t W, int32_t H, int32_t n, const int32_t* L,
                                 const int32_t* F, int32_t* scratch, uint32_t* out) {
    const Sampler sampler(pano, W, H);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Two runs over the row: the offsets of the squares first, then the reads and the
    // blending, whose reads then start from offsets in memory at once and keep many vectors'
    // reads under way. The first run asks for the squares' lines ahead: with a panorama out
    // of the caches (every frame of the viewer, 80 ms apart) that makes a frame several
    // times faster. Vectors with rays outside the panorama or in the last column are
    // sampled whole by the general path.
    const int32_t padded = (n + 7) / 8 * 8;
    int32_t* top = scratch;
    int32_t* bottom = scratch + padded;
    uint8_t* whole = reinterpret_cast<uint8_t*>(scratch + 2 * padded);
    for (int32_t i = 0; i < n; i += 8) {
        const Squares sq = sampler.g.Locate(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + i)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i)),
                                            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + i), sq.top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bottom + i), sq.bottom);
        for (int k = 0; k < 8; ++k) {
            __builtin_prefetch(pano + static_cast<uint32_t>(top[i + k]));
            __builtin_prefetch(pano + static_cast<uint32_t>(bottom[i + k]));
        }
        whole[i / 8] =
            _mm256_movemask_ps(_mm256_castsi256_ps(sq.inner)) == 0xFF && _mm256_testz_si256(sq.edge, sq.edge);
    }
    for (int32_t i = 0; i < n; i += 8) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + i));
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + i));
        if (!whole[i / 8]) {
            sampler.Sample(l, f, _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane), out + i);
            continue;
        }
        const int32_t* t = top + i;
        const int32_t* b = bottom + i;
        const __m256i result =
            sampler.Blend(Pairs4(pano, t[0], t[1], t[4], t[5]), Pairs4(pano, t[2], t[3], t[6], t[7]),
                          Pairs4(pano, b[0], b[1], b[4], b[5]), Pairs4(pano, b[2], b[3], b[6], b[7]), l, f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
}

}  // namespace rr
