// The two nearest-neighbour previews: the projection of all three Sorvis and the rotation
// of the selected one (or of all three), each followed by the assembly of the panorama.
// Their tables (q of the projection, radius and angle of the rotation) are kept in the
// engine's preview cache while the sizes and angles they depend on stay the same.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/engine/pipeline.h"
#include "core/engine/preview_rows.h"
#include "core/engine/transform.h"
#include "core/engine/transform_common.h"
#include "core/image/cpu_features.h"
#include "core/image/parallel.h"

namespace rr {

using namespace transform_detail;

namespace {

// q of model 0 for every pixel of the preview grid (dx = x - half, dy = y - half). q depends
// on the angles only, so it is kept while radians per pixel, half pi and N stay the same.
const std::vector<float>& ProjectionQ(Engine& e, const std::vector<double>& sinA, const std::vector<double>& cosA,
                                      const std::vector<double>& sinB, const std::vector<double>& cosB) {
    PreviewCache& c = e.previewCache;
    const int32_t N = e.N;
    if (c.projN == N && c.projRadiansPerPixel == e.radiansPerPixel && c.projHalfPi == e.halfPi &&
        c.q.size() == size_t(N) * N)
        return c.q;
    c.q.assign(size_t(N) * N, 0.0f);
    ForEachRowBlock(
        0, N,
        [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                float* q = c.q.data() + size_t(y) * N;
                const float fy = static_cast<float>(cosB[y]);
                for (int32_t x = 0; x < N; ++x) {
                    const float fx = static_cast<float>(sinA[x] * sinB[y]);
                    const float fz = static_cast<float>(cosA[x] * sinB[y]);
                    const float rho = static_cast<float>(std::sqrt(double(fx) * double(fx) + double(fy) * double(fy)));
                    q[x] = rho == 0.0f ? 1.0f : static_cast<float>(std::atan(double(rho) / double(fz)) / double(rho));
                }
            }
        },
        8);
    c.projN = N;
    c.projRadiansPerPixel = e.radiansPerPixel;
    c.projHalfPi = e.halfPi;
    return c.q;
}

// Radius and angle of every (i, j), 1 <= i, j <= half, row-major by i.
void RotationTables(Engine& e) {
    PreviewCache& c = e.previewCache;
    const int32_t half = e.half;
    if (c.rotHalf == half && c.radius.size() == size_t(half) * half) return;
    c.radius.assign(size_t(half) * half, 0.0f);
    c.angle.assign(size_t(half) * half, 0.0);
    ForEachRowBlock(
        1, half + 1,
        [&](int32_t i0, int32_t i1) {
            for (int32_t i = i0; i < i1; ++i)
                for (int32_t j = 1; j <= half; ++j) {
                    const size_t idx = size_t(i - 1) * half + (j - 1);
                    c.radius[idx] = static_cast<float>(std::sqrt(double(i) * i + double(j) * j));
                    c.angle[idx] = std::atan2(double(j), double(i));
                }
        },
        8);
    c.rotHalf = half;
}

bool WorkingImagesFit(const Engine& e) {
    for (int k = 0; k < 3; ++k)
        if (e.master[k].width != e.N || e.master[k].height < e.N || e.placed[k].width != e.N ||
            e.placed[k].height < e.N || e.master[k].pixels.size() < size_t(e.N) * e.N ||
            e.placed[k].pixels.size() < size_t(e.N) * e.N)
            return false;
    return e.N >= 1;
}

}  // namespace

void PreviewProjection(Engine& e) {
    const int32_t N = e.N, half = e.half;
    if (WorkingImagesFit(e)) {
        std::vector<double> sinA(N), cosA(N), sinB(N), cosB(N);
        for (int32_t i = 0; i < N; ++i) {
            const float d = static_cast<float>(i - half);
            const double a = AngleA(e, d), b = AngleB(e, d);
            sinA[i] = std::sin(a);
            cosA[i] = std::cos(a);
            sinB[i] = std::sin(b);
            cosB[i] = std::cos(b);
        }
        const std::vector<float>& qs = ProjectionQ(e, sinA, cosA, sinB, cosB);
        const double hls = e.horzLensScale, vls = e.vertLensScale;
        const bool wide = WideKernelsEnabled();
        // Bands of rows, copied in tiles of columns: a tile's source pixels lie close
        // together, so the copies stay within a few pages of each master. Whole aligned
        // groups of four go out with streaming stores: the placed copies are written without
        // being read into the cache first (the assembly reads them later).
        constexpr int32_t kBand = 16, kTile = 64;
        const int32_t bands = (N + kBand - 1) / kBand;
        ForEachRowBlock(
            0, bands,
            [&](int32_t b0, int32_t b1) {
                std::vector<uint32_t> from(static_cast<size_t>(kBand) * N);
                for (int32_t band = b0; band < b1; ++band) {
                    const int32_t y0 = band * kBand, y1 = std::min(N, y0 + kBand);
                    for (int32_t y = y0; y < y1; ++y) {
                        ProjectionRow row;
                        row.sinA = sinA.data();
                        row.sinB = sinB[y];
                        row.fy = static_cast<float>(cosB[y]);
                        row.q = qs.data() + size_t(y) * N;
                        row.hls = hls;
                        row.vls = vls;
                        row.half = half;
                        row.N = N;
                        uint32_t* f = from.data() + size_t(y - y0) * N;
                        if (wide)
                            ProjectionRowIndicesWide(row, f);
                        else
                            ProjectionRowIndices(row, f);
                    }
                    for (int32_t x0 = 0; x0 < N; x0 += kTile) {
                        const int32_t x1 = std::min(N, x0 + kTile);
                        for (int k = 0; k < 3; ++k) {
                            const uint32_t* src = e.master[k].pixels.data();
                            for (int32_t y = y0; y < y1; ++y) {
                                const uint32_t* f = from.data() + size_t(y - y0) * N;
                                uint32_t* dst = e.placed[k].Row(y);
                                int32_t x = x0;
                                if ((reinterpret_cast<uintptr_t>(dst + x) & 15) == 0)
                                    for (; x + 4 <= x1; x += 4)
                                        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x),
                                                         _mm_setr_epi32(int(src[f[x]]), int(src[f[x + 1]]),
                                                                        int(src[f[x + 2]]), int(src[f[x + 3]])));
                                for (; x < x1; ++x) dst[x] = src[f[x]];
                            }
                        }
                    }
                }
                _mm_sfence();
            },
            1);
        // The placed copies show what the stitching will make of the masters.
        for (int k = 0; k < 3; ++k) {
            e.placedChain[k] = e.masterChain[k];
            e.placedChain[k].steps.push_back(ProjectionStep(e, k));
        }
    }
    AssemblePanorama(e);
}

namespace {

// The rotated offset (rx, ry) of every pair (i, j), 1 <= i, j <= half, of the rotation
// preview by the angle phi (radians, float).
class RotatedOffsets {
public:
    RotatedOffsets(const Engine& e, float phi)
        : c_(e.previewCache),
          half_(e.half),
          phi_(phi),
          fast_(std::fabs(double(phi)) <= 4.0),
          cphi_(std::cos(double(phi))),
          sphi_(std::sin(double(phi))) {}

    // nint(r cos alpha), nint(r sin alpha) with alpha = angle + phi rounded to float.
    void Exact(int32_t i, int32_t j, int32_t& rx, int32_t& ry) const {
        const size_t idx = size_t(i - 1) * half_ + (j - 1);
        const double r = c_.radius[idx];
        const float alpha = static_cast<float>(c_.angle[idx] + double(phi_));
        rx = NintFast(std::clamp(r * std::cos(double(alpha)), -1.0e9, 1.0e9));
        ry = NintFast(std::clamp(r * std::sin(double(alpha)), -1.0e9, 1.0e9));
    }

    // The offsets of the pairs (i, j), j = j0..j1, into rx[j - j0], ry[j - j0] without a
    // library call where the row kernel trusts its result (preview_rows.h), else exactly.
    // For |phi| > 4 (d grows) every pair is computed exactly.
    void Run(int32_t i, int32_t j0, int32_t j1, bool wide, int32_t* rx, int32_t* ry) const {
        if (!fast_) {
            for (int32_t j = j0; j <= j1; ++j) Exact(i, j, rx[j - j0], ry[j - j0]);
            return;
        }
        const size_t idx = size_t(i - 1) * half_ + (j0 - 1);
        RotationRun run;
        run.radius = c_.radius.data() + idx;
        run.angle = c_.angle.data() + idx;
        run.i = i;
        run.j0 = j0;
        run.count = j1 - j0 + 1;
        run.phi = phi_;
        run.cosPhi = cphi_;
        run.sinPhi = sphi_;
        uint8_t exact[kMaxRun];
        if (wide)
            RotationRunOffsetsWide(run, rx, ry, exact);
        else
            RotationRunOffsets(run, rx, ry, exact);
        for (int32_t k = 0; k < run.count; ++k)
            if (exact[k]) Exact(i, j0 + k, rx[k], ry[k]);
    }

    static constexpr int32_t kMaxRun = 64;  ///< the longest run Run takes

private:
    const PreviewCache& c_;
    int32_t half_;
    float phi_;
    bool fast_;
    double cphi_, sphi_;
};

// The Sorvis the rotation preview turns: the selected one, or all three in multi mode.
struct RotationTargets {
    int32_t N = 0, half = 0;
    int sel = 0;
    bool multi = false;
    bool Turns(int k) const { return multi || k == sel; }
};

// The four pixels of pair (i, j) with offset (rx, ry), one per quarter, through the
// clamping of source and destination coordinates.
void WritePair(const RotationTargets& t, const uint32_t* m, uint32_t* p, int32_t i, int32_t j, int32_t rx, int32_t ry) {
    const int32_t N = t.N, half = t.half;
    auto src = [N](int32_t v) { return std::clamp(v, 3, N - 3); };
    auto dst = [N](int32_t v) { return std::clamp(v, 1, N - 3); };
    const size_t n = size_t(N);
    p[size_t(dst(half + j)) * n + dst(half + i)] = m[size_t(src(half + ry)) * n + src(half + rx)];
    p[size_t(dst(half + 1 - j)) * n + dst(half + 1 - i)] = m[size_t(src(half + 1 - ry)) * n + src(half + 1 - rx)];
    p[size_t(dst(half + 1 - i)) * n + dst(half + j)] = m[size_t(src(half + 1 - rx)) * n + src(half + ry)];
    p[size_t(dst(half + i)) * n + dst(half + 1 - j)] = m[size_t(src(half + rx)) * n + src(half + 1 - ry)];
}

// Below N = 8 the quarters may meet: the literal order, pair after pair.
void RotateLiteral(Engine& e, const RotationTargets& t, const RotatedOffsets& offsets) {
    for (int32_t i = 1; i <= t.half; ++i)
        for (int32_t j = 1; j <= t.half; ++j) {
            int32_t rx, ry;
            offsets.Exact(i, j, rx, ry);
            for (int k = 0; k < 3; ++k)
                if (t.Turns(k)) WritePair(t, e.master[k].pixels.data(), e.placed[k].pixels.data(), i, j, rx, ry);
        }
}

// The pairs i0..i1 x j0..j1 of one tile with their offsets (row-major by i, kTileStride apart).
constexpr int32_t kRotationTile = 32;
constexpr int32_t kTileStride = kRotationTile + 3;

struct RotationTile {
    int32_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    int32_t rxs[kTileStride * kTileStride], rys[kTileStride * kTileStride];
    // For an unclamped tile, source words from the centre: along = ry N + rx (quarter 1 reads
    // there, quarter 2 at N + 1 - along), across = rx N - ry (quarter 3 reads at N - across,
    // quarter 4 at 1 + across).
    int32_t along[kTileStride * kTileStride], across[kTileStride * kTileStride];
    int32_t Rx(int32_t i, int32_t j) const { return rxs[(i - i0) * kTileStride + (j - j0)]; }
    int32_t Ry(int32_t i, int32_t j) const { return rys[(i - i0) * kTileStride + (j - j0)]; }
};

// Fills the tile's offsets and returns the largest |rx|, |ry| among them.
int32_t TileOffsets(const RotatedOffsets& offsets, bool wide, RotationTile& tile) {
    static_assert(kTileStride <= RotatedOffsets::kMaxRun);
    int32_t reach = 0;
    for (int32_t i = tile.i0; i <= tile.i1; ++i) {
        int32_t* rx = tile.rxs + (i - tile.i0) * kTileStride;
        int32_t* ry = tile.rys + (i - tile.i0) * kTileStride;
        offsets.Run(i, tile.j0, tile.j1, wide, rx, ry);
        for (int32_t k = 0; k <= tile.j1 - tile.j0; ++k) reach = std::max({reach, std::abs(rx[k]), std::abs(ry[k])});
    }
    return reach;
}

// A tile no clamping touches: the pixels are copied through plain offsets from the centre,
// quarter by quarter, each quarter down the columns it writes (that measured faster than
// along its rows; no two pairs of such a tile write the same pixel, so the order is free).
void CopyTileUnclamped(const RotationTargets& t, const RotationTile& tile, const uint32_t* m, uint32_t* p) {
    const ptrdiff_t n = t.N;
    const uint32_t* mc = m + t.half * n + t.half;  // the centre pixel
    uint32_t* pc = p + t.half * n + t.half;
    for (int32_t i = tile.i0; i <= tile.i1; ++i) {
        const int32_t* s1 = tile.along + (i - tile.i0) * kTileStride - tile.j0;
        for (int32_t j = tile.j0; j <= tile.j1; ++j) pc[j * n + i] = mc[s1[j]];
        for (int32_t j = tile.j0; j <= tile.j1; ++j) pc[(1 - j) * n + 1 - i] = mc[n + 1 - s1[j]];
    }
    for (int32_t j = tile.j0; j <= tile.j1; ++j) {
        const int32_t* s4 = tile.across + (j - tile.j0) - tile.i0 * kTileStride;
        for (int32_t i = tile.i0; i <= tile.i1; ++i) pc[(1 - i) * n + j] = mc[n - s4[i * kTileStride]];
        for (int32_t i = tile.i0; i <= tile.i1; ++i) pc[i * n + 1 - j] = mc[1 + s4[i * kTileStride]];
    }
}

// The source words of an unclamped tile (RotationTile::along and across), once for the
// Sorvis it turns.
void TileSourceWords(const RotationTargets& t, RotationTile& tile) {
    const int32_t n = t.N;
    for (int32_t i = tile.i0; i <= tile.i1; ++i) {
        const int32_t row = (i - tile.i0) * kTileStride;
        for (int32_t k = row; k <= row + tile.j1 - tile.j0; ++k) {
            tile.along[k] = tile.rys[k] * n + tile.rxs[k];
            tile.across[k] = tile.rxs[k] * n - tile.rys[k];
        }
    }
}

// From N = 8 on the four pixels of a pair lie in four separate quarters, also after the
// clamping, and a pixel is written by several pairs only through the clamping of the last
// three i or j (i, j >= half - 2), which form a rectangle of pairs whose largest (i, j)
// writes last. The pairs go in square tiles (so the source reads of a tile stay in a small
// rotated window), tiles in the order i, j and pairs in a tile in the order i, j: that
// rectangle's largest pair still writes last. The last tile of each index reaches from at
// most half - 2 to half, so the rectangle lies in tiles of one band of i, and bands of i
// run on separate threads.
void RotateTiles(Engine& e, const RotationTargets& t, const RotatedOffsets& offsets) {
    const int32_t half = t.half;
    const int32_t tiles = (half - 3) / kRotationTile + 1;
    const bool wide = WideKernelsEnabled();
    auto first = [](int32_t k) { return 1 + k * kRotationTile; };
    auto last = [&](int32_t k) { return k == tiles - 1 ? half : first(k) + kRotationTile - 1; };
    ForEachRowBlock(
        0, tiles,
        [&](int32_t t0, int32_t t1) {
            RotationTile tile;
            for (int32_t ti = t0; ti < t1; ++ti) {
                tile.i0 = first(ti);
                tile.i1 = last(ti);
                for (int32_t tj = 0; tj < tiles; ++tj) {
                    tile.j0 = first(tj);
                    tile.j1 = last(tj);
                    const int32_t reach = TileOffsets(offsets, wide, tile);
                    // No clamping touches a tile whose pairs stay below half - 2 and whose
                    // offsets stay within half - 4.
                    const bool clamped = tile.i1 > half - 3 || tile.j1 > half - 3 || reach > half - 4;
                    if (!clamped) TileSourceWords(t, tile);
                    for (int k = 0; k < 3; ++k) {
                        if (!t.Turns(k)) continue;
                        const uint32_t* m = e.master[k].pixels.data();
                        uint32_t* p = e.placed[k].pixels.data();
                        if (!clamped) {
                            CopyTileUnclamped(t, tile, m, p);
                            continue;
                        }
                        for (int32_t i = tile.i0; i <= tile.i1; ++i)
                            for (int32_t j = tile.j0; j <= tile.j1; ++j)
                                WritePair(t, m, p, i, j, tile.Rx(i, j), tile.Ry(i, j));
                    }
                }
            }
        },
        1);
}

}  // namespace

SorviTurn SelectedTurn(const Engine& e) {
    SorviTurn turn;
    turn.sorvi = SelectedIndex(e);
    turn.all = e.multiMode == 1;
    turn.degrees = e.rotation[turn.sorvi];
    return turn;
}

void PreviewRotation(Engine& e, const SorviTurn& turn) {
    e.events->WorkBegins(EngineWork::RotationPreview);
    RotationTargets t;
    t.N = e.N;
    t.half = e.half;
    t.sel = std::clamp(turn.sorvi, 0, 2);
    t.multi = turn.all;
    if (WorkingImagesFit(e) && t.N >= 6) {
        RotationTables(e);
        const RotatedOffsets offsets(e, turn.degrees * kPreviewDegToRad);
        if (t.N < 8)
            RotateLiteral(e, t, offsets);
        else
            RotateTiles(e, t, offsets);
        ChainStep step;
        step.kind = ChainStep::kRotate;
        step.degrees = turn.degrees;
        step.preview = true;
        for (int k = 0; k < 3; ++k)
            if (t.Turns(k)) {
                e.placedChain[k] = e.masterChain[k];
                e.placedChain[k].steps.push_back(step);
            }
    }
    AssemblePanorama(e);
    e.events->WorkEnds(EngineWork::RotationPreview);
}

}  // namespace rr
