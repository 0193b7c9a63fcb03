#include "core/engine/transform.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/engine/pipeline.h"

namespace rr {

namespace {

// The weight constants of the cubic Lagrange interpolation through -1, 0, 1, 2.
constexpr float kA = 0.16667f;
constexpr float kB = 0.33333f;
constexpr float kC = 0.5f;
// Degrees to radians of the exact rotation, and the slightly smaller one of the preview.
constexpr float kDegToRad = 0.01745329f;
constexpr float kPreviewDegToRad = 0.01745154f;

// The lookup tables of a transform: the value table turns a channel byte into a float, the
// clamp table turns 16 k into the channel byte for an integer sum k.
struct Tables {
    float value[256];
    int32_t clamp[4096];
};

void BuildTables(Tables& t) {
    for (int i = 0; i < 256; ++i) t.value[i] = static_cast<float>(i);
    t.clamp[0] = 0;
    for (int i = 1; i < 4096; ++i) {
        const float x = static_cast<float>(static_cast<long double>(i) / 16.0L);
        if (x > 255.0f) {
            t.clamp[i] = 255;
        } else {
            const int32_t v = nint(static_cast<double>(x) + 0.5);
            t.clamp[i] = v > 255 ? 255 : v;
        }
    }
}

int32_t ClampFromTable(const Tables& t, int32_t k) {
    // 16 k < 0 gives 0 and 16 k > 4094 gives 255; k is tested first so 16 k cannot overflow.
    if (k < 0) return 0;
    if (k > 255) return 255;
    return t.clamp[16 * k];
}

// The per-column and per-row parts of the models, computed once per transform: model 0
// keeps the sines and cosines of a (per column) and b (per row) in double precision; the
// scaling models keep u per column and v per row.
struct ModelTables {
    std::vector<float> dxs, dys;           // dx per column, dy per row
    std::vector<double> sinA, cosA;        // model 0, per column
    std::vector<double> sinB, cosB;        // model 0, per row
    std::vector<float> uCol, vRow;         // models 2 and 4
};

// Model 0 of one pixel, from the column's and row's sines and cosines. Every named value is
// rounded to float32; the arithmetic inside one named value runs in double precision.
inline void ProjectFromTrig(double sa, double ca, double sb, double cb, float hls, float vls, float& u, float& v) {
    const float x = static_cast<float>(sa * sb);
    const float y = static_cast<float>(cb);
    const float z = static_cast<float>(ca * sb);
    const float rho = static_cast<float>(std::sqrt(double(x) * double(x) + double(y) * double(y)));
    const float q = rho == 0.0f ? 1.0f : static_cast<float>(std::atan(double(rho) / double(z)) / double(rho));
    u = static_cast<float>(double(x) * double(hls) * double(q));
    v = static_cast<float>(double(y) * double(vls) * double(q));
}

inline float AngleA(const Engine& e, float dx) { return static_cast<float>(double(dx) * double(e.radiansPerPixel)); }
inline float AngleB(const Engine& e, float dy) {
    return static_cast<float>(double(e.halfPi) - double(dy) * double(e.radiansPerPixel));
}

// nint for |v| < 2^31: the conversion instruction rounds in the default mode, halves to
// even, exactly as nearbyint does, without a library call.
inline int32_t NintFast(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

int32_t SelectedIndex(const Engine& e) { return std::clamp(e.selected - kSelectSorvi1, 0, 2); }

struct Job {
    const Engine* e;
    const TransformRequest* req;
    const ModelTables* mt;
    int32_t model;
    float csx, csy;
    size_t srcStride, dstStride;
    double cosPhi, sinPhi;  // model 1
};

inline void Weights(float t, float w[4]) {
    w[3] = (t * t - 1.0f) * t * kA;
    w[2] = ((1.0f - t) * t * kC + 1.0f) * t;
    w[1] = ((kC * t - 1.0f) * t - kC) * t + 1.0f;
    w[0] = ((-kA * t + kC) * t - kB) * t;
}

// Sum over the four pixels of one neighbourhood row, each channel in its own float lane.
inline __m128 RowSum(const uint32_t* p, const float w[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(px, zero);
    const __m128i hi = _mm_unpackhi_epi8(px, zero);
    const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    __m128 s = _mm_setzero_ps();
    s = _mm_add_ps(s, _mm_mul_ps(p0, _mm_set1_ps(w[0])));
    s = _mm_add_ps(s, _mm_mul_ps(p1, _mm_set1_ps(w[1])));
    s = _mm_add_ps(s, _mm_mul_ps(p2, _mm_set1_ps(w[2])));
    s = _mm_add_ps(s, _mm_mul_ps(p3, _mm_set1_ps(w[3])));
    return s;
}

// Samples the 4 x 4 neighbourhood whose bottom-left word is `p` and returns the channel
// bytes B, G, R in the low three bytes (X byte 0).
inline uint32_t Sample(const uint32_t* p, size_t stride, float tx, float ty) {
    float wx[4], wy[4];
    Weights(tx, wx);
    Weights(ty, wy);
    __m128 total = _mm_setzero_ps();
    for (int r = 0; r < 4; ++r) total = _mm_add_ps(total, _mm_mul_ps(RowSum(p + r * stride, wx), _mm_set1_ps(wy[r])));
    // k = nint(total) (the default rounding mode rounds halves to even); the clamp table
    // maps k <= 0 to 0, k >= 255 to 255 and any other k to the even one of k and k + 1,
    // which is k + (k & 1) saturated into a byte.
    __m128i k = _mm_cvtps_epi32(total);
    k = _mm_add_epi32(k, _mm_and_si128(k, _mm_set1_epi32(1)));
    const __m128i w16 = _mm_packs_epi32(k, k);
    const __m128i b8 = _mm_packus_epi16(w16, w16);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(b8)) & 0x00FFFFFFu;
}

inline void MapOffset(const Job& j, int32_t x, int32_t y, float dx, float dy, float& u, float& v) {
    switch (j.model) {
        case kModelProjection:
            ProjectFromTrig(j.mt->sinA[x], j.mt->cosA[x], j.mt->sinB[y], j.mt->cosB[y], j.e->horzLensScale,
                            j.e->vertLensScale, u, v);
            break;
        case kModelRotation:
            u = static_cast<float>(double(dx) * j.cosPhi - double(dy) * j.sinPhi);
            v = static_cast<float>(double(dx) * j.sinPhi + double(dy) * j.cosPhi);
            break;
        default:  // the two scalings
            u = j.mt->uCol[x];
            v = j.mt->vRow[y];
            break;
    }
}

void TransformRow(const Job& j, int32_t y) {
    const TransformRequest& r = *j.req;
    const float dy = j.mt->dys[y];
    const int32_t sw = r.srcWidth, sh = r.srcHeight;
    const size_t rowStart = static_cast<size_t>(y) * j.dstStride;
    if (rowStart >= r.dstWords) return;
    uint32_t* dstRow = r.dst + rowStart;
    const size_t dstLimit = r.dstWords - rowStart;  // words from dstRow on
    for (int32_t x = 0; x < r.dstWidth; ++x) {
        float u, v;
        MapOffset(j, x, y, j.mt->dxs[x], dy, u, v);
        const double sx = double(j.csx) + double(u);
        const double sy = double(j.csy) + double(v);
        // A coordinate far outside the source (or not a number) has no neighbourhood.
        if (!(sx > -8.0 && sx < double(sw) + 8.0 && sy > -8.0 && sy < double(sh) + 8.0)) continue;
        const int32_t ix = NintFast(sx), iy = NintFast(sy);
        const int32_t x0 = ix - 1, y0 = iy - 1;
        if (x0 < 0 || x0 > sw - 4 || y0 < 0 || y0 > sh - 4) continue;
        const size_t first = static_cast<size_t>(y0) * j.srcStride + static_cast<size_t>(x0);
        if (first + 3 * j.srcStride + 4 > r.srcWords || static_cast<size_t>(x) >= dstLimit) continue;
        const float tx = static_cast<float>(sx - ix);
        const float ty = static_cast<float>(sy - iy);
        const uint32_t bgr = Sample(r.src + first, j.srcStride, tx, ty);
        dstRow[x] = (dstRow[x] & 0xFF000000u) | bgr;
    }
}

void ReportProgress(Engine& e, double fractionDone) {
    if (e.hooks.progress) e.hooks.progress(fractionDone);
}

}  // namespace

std::array<float, 4> LagrangeWeights(float t) {
    float w[4];
    Weights(t, w);
    return {w[0], w[1], w[2], w[3]};
}

uint8_t ClampChannel(float total) {
    Tables t;
    BuildTables(t);
    return static_cast<uint8_t>(ClampFromTable(t, nintf(total)));
}

void ProjectOffset(const Engine& e, float dx, float dy, float& u, float& v) {
    const double a = AngleA(e, dx), b = AngleB(e, dy);
    ProjectFromTrig(std::sin(a), std::cos(a), std::sin(b), std::cos(b), e.horzLensScale, e.vertLensScale, u, v);
}

TransformRequest WholeImageRequest(const PixelImage& src, PixelImage& dst) {
    TransformRequest r;
    r.dstWidth = dst.width;
    r.dstHeight = dst.height;
    r.dstRowBytes = 4 * dst.width;
    r.dst = dst.pixels.data();
    r.dstWords = dst.pixels.size();
    r.srcWidth = src.width;
    r.srcHeight = src.height;
    r.srcRowBytes = 4 * src.width;
    r.src = src.pixels.data();
    r.srcWords = src.pixels.size();
    return r;
}

TransformRequest LogoBandRequest(const uint32_t* logo, size_t logoWords, int32_t logoWidth, int32_t logoHeight,
                                 uint32_t* buffer, size_t bufferWords, int32_t panoramaWidth, int32_t bandHeight,
                                 float scale) {
    TransformRequest r;
    r.dstWidth = panoramaWidth + 4;
    r.dstHeight = bandHeight;
    r.dstRowBytes = 4 * panoramaWidth;
    r.dst = buffer;
    r.dstWords = bufferWords;
    r.srcWidth = logoWidth + 4;
    r.srcHeight = logoHeight;
    r.srcRowBytes = 4 * logoWidth;
    r.src = logo;
    r.srcWords = logoWords;
    r.scale = scale;
    return r;
}

void TransformImage(Engine& e, const TransformRequest& req) {
    if (req.dstWidth <= 0 || req.dstHeight <= 0 || req.srcWidth <= 0 || req.srcHeight <= 0 || !req.dst || !req.src ||
        req.dstRowBytes <= 0 || req.srcRowBytes <= 0 || req.srcWidth > 32767 || req.srcHeight > 32767)
        return;
    const float csx = static_cast<float>(req.srcWidth) / 2.0f - 0.5f;
    const float csy = static_cast<float>(req.srcHeight) / 2.0f - 0.5f;
    const float cdx = static_cast<float>(req.dstWidth) / 2.0f - 0.5f;
    const float cdy = static_cast<float>(req.dstHeight) / 2.0f - 0.5f;

    ModelTables mt;
    mt.dxs.resize(req.dstWidth);
    mt.dys.resize(req.dstHeight);
    for (int32_t x = 0; x < req.dstWidth; ++x) mt.dxs[x] = static_cast<float>(x) - cdx;
    for (int32_t y = 0; y < req.dstHeight; ++y) mt.dys[y] = static_cast<float>(y) - cdy;

    Job job{};
    job.e = &e;
    job.req = &req;
    job.mt = &mt;
    job.model = e.projectionModel;
    job.csx = csx;
    job.csy = csy;
    job.srcStride = static_cast<size_t>(req.srcRowBytes / 4);
    job.dstStride = static_cast<size_t>(req.dstRowBytes / 4);
    switch (job.model) {
        case kModelProjection:
            mt.sinA.resize(req.dstWidth);
            mt.cosA.resize(req.dstWidth);
            mt.sinB.resize(req.dstHeight);
            mt.cosB.resize(req.dstHeight);
            for (int32_t x = 0; x < req.dstWidth; ++x) {
                const double a = AngleA(e, mt.dxs[x]);
                mt.sinA[x] = std::sin(a);
                mt.cosA[x] = std::cos(a);
            }
            for (int32_t y = 0; y < req.dstHeight; ++y) {
                const double b = AngleB(e, mt.dys[y]);
                mt.sinB[y] = std::sin(b);
                mt.cosB[y] = std::cos(b);
            }
            break;
        case kModelRotation: {
            const float phi = e.rotation[SelectedIndex(e)] * kDegToRad;
            job.cosPhi = std::cos(double(phi));
            job.sinPhi = std::sin(double(phi));
            break;
        }
        default: {
            float sxf = 1.0f, syf = 1.0f;
            if (job.model == kModelLoadingScale) {
                sxf = e.loadScaleX;
                syf = e.loadScaleY;
            } else if (job.model == kModelUniformScale) {
                sxf = syf = req.scale;
            } else {
                return;  // no such model
            }
            mt.uCol.resize(req.dstWidth);
            mt.vRow.resize(req.dstHeight);
            for (int32_t x = 0; x < req.dstWidth; ++x) mt.uCol[x] = mt.dxs[x] * sxf;
            for (int32_t y = 0; y < req.dstHeight; ++y) mt.vRow[y] = mt.dys[y] * syf;
            break;
        }
    }

    // Rows that overlap (a row length shorter than the width: the last pixels of a row are
    // the first of the next) depend on the order of writing and run serially.
    const bool serial = req.dstRowBytes / 4 < req.dstWidth || req.srcRowBytes / 4 < req.srcWidth;
    auto rows = [&job](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) TransformRow(job, y);
    };
    if (e.progressRows < 0 || e.progressRows >= 64) e.progressRows = 0;
    const int32_t span = std::max(1, req.dstHeight - 1);
    int32_t y = 0;
    while (y < req.dstHeight) {
        // Work up to the row at which the 64-row counter next reports.
        const int32_t yEnd = std::min(req.dstHeight, y + (64 - e.progressRows));
        if (serial)
            rows(y, yEnd);
        else
            ForEachRowBlock(y, yEnd, rows, 8);
        e.progressRows += yEnd - y;
        if (e.progressRows >= 64) {
            e.progressRows = 0;
            ReportProgress(e, double(yEnd - 1) / span);
            if (e.hooks.processPending) e.hooks.processPending();
        }
        y = yEnd;
    }
    if (e.hooks.progressEnded) e.hooks.progressEnded();
}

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
    ForEachRowBlock(0, N, [&](int32_t y0, int32_t y1) {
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
    }, 8);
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
    ForEachRowBlock(1, half + 1, [&](int32_t i0, int32_t i1) {
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = 1; j <= half; ++j) {
                const size_t idx = size_t(i - 1) * half + (j - 1);
                c.radius[idx] = static_cast<float>(std::sqrt(double(i) * i + double(j) * j));
                c.angle[idx] = std::atan2(double(j), double(i));
            }
    }, 8);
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
        // Bands of rows, copied in tiles of columns: a tile's source pixels lie close
        // together, so the copies stay within a few pages of each master.
        constexpr int32_t kBand = 16, kTile = 64;
        const int32_t bands = (N + kBand - 1) / kBand;
        ForEachRowBlock(0, bands, [&](int32_t b0, int32_t b1) {
            std::vector<uint32_t> from(static_cast<size_t>(kBand) * N);
            for (int32_t band = b0; band < b1; ++band) {
                const int32_t y0 = band * kBand, y1 = std::min(N, y0 + kBand);
                for (int32_t y = y0; y < y1; ++y) {
                    const float fy = static_cast<float>(cosB[y]);
                    const float* q = qs.data() + size_t(y) * N;
                    uint32_t* f = from.data() + size_t(y - y0) * N;
                    for (int32_t x = 0; x < N; ++x) {
                        // u and v exactly as model 0 forms them (see ProjectFromTrig).
                        const float fx = static_cast<float>(sinA[x] * sinB[y]);
                        const float u = static_cast<float>(double(fx) * hls * double(q[x]));
                        const float v = static_cast<float>(double(fy) * vls * double(q[x]));
                        const double su = std::clamp(double(u), -1.0e9, 1.0e9);
                        const double sv = std::clamp(double(v), -1.0e9, 1.0e9);
                        const int32_t sc = std::clamp(NintFast(su) + half, 0, N - 1);
                        const int32_t sr = std::clamp(NintFast(sv) + half, 0, N - 1);
                        f[x] = static_cast<uint32_t>(sr * N + sc);
                    }
                }
                for (int32_t x0 = 0; x0 < N; x0 += kTile) {
                    const int32_t x1 = std::min(N, x0 + kTile);
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t* src = e.master[k].pixels.data();
                        for (int32_t y = y0; y < y1; ++y) {
                            const uint32_t* f = from.data() + size_t(y - y0) * N;
                            uint32_t* dst = e.placed[k].Row(y);
                            for (int32_t x = x0; x < x1; ++x) dst[x] = src[f[x]];
                        }
                    }
                }
            }
        }, 1);
    }
    AssemblePanorama(e);
}

void PreviewRotation(Engine& e) {
    if (e.hooks.setPriority) e.hooks.setPriority(PriorityClass::High);
    const int32_t N = e.N, half = e.half;
    const int sel = SelectedIndex(e);
    if (WorkingImagesFit(e) && N >= 6) {
        RotationTables(e);
        const float phi = e.rotation[sel] * kPreviewDegToRad;
        const PreviewCache& c = e.previewCache;
        // The rotated offset (rx, ry) of pair (i, j), as nint(r cos alpha), nint(r sin alpha)
        // with alpha = angle + phi rounded to float.
        auto exactOffset = [&](int32_t i, int32_t j, int32_t& rx, int32_t& ry) {
            const size_t idx = size_t(i - 1) * half + (j - 1);
            const double r = c.radius[idx];
            const float alpha = static_cast<float>(c.angle[idx] + double(phi));
            rx = NintFast(std::clamp(r * std::cos(double(alpha)), -1.0e9, 1.0e9));
            ry = NintFast(std::clamp(r * std::sin(double(alpha)), -1.0e9, 1.0e9));
        };
        // The same without a library call: alpha = angle + phi + d with a tiny d (the float
        // rounding), the cosine and sine of angle + phi come from i, j and phi by the addition
        // theorem, and a second-order Taylor step covers d. That lies within about 1e-10
        // pixel of r cos(alpha) and r sin(alpha); only a value within 1e-6 of a half, where
        // the rounding could differ, is computed exactly. For |phi| > 4 (d grows) every pair
        // is computed exactly.
        const bool fast = std::fabs(double(phi)) <= 4.0;
        const double cphi = std::cos(double(phi)), sphi = std::sin(double(phi));
        auto nearHalf = [](double x) { return std::fabs(x - std::floor(x) - 0.5) < 1.0e-6; };
        auto offset = [&](int32_t i, int32_t j, int32_t& rx, int32_t& ry) {
            if (!fast) return exactOffset(i, j, rx, ry);
            const size_t idx = size_t(i - 1) * half + (j - 1);
            const double r = c.radius[idx];
            const double sum = c.angle[idx] + double(phi);
            const double d = double(static_cast<float>(sum)) - sum;
            const double inv = 1.0 / std::sqrt(double(i) * i + double(j) * j);
            const double cs = (double(i) * cphi - double(j) * sphi) * inv;
            const double sn = (double(i) * sphi + double(j) * cphi) * inv;
            const double h = 0.5 * d * d;
            const double x = r * (cs - sn * d - cs * h);
            const double y = r * (sn + cs * d - sn * h);
            if (nearHalf(x) || nearHalf(y) || !(std::fabs(d) < 1.0e-6)) return exactOffset(i, j, rx, ry);
            rx = NintFast(x);
            ry = NintFast(y);
        };
        auto src = [N](int32_t v) { return std::clamp(v, 3, N - 3); };
        auto dst = [N](int32_t v) { return std::clamp(v, 1, N - 3); };
        // The four pixels of pair (i, j) with offset (rx, ry), one per quarter.
        auto writePair = [&](const uint32_t* m, uint32_t* p, int32_t i, int32_t j, int32_t rx, int32_t ry) {
            const size_t n = size_t(N);
            p[size_t(dst(half + j)) * n + dst(half + i)] = m[size_t(src(half + ry)) * n + src(half + rx)];
            p[size_t(dst(half + 1 - j)) * n + dst(half + 1 - i)] = m[size_t(src(half + 1 - ry)) * n + src(half + 1 - rx)];
            p[size_t(dst(half + 1 - i)) * n + dst(half + j)] = m[size_t(src(half + 1 - rx)) * n + src(half + ry)];
            p[size_t(dst(half + i)) * n + dst(half + 1 - j)] = m[size_t(src(half + rx)) * n + src(half + 1 - ry)];
        };
        const bool multi = e.multiMode == 1;
        if (N < 8) {
            // The quarters may meet: the literal order, pair after pair.
            for (int32_t i = 1; i <= half; ++i)
                for (int32_t j = 1; j <= half; ++j) {
                    int32_t rx, ry;
                    exactOffset(i, j, rx, ry);
                    for (int k = 0; k < 3; ++k)
                        if (multi || k == sel) writePair(e.master[k].pixels.data(), e.placed[k].pixels.data(), i, j, rx, ry);
                }
        } else {
            // From N = 8 on the four pixels of a pair lie in four separate quarters, also
            // after the clamping, and a pixel is written by several pairs only through the
            // clamping of the last three i or j (i, j >= half - 2), which form a rectangle of
            // pairs whose largest (i, j) writes last. The pairs go in square tiles (so the
            // source reads of a tile stay in a small rotated window), tiles in the order i, j
            // and pairs in a tile in the order i, j: that rectangle's largest pair still writes
            // last. The last tile of each index reaches from at most half - 2 to half, so the
            // rectangle lies in tiles of one band of i, and bands of i run on separate threads.
            constexpr int32_t kTile = 32;
            const int32_t tiles = (half - 3) / kTile + 1;
            auto first = [](int32_t t) { return 1 + t * kTile; };
            auto last = [&](int32_t t) { return t == tiles - 1 ? half : first(t) + kTile - 1; };
            ForEachRowBlock(0, tiles, [&](int32_t t0, int32_t t1) {
                constexpr int32_t kMax = kTile + 3;
                int32_t rxs[kMax * kMax], rys[kMax * kMax];
                for (int32_t ti = t0; ti < t1; ++ti) {
                    const int32_t i0 = first(ti), i1 = last(ti);
                    for (int32_t tj = 0; tj < tiles; ++tj) {
                        const int32_t j0 = first(tj), j1 = last(tj);
                        int32_t reach = 0;  // the largest |rx|, |ry| of the tile
                        for (int32_t i = i0; i <= i1; ++i)
                            for (int32_t j = j0; j <= j1; ++j) {
                                int32_t& rx = rxs[(i - i0) * kMax + (j - j0)];
                                int32_t& ry = rys[(i - i0) * kMax + (j - j0)];
                                offset(i, j, rx, ry);
                                reach = std::max({reach, std::abs(rx), std::abs(ry)});
                            }
                        // No clamping touches a tile whose pairs stay below half - 2 and
                        // whose offsets stay within half - 4: there the pixels are copied
                        // through plain offsets from the centre, quarter by quarter.
                        const bool clamped = i1 > half - 3 || j1 > half - 3 || reach > half - 4;
                        for (int k = 0; k < 3; ++k) {
                            if (!multi && k != sel) continue;
                            const uint32_t* m = e.master[k].pixels.data();
                            uint32_t* p = e.placed[k].pixels.data();
                            if (clamped) {
                                for (int32_t i = i0; i <= i1; ++i)
                                    for (int32_t j = j0; j <= j1; ++j)
                                        writePair(m, p, i, j, rxs[(i - i0) * kMax + (j - j0)],
                                                  rys[(i - i0) * kMax + (j - j0)]);
                                continue;
                            }
                            const ptrdiff_t n = N;
                            const uint32_t* mc = m + half * n + half;  // the centre pixel
                            uint32_t* pc = p + half * n + half;
                            for (int32_t i = i0; i <= i1; ++i) {
                                const int32_t* tx = rxs + (i - i0) * kMax - j0;
                                const int32_t* ty = rys + (i - i0) * kMax - j0;
                                for (int32_t j = j0; j <= j1; ++j) pc[j * n + i] = mc[ty[j] * n + tx[j]];
                                for (int32_t j = j0; j <= j1; ++j)
                                    pc[(1 - j) * n + 1 - i] = mc[(1 - ty[j]) * n + 1 - tx[j]];
                                for (int32_t j = j0; j <= j1; ++j) pc[(1 - i) * n + j] = mc[(1 - tx[j]) * n + ty[j]];
                                for (int32_t j = j0; j <= j1; ++j) pc[i * n + 1 - j] = mc[tx[j] * n + 1 - ty[j]];
                            }
                        }
                    }
                }
            }, 1);
        }
    }
    if (e.hooks.showSelectedValues) e.hooks.showSelectedValues();
    AssemblePanorama(e);
    if (e.hooks.setPriority) e.hooks.setPriority(PriorityClass::Normal);
}

}  // namespace rr
