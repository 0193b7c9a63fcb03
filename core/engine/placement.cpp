#include "core/engine/placement.h"

#include <emmintrin.h>

#include <algorithm>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

// The offsets as one 16-bit lane each (blue, green, red, X = 0), for two pixels at a time.
__m128i OffsetLanes(int32_t blue, int32_t green, int32_t red) {
    const short b = static_cast<short>(SatS16(blue));
    const short g = static_cast<short>(SatS16(green));
    const short r = static_cast<short>(SatS16(red));
    return _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
}

// dst[i] = src[i] + offsets for `count` words, four pixels per step in 16-bit lanes.
void AddOffsetsRun(uint32_t* dst, const uint32_t* src, int32_t count, __m128i lanes) {
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), lanes);
        const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) {
        const __m128i p = _mm_cvtsi32_si128(static_cast<int>(src[i]));
        const __m128i s = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), lanes);
        dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    }
}

// Where Sorvi 2 or 3 at (X, Y) lands: source columns xsLo.. (count of them) of rows
// ysLo..ysHi; empty when nothing lands inside.
struct MovableSpan {
    bool empty = true;
    int32_t xsLo = 0, count = 0, ysLo = 0, ysHi = -1;
};

MovableSpan SpanOf(const Engine& e, const PixelImage& sorvi, int32_t X, int32_t Y) {
    MovableSpan span;
    const int32_t N = e.N;
    if (sorvi.width != N || sorvi.height < N || e.panorama.width != e.W || e.panorama.height < e.H) return span;
    // Source columns xs = 1..N-1 land on p = X + xs - 1; keep 2 <= p <= W - 1.
    const int64_t xsLo = std::max<int64_t>(1, 2 - int64_t(X) + 1);
    const int64_t xsHi = std::min<int64_t>(N - 1, int64_t(e.W) - 1 - X + 1);
    // Rows ys = 0..N-1 land on r = Y + ys; keep 2 <= r <= H - 1.
    const int64_t ysLo = std::max<int64_t>(0, 2 - int64_t(Y));
    const int64_t ysHi = std::min<int64_t>(N - 1, int64_t(e.H) - 1 - Y);
    if (xsLo > xsHi || ysLo > ysHi) return span;
    span.empty = false;
    span.xsLo = int32_t(xsLo);
    span.count = int32_t(xsHi - xsLo + 1);
    span.ysLo = int32_t(ysLo);
    span.ysHi = int32_t(ysHi);
    return span;
}

// Source rows [y0, y1) of Sorvi 2 or 3 (inside its span) into the panorama.
void PlaceMovableRows(Engine& e, const PixelImage& sorvi, int32_t X, int32_t Y, const MovableSpan& span, __m128i lanes,
                      int32_t y0, int32_t y1) {
    for (int32_t ys = y0; ys < y1; ++ys)
        AddOffsetsRun(e.panorama.Row(Y + ys) + (X + span.xsLo - 1), sorvi.Row(ys) + span.xsLo, span.count, lanes);
}

void PlaceMovable(Engine& e, const PixelImage& sorvi, int32_t X, int32_t Y) {
    ColourOffsets(e);
    const __m128i lanes = OffsetLanes(e.offsetBlue, e.offsetGreen, e.offsetRed);
    const MovableSpan span = SpanOf(e, sorvi, X, Y);
    if (span.empty) return;
    ForEachRowBlock(
        span.ysLo, span.ysHi + 1,
        [&](int32_t y0, int32_t y1) { PlaceMovableRows(e, sorvi, X, Y, span, lanes, y0, y1); }, 64);
}

bool Sorvi1Fits(const Engine& e) {
    const PixelImage& s = e.placed[0];
    return s.width == e.N && s.height >= e.N && e.panorama.width == e.W && e.panorama.height >= e.N;
}

// Rows [y0, y1) of Sorvi 1 into the same panorama rows.
void PlaceSorvi1Rows(Engine& e, __m128i lanes, int32_t y0, int32_t y1) {
    const int32_t N = e.N, half = e.half, W = e.W;
    const PixelImage& s = e.placed[0];
    for (int32_t ys = y0; ys < y1; ++ys) {
        uint32_t* row = e.panorama.Row(ys);
        const uint32_t* src = s.Row(ys);
        AddOffsetsRun(row + (W - half), src, half, lanes);    // left half -> right edge
        AddOffsetsRun(row, src + half, N - 1 - half, lanes);  // right half -> left edge
    }
}

}  // namespace

void ColourOffsets(Engine& e) {
    e.offsetRed = 128 - e.colourRed;
    e.offsetGreen = 128 - e.colourGreen;
    e.offsetBlue = 128 - e.colourBlue;
}

uint32_t AddOffsets(uint32_t pixel, int32_t blue, int32_t green, int32_t red) {
    uint32_t out;
    AddOffsetsRun(&out, &pixel, 1, OffsetLanes(blue, green, red));
    return out;
}

void AddOffsetsToRun(uint32_t* dst, const uint32_t* src, int32_t count, int32_t blue, int32_t green, int32_t red) {
    AddOffsetsRun(dst, src, count, OffsetLanes(blue, green, red));
}

void PlaceSorvi1(Engine& e) {
    ColourOffsets(e);
    const __m128i lanes = OffsetLanes(e.offsetBlue, e.offsetGreen, e.offsetRed);
    if (!Sorvi1Fits(e)) return;
    ForEachRowBlock(
        0, e.N, [&](int32_t y0, int32_t y1) { PlaceSorvi1Rows(e, lanes, y0, y1); }, 64);
}

void PlaceSorvisRows(Engine& e, int32_t r0, int32_t r1) {
    const __m128i lanes = OffsetLanes(e.offsetBlue, e.offsetGreen, e.offsetRed);
    if (Sorvi1Fits(e)) PlaceSorvi1Rows(e, lanes, std::max(r0, 0), std::min(r1, e.N));
    const struct {
        const PixelImage& sorvi;
        int32_t X, Y;
    } movable[2] = {{e.placed[1], e.X2, e.Y2}, {e.placed[2], e.X3, e.Y3}};
    for (const auto& m : movable) {
        const MovableSpan span = SpanOf(e, m.sorvi, m.X, m.Y);
        if (span.empty) continue;
        // Source rows ys whose panorama row Y + ys lies in [r0, r1) (in 64 bits: Y may be
        // anywhere).
        const int64_t lo = std::max<int64_t>(span.ysLo, int64_t(r0) - m.Y);
        const int64_t hi = std::min<int64_t>(int64_t(span.ysHi) + 1, int64_t(r1) - m.Y);
        if (lo < hi) PlaceMovableRows(e, m.sorvi, m.X, m.Y, span, lanes, int32_t(lo), int32_t(hi));
    }
}

void PlaceSorvi2(Engine& e) { PlaceMovable(e, e.placed[1], e.X2, e.Y2); }
void PlaceSorvi3(Engine& e) { PlaceMovable(e, e.placed[2], e.X3, e.Y3); }

void MoveSideways(Engine& e, int32_t dx) {
    if (e.selected == kSelectSorvi2) {
        e.X2 += dx;
        if (e.multiMode == 1) e.X3 += dx;
    } else if (e.selected == kSelectSorvi3) {
        e.X3 += dx;
        if (e.multiMode == 1) e.X2 += dx;
    }
}

void MoveUpDown(Engine& e, int32_t dy) {
    if (e.selected == kSelectSorvi2) e.Y2 += dy;
    if (e.selected == kSelectSorvi3) e.Y3 += dy;
}

void CapturePlacement(Settings& s, const Engine& e) {
    const double sixth = e.N / 6.0;
    s.live.xPosSorvi3 = nint(e.X3 - sixth);
    s.live.xPosSorvi2 = nint(e.X2 - (e.N - sixth));
}

bool SaveUserSettings(Settings& s, const Engine& e, const std::string& path, std::string* error) {
    CapturePlacement(s, e);
    return WriteSettingsRecord(s.live, path, error);
}

}  // namespace rr
