#include "core/engine/seams.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/engine/logo.h"
#include "core/engine/placement.h"
#include "core/engine/seams_wide.h"
#include "core/image/cpu_features.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

/// Nearest integer, halves to even, for the small values of a blend: the SSE2 conversion
/// under the default rounding mode gives what nint gives, without a library call per byte.
inline int32_t NintSmall(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

/// The colour adjustment offsets as 16-bit lanes (blue, green, red, X = 0).
inline __m128i OffsetLanes(int32_t blue, int32_t green, int32_t red) {
    return _mm_setr_epi16(short(SatS16(blue)), short(SatS16(green)), short(SatS16(red)), 0, 0, 0, 0, 0);
}

/// Adds the colour adjustment offsets to blue, green and red as the placement does: each
/// byte widened to 16 bits, the offset added with signed 16-bit saturation, narrowed back
/// with unsigned saturation. The X byte passes through.
inline uint32_t AddColourOffsets(uint32_t w, __m128i lanes) {
    const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(w)), _mm_setzero_si128());
    const __m128i s = _mm_adds_epi16(p, lanes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
}

/// The four channels of a pixel word as 32-bit lanes (blue, green, red, X).
inline __m128i ChannelLanes(uint32_t w) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(w)), zero), zero);
}

/// Adds (sign = 1) or takes away (sign = -1) the channels of row `y`'s columns xs ..
/// xs + cols - 1 to or from the column sums (four lanes per column); columns beyond the
/// right edge read the edge pixel. Integer sums: the same in any order.
void AddRowToColumnSums(const PixelImage& img, int32_t xs, int32_t cols, int32_t y, int sign, uint32_t* colSum) {
    const uint32_t* row = img.Row(y);
    const int32_t inside = std::clamp(img.width - xs, 0, cols);  // columns left of the edge
    const __m128i zero = _mm_setzero_si128();
    auto add = [sign](uint32_t* cs, __m128i v) {
        __m128i* p = reinterpret_cast<__m128i*>(cs);
        const __m128i old = _mm_loadu_si128(p);
        _mm_storeu_si128(p, sign > 0 ? _mm_add_epi32(old, v) : _mm_sub_epi32(old, v));
    };
    int32_t c = 0;
    for (; c + 4 <= inside; c += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + xs + c));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        uint32_t* cs = colSum + size_t(c) * 4;
        add(cs, _mm_unpacklo_epi16(lo, zero));
        add(cs + 4, _mm_unpackhi_epi16(lo, zero));
        add(cs + 8, _mm_unpacklo_epi16(hi, zero));
        add(cs + 12, _mm_unpackhi_epi16(hi, zero));
    }
    for (; c < cols; ++c) add(colSum + size_t(c) * 4, ChannelLanes(row[std::min(xs + c, img.width - 1)]));
}

/// The column sums of one row of 16 x 16 blocks, kept from one panorama row to the next:
/// the blocks of row y + 1 take row y away and add row y + 16.
struct BlockSums {
    std::vector<uint32_t> colSum;  ///< four channel sums per column
    int32_t row = INT32_MIN;       ///< bottom row of the blocks colSum holds
    int32_t xs = 0, cols = 0;      ///< their first column and the number of columns
};

/// Per-channel means of the 16 x 16 blocks whose bottom-left pixels are (x, y) for
/// x = xs..xe: each channel summed (at most 256 x 255, so 16 bits hold it) and shifted right
/// by 8. Columns beyond the right edge and rows beyond the top edge read the edge pixel, so
/// a block never leaves the picture. Column sums are shared by neighbouring blocks and by the
/// blocks of the row below (y - 1) when `sums` holds those; the integer sums are the same in
/// any order.
void BlockMeans(const PixelImage& img, int32_t xs, int32_t xe, int32_t y, BlockSums& sums, uint32_t* out) {
    const int32_t cols = xe - xs + 16;
    const int32_t top = img.height - 1;
    if (sums.row == y - 1 && sums.xs == xs && sums.cols == cols) {
        AddRowToColumnSums(img, xs, cols, std::min(y - 1, top), -1, sums.colSum.data());
        AddRowToColumnSums(img, xs, cols, std::min(y + 15, top), 1, sums.colSum.data());
    } else {
        sums.colSum.assign(size_t(cols) * 4, 0u);
        for (int32_t dy = 0; dy < 16; ++dy)
            AddRowToColumnSums(img, xs, cols, std::min(y + dy, top), 1, sums.colSum.data());
    }
    sums.row = y;
    sums.xs = xs;
    sums.cols = cols;
    const __m128i* cs = reinterpret_cast<const __m128i*>(sums.colSum.data());
    __m128i sum = _mm_setzero_si128();
    for (int32_t c = 0; c < 16; ++c) sum = _mm_add_epi32(sum, _mm_loadu_si128(cs + c));
    for (int32_t i = 0;; ++i) {
        const __m128i m = _mm_srli_epi32(sum, 8);  // 0..255 per lane
        const __m128i w16 = _mm_packs_epi32(m, m);
        out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16)));
        if (xs + i == xe) break;
        sum = _mm_add_epi32(sum, _mm_sub_epi32(_mm_loadu_si128(cs + i + 16), _mm_loadu_si128(cs + i)));
    }
}

/// Blue, green and red of `base` := nint(x + k (y - x)) per channel, X byte of `base`.
/// The products are exact in double, so this equals the extended-precision evaluation.
inline uint32_t Ramp(uint32_t x, uint32_t y, float k, uint32_t base) {
    const double kd = k;
    uint32_t out = base & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const int32_t xv = int32_t((x >> sh) & 0xFFu);
        const int32_t yv = int32_t((y >> sh) & 0xFFu);
        out |= uint32_t(SatU8(NintSmall(double(xv) + kd * double(yv - xv)))) << sh;
    }
    return out;
}

/// Blue, green and red := nint(b R + a T) per channel; X byte of R.
inline uint32_t Impose(uint32_t r, uint32_t target, float a, float b) {
    const double ad = a, bd = b;
    uint32_t out = r & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const double rv = double((r >> sh) & 0xFFu);
        const double tv = double((target >> sh) & 0xFFu);
        out |= uint32_t(SatU8(NintSmall(bd * rv + ad * tv))) << sh;
    }
    return out;
}

/// Each of the four bytes := the integer part of the mean of the two words' bytes.
inline uint32_t Average(uint32_t x, uint32_t y) { return (x & y) + (((x ^ y) >> 1) & 0x7F7F7F7Fu); }

/// Where a blended column lies in the overlap.
enum Zone : uint8_t {
    kZoneA,         ///< t <= s: Sorvi A's pixel
    kZoneB,         ///< t >= 1 - s: Sorvi B's pixel
    kZoneRampLow,   ///< ramp with t <= 0.5: the Gaussian smooths B
    kZoneRampHigh,  ///< ramp with t > 0.5: the Gaussian smooths A
};

/// Everything one seam blend needs, worked out once before the rows are walked.
struct SeamPlan {
    bool active = false;
    const PixelImage* a = nullptr;   ///< placed copy of Sorvi A
    const PixelImage* b = nullptr;   ///< placed copy of Sorvi B
    uint32_t kindA = 0, kindB = 0;   ///< pen kinds that pull towards A and B (Sorvi numbers)
    int32_t p0 = 0;                  ///< panorama column of j = 0
    int32_t aCol0 = 0, bCol0 = 0;    ///< Sorvi columns of A and B at j = 0
    int32_t aShift = 0, bShift = 0;  ///< Sorvi row = panorama row - shift
    int32_t j0 = 0, j1 = 0;          ///< blended columns [j0, j1) that stay inside every image
    int32_t r0 = 0, r1 = 0;          ///< panorama rows [r0, r1) meeting the row condition
    int32_t low0 = 0, low1 = 0;      ///< columns [low0, low1) in kZoneRampLow (t is monotonic)
    int32_t high0 = 0, high1 = 0;    ///< columns [high0, high1) in kZoneRampHigh
    std::vector<float> t;            ///< position in the overlap per j: 0 at A, 1 at B
    std::vector<float> k;            ///< ramp weight of B per j (used inside the band only)
    std::vector<uint8_t> zone;       ///< Zone per j
};

bool SizesFit(const Engine& e) {
    if (e.N <= 0 || e.H != e.N || e.W != 2 * e.N) return false;
    for (const PixelImage& s : e.placed)
        if (s.width != e.N || s.height != e.N) return false;
    return e.panorama.width == e.W && e.panorama.height == e.H && e.mask.width == e.W && e.mask.height == e.H;
}

/// Largest Sorvi column a seam may read. Seam 2's last column reads column N, the word after
/// the row's last pixel, which the flat row layout makes the first pixel of the next row
/// (still inside the picture or its spare rows); a picture without spare rows stops at N - 1.
int32_t MaxReadColumn(const PixelImage& img) { return img.spareRows > 0 ? img.width : img.width - 1; }

SeamPlan MakePlan(Engine& e, int32_t seam) {
    SeamPlan pl;
    if (seam < 1 || seam > 3) return pl;
    float& slope = e.rampSlope[seam - 1];
    slope = RampSlopeOfIndex(e.seamIndex);
    if (!SizesFit(e)) return pl;
    const int32_t ov = SeamOverlap(e, seam);
    if (ov <= 0) return pl;  // the Sorvis do not overlap: nothing to blend

    // Positions may lie anywhere in the int32 range: the geometry is worked out in 64 bits
    // and narrowed once the columns are known to stay inside the images.
    const int64_t N = e.N, half = e.half, W = e.W, X2 = e.X2, X3 = e.X3;
    int64_t count = 0, p0 = 0, aCol0 = 0, bCol0 = 0;
    int64_t rLo = 0, rHi = 0;  // inclusive panorama row range of the row condition
    bool rising = false;
    switch (seam) {
        case 1:  // A = Sorvi 1, B = Sorvi 3; 0 <= r - Y3 <= N - 2
            pl.a = &e.placed[0];
            pl.b = &e.placed[2];
            pl.kindA = 1;
            pl.kindB = 3;
            count = int64_t(ov) + 1;
            p0 = X3 - 1;
            aCol0 = X3 - 1 + half;
            bCol0 = 0;
            pl.aShift = 0;
            pl.bShift = e.Y3;
            rLo = int64_t(e.Y3);
            rHi = int64_t(e.Y3) + N - 2;
            rising = true;
            break;
        case 2:  // A = Sorvi 1, B = Sorvi 2; 1 <= r - Y2 <= N - 1
            pl.a = &e.placed[0];
            pl.b = &e.placed[1];
            pl.kindA = 1;
            pl.kindB = 2;
            count = int64_t(ov) + 1;
            p0 = W - half - 1;
            aCol0 = 0;
            bCol0 = N - ov;
            pl.aShift = 0;
            pl.bShift = e.Y2;
            rLo = int64_t(e.Y2) + 1;
            rHi = int64_t(e.Y2) + N - 1;
            break;
        default:  // 3: A = Sorvi 2, B = Sorvi 3; 1 <= r - Y2 <= N - 1 and 1 <= r - Y3 <= N - 2
            pl.a = &e.placed[1];
            pl.b = &e.placed[2];
            pl.kindA = 2;
            pl.kindB = 3;
            count = ov;
            p0 = X2;
            aCol0 = 0;
            bCol0 = N - ov;
            pl.aShift = e.Y2;
            pl.bShift = e.Y3;
            rLo = std::max(int64_t(e.Y2) + 1, int64_t(e.Y3) + 1);
            rHi = std::min(int64_t(e.Y2) + N - 1, int64_t(e.Y3) + N - 2);
            break;
    }

    // Columns whose panorama pixel or Sorvi reads would leave the images are skipped.
    int64_t j0 = 0, j1 = count;
    j0 = std::max({j0, -p0, -aCol0, -bCol0});
    j1 = std::min({j1, W - p0, int64_t(MaxReadColumn(*pl.a)) + 1 - aCol0, int64_t(MaxReadColumn(*pl.b)) + 1 - bCol0});
    rLo = std::max<int64_t>(rLo, 0);
    rHi = std::min<int64_t>(rHi, e.H - 1);
    if (j0 >= j1 || rLo > rHi) return pl;
    // From here every column lies within a few N of the panorama: all fit in int32.
    pl.p0 = int32_t(p0);
    pl.aCol0 = int32_t(aCol0);
    pl.bCol0 = int32_t(bCol0);
    pl.j0 = int32_t(j0);
    pl.j1 = int32_t(j1);
    pl.r0 = int32_t(rLo);
    pl.r1 = int32_t(rHi) + 1;

    // t per column: 1 / ov held in float32 first; each t and k rounded once to float32.
    const float inv = 1.0f / float(ov);
    const float s = SeamWidthOfIndex(e.seamIndex);
    const double oneMinusS = 1.0 - double(s);
    pl.t.resize(size_t(count));
    pl.k.resize(size_t(count));
    pl.zone.resize(size_t(count));
    pl.low0 = pl.high0 = count;
    pl.low1 = pl.high1 = 0;
    for (int32_t j = 0; j < count; ++j) {
        const float t = rising ? float(double(inv) * j) : float(1.0 - double(inv) * (double(j) + 1.0));
        pl.t[size_t(j)] = t;
        pl.k[size_t(j)] = float(double(slope) * (double(t) - double(s)));
        uint8_t z = kZoneB;
        if (t <= s)
            z = kZoneA;
        else if (double(t) < oneMinusS)
            z = t <= 0.5f ? kZoneRampLow : kZoneRampHigh;
        pl.zone[size_t(j)] = z;
        if (j < pl.j0 || j >= pl.j1) continue;
        if (z == kZoneRampLow) pl.low0 = std::min(pl.low0, j), pl.low1 = std::max(pl.low1, j + 1);
        if (z == kZoneRampHigh) pl.high0 = std::min(pl.high0, j), pl.high1 = std::max(pl.high1, j + 1);
    }
    pl.active = true;
    return pl;
}

/// Fills means[j] for the columns [jlo, jhi) of a run whose Sorvi column is col0 + j, where
/// the block may start (column and row 8 to N - 10); returns false when none may.
bool SmoothRun(const PixelImage& img, int32_t col0, int32_t jlo, int32_t jhi, int32_t row, BlockSums& sums,
               std::vector<uint32_t>& means) {
    const int32_t N = img.width;
    if (jlo >= jhi || row < 8 || row > N - 10) return false;
    const int32_t xs = std::max(col0 + jlo, 8), xe = std::min(col0 + jhi - 1, N - 10);
    if (xs > xe) return false;
    BlockMeans(img, xs, xe, row, sums, means.data() + (xs - col0));
    return true;
}

/// Whether any of the mask words [j, j + 4) is painted (strength not 0).
inline bool AnyPainted4(const uint32_t* mask) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
    const __m128i strength = _mm_and_si128(w, _mm_set1_epi32(0xFFFF));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(strength, _mm_setzero_si128())) != 0xFFFF;
}

inline bool IsRamp(uint8_t z) { return z == kZoneRampLow || z == kZoneRampHigh; }

/// Blends the plan's seam for panorama rows [y0, y1).
void BlendSeamRows(const Engine& e, const SeamPlan& pl, int32_t y0, int32_t y1, PixelImage& pano) {
    const int32_t rBegin = std::max(y0, pl.r0), rEnd = std::min(y1, pl.r1);
    if (rBegin >= rEnd) return;
    const int32_t N = e.N;
    const bool morph = e.morphMode != 0;
    const bool gauss = e.gaussian != 0;
    const bool imposing = e.clearLogic != 0;
    const __m128i lanes = OffsetLanes(e.offsetBlue, e.offsetGreen, e.offsetRed);
    const uint32_t* aPix = pl.a->pixels.data();
    const uint32_t* bPix = pl.b->pixels.data();
    const float kMaskScale = 0.003921568f;
    const uint8_t* zone = pl.zone.data();
    const float* tv = pl.t.data();
    const float* kv = pl.k.data();
    // Whole groups of four go through the wide kernels when they are on: the ramp, and under
    // the acting mask every group with something painted.
    const bool wide = WideKernelsEnabled();
    BlockSums sumsA, sumsB;
    std::vector<uint32_t> meansA, meansB, aSmoothed, bSmoothed;
    if (gauss && !morph) {
        meansA.resize(pl.zone.size());
        meansB.resize(pl.zone.size());
        if (wide) {
            aSmoothed.resize(pl.zone.size());
            bSmoothed.resize(pl.zone.size());
        }
    }
    // The columns in runs of one kind: Sorvi A's pixels, Sorvi B's, the ramp (t is monotonic,
    // so there are a few runs only).
    struct Run {
        int32_t begin, end;
        uint8_t zone;  // kZoneA, kZoneB or kZoneRampLow for either ramp zone
    };
    std::vector<Run> runs;
    for (int32_t j = pl.j0; j < pl.j1;) {
        const uint8_t z = IsRamp(zone[j]) ? uint8_t(kZoneRampLow) : zone[j];
        int32_t end = j + 1;
        while (end < pl.j1 && (IsRamp(zone[end]) ? uint8_t(kZoneRampLow) : zone[end]) == z) ++end;
        runs.push_back({j, end, z});
        j = end;
    }

    for (int32_t r = rBegin; r < rEnd; ++r) {
        const int32_t rowA = r - pl.aShift, rowB = r - pl.bShift;
        // Word indices of j = 0 (j0 keeps every read index at 0 or above).
        const int64_t aBase = int64_t(rowA) * N + pl.aCol0;
        const int64_t bBase = int64_t(rowB) * N + pl.bCol0;
        uint32_t* out = pano.Row(r) + pl.p0;
        const uint32_t* maskRow = e.mask.Row(r) + pl.p0;
        if (morph) {
            for (int32_t j = pl.j0; j < pl.j1; ++j)
                out[j] = AddColourOffsets(Average(aPix[aBase + j], bPix[bBase + j]), lanes);
            continue;
        }
        // The Gaussian replaces the minority Sorvi's pixel inside the band by its block mean.
        bool smoothB = false, smoothA = false;
        int32_t bLo = 0, bHi = 0, aLo = 0, aHi = 0;
        if (gauss) {
            smoothB = SmoothRun(*pl.b, pl.bCol0, pl.low0, pl.low1, rowB, sumsB, meansB);
            smoothA = SmoothRun(*pl.a, pl.aCol0, pl.high0, pl.high1, rowA, sumsA, meansA);
            bLo = std::max(8 - pl.bCol0, pl.low0), bHi = std::min(N - 10 - pl.bCol0, pl.low1 - 1);
            aLo = std::max(8 - pl.aCol0, pl.high0), aHi = std::min(N - 10 - pl.aCol0, pl.high1 - 1);
        }
        // One pixel of the blend, every step as it is.
        auto blend = [&](int32_t j) {
            uint32_t A = aPix[aBase + j];
            uint32_t B = bPix[bBase + j];
            uint32_t R;
            const uint8_t z = zone[j];
            if (z == kZoneA) {
                R = A;
            } else if (z == kZoneB) {
                R = B;
            } else {
                if (z == kZoneRampLow) {
                    if (smoothB && j >= bLo && j <= bHi) B = meansB[size_t(j)];
                } else {
                    if (smoothA && j >= aLo && j <= aHi) A = meansA[size_t(j)];
                }
                R = Ramp(A, B, kv[j], A);
            }
            if (imposing) {
                const uint32_t word = maskRow[j];
                const uint32_t strength = MaskStrength(word);
                if (strength != 0) {
                    const uint32_t kind = MaskKind(word);
                    const uint32_t* target = nullptr;
                    if (kind == uint32_t(kPenStandard))
                        target = tv[j] <= 0.5f ? &A : &B;
                    else if (kind == pl.kindA)
                        target = &A;
                    else if (kind == pl.kindB)
                        target = &B;
                    if (target) {
                        const float a = float(strength) * kMaskScale;
                        const float b = 1.0f - a;
                        R = Impose(R, *target, a, b);
                    }
                }
            }
            out[j] = AddColourOffsets(R, lanes);
        };
        for (const Run& run : runs) {
            if (run.zone == kZoneA || run.zone == kZoneB) {
                // One Sorvi's pixels with the colour offsets, four at a time where the mask
                // (when it acts) has nothing painted.
                const uint32_t* src = run.zone == kZoneA ? aPix + aBase : bPix + bBase;
                if (!imposing) {
                    AddOffsetsToRun(out + run.begin, src + run.begin, run.end - run.begin, e.offsetBlue, e.offsetGreen,
                                    e.offsetRed);
                    continue;
                }
                const SeamSource source = run.zone == kZoneA ? SeamSource::kA : SeamSource::kB;
                for (int32_t j = run.begin; j < run.end;) {
                    int32_t clear = j;
                    while (clear + 4 <= run.end && !AnyPainted4(maskRow + clear)) clear += 4;
                    if (clear > j) {
                        AddOffsetsToRun(out + j, src + j, clear - j, e.offsetBlue, e.offsetGreen, e.offsetRed);
                        j = clear;
                        continue;
                    }
                    if (wide && j + 4 <= run.end) {
                        j += ImposeRunWide(aPix + aBase + j, bPix + bBase + j, kv + j, tv + j, maskRow + j, source,
                                           pl.kindA, pl.kindB, lanes, 4, out + j);
                        continue;
                    }
                    blend(j);
                    ++j;
                }
                continue;
            }
            int32_t j = run.begin;
            if (wide) {
                // The ramp's Sorvi pixels with the Gaussian's block means put in, then whole
                // groups of four through the wide kernels; the plain blend does the rest.
                const uint32_t* aRow = aPix + aBase;
                const uint32_t* bRow = bPix + bBase;
                if (gauss) {
                    for (int32_t i = run.begin; i < run.end; ++i) {
                        const bool lowB = zone[i] == kZoneRampLow && smoothB && i >= bLo && i <= bHi;
                        const bool highA = zone[i] == kZoneRampHigh && smoothA && i >= aLo && i <= aHi;
                        aSmoothed[size_t(i)] = highA ? meansA[size_t(i)] : aRow[i];
                        bSmoothed[size_t(i)] = lowB ? meansB[size_t(i)] : bRow[i];
                    }
                    aRow = aSmoothed.data();
                    bRow = bSmoothed.data();
                }
                const int32_t n = run.end - j;
                j += imposing ? ImposeRunWide(aRow + j, bRow + j, kv + j, tv + j, maskRow + j, SeamSource::kRamp,
                                              pl.kindA, pl.kindB, lanes, n, out + j)
                              : RampRunWide(aRow + j, bRow + j, kv + j, lanes, n, out + j);
            }
            for (; j < run.end; ++j) blend(j);
        }
    }
}

}  // namespace

int32_t SeamAtColumn(const Engine& e, int32_t xp) {
    const double x = xp, n = e.N;
    if (x < 0.75 * n) return 1;
    if (x <= 1.25 * n) return 3;
    return 2;
}

int32_t SeamOverlap(const Engine& e, int32_t seam) {
    int64_t ov = 0;
    switch (seam) {
        case 1: ov = int64_t(e.half) - e.X3; break;
        case 2: ov = int64_t(e.N) + e.X2 - (int64_t(e.W) - e.half); break;
        case 3: ov = int64_t(e.N) + e.X3 - e.X2; break;
        default: return 0;
    }
    return int32_t(std::clamp<int64_t>(ov, INT32_MIN, INT32_MAX));
}

void BlendSeam(Engine& e, int32_t seam) {
    const SeamPlan pl = MakePlan(e, seam);
    if (!pl.active) return;
    ForEachRowBlock(pl.r0, pl.r1, [&](int32_t y0, int32_t y1) { BlendSeamRows(e, pl, y0, y1, e.panorama); });
    StampHeldLogo(e);
}

void BlendSeams(Engine& e) { BlendSeamsAfter(e, nullptr); }

void BlendSeamsAfter(Engine& e, PanoramaRowsStep first) {
    // Rows are independent: each block runs `first`, then seam 1, 2 and 3 in order over its
    // rows, so a pixel two seams share ends as in the serial order (seam 3 last).
    const SeamPlan plans[3] = {MakePlan(e, 1), MakePlan(e, 2), MakePlan(e, 3)};
    if (first || plans[0].active || plans[1].active || plans[2].active) {
        ForEachRowBlock(0, first ? std::max(e.H, e.N) : e.H, [&](int32_t y0, int32_t y1) {
            if (first) first(e, y0, y1);
            for (const SeamPlan& pl : plans)
                if (pl.active) BlendSeamRows(e, pl, y0, y1, e.panorama);
        });
    }
    StampHeldLogo(e);
    e.events->PanoramaChanged();
}

void ClearMask(Engine& e) {
    std::fill(e.mask.pixels.begin(), e.mask.pixels.end(), 0u);
    BlendSeams(e);
}

}  // namespace rr
