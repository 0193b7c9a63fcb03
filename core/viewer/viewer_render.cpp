// The viewer's fixed-point renderer. Rays are integer vectors scaled by K = 131072 / fov; the
// two arctangents and the horizontal length come from 4097-entry tables indexed by a ratio
// scaled to 4096, and the bilinear weights are 8-bit fractions.

#include "core/viewer/viewer_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/image/cpu_features.h"
#include "core/image/numerics.h"
#include "core/viewer/viewer_render_wide.h"

namespace rr {

namespace {

constexpr int32_t kTableSteps = 4096;

/// AngleOf on raw table pointers; the index is kept inside the table whatever the input.
inline int32_t Angle(const int32_t* angle, int32_t Q, int32_t T, int32_t a, int32_t b) {
    if (b > 0) {
        if (a > 0) {
            const uint32_t ua = static_cast<uint32_t>(a);
            return angle[std::min<uint32_t>((ua * 4096u) / (ua + static_cast<uint32_t>(b)), kTableSteps)];
        }
        const uint32_t na = 0u - static_cast<uint32_t>(a);
        return -angle[std::min<uint32_t>((na * 4096u) / (static_cast<uint32_t>(b) + na), kTableSteps)];
    }
    if (b == 0) return a > 0 ? Q : -Q;
    const uint32_t nb = 0u - static_cast<uint32_t>(b);
    if (a < 0) {
        const uint32_t na = 0u - static_cast<uint32_t>(a);
        return angle[std::min<uint32_t>((na * 4096u) / (na + nb), kTableSteps)] - T;
    }
    const uint32_t ua = static_cast<uint32_t>(a);
    return T - angle[std::min<uint32_t>((ua * 4096u) / (ua + nb), kTableSteps)];
}

/// True when the tables and the recorded panorama values match `panorama`.
bool CanRender(const ViewerState& v, const PixelImage& panorama) {
    const int32_t W = v.panoWidth, H = v.panoHeight;
    return W > 0 && H > 0 && panorama.width == W && panorama.height == H &&
           panorama.pixels.size() >= static_cast<size_t>(W) * static_cast<size_t>(H) && v.tables.builtFor == W &&
           v.tables.angle.size() == kTableSteps + 1 && v.tables.root.size() == kTableSteps + 1 &&
           v.tables.product.size() == 65536 &&
           v.frame.size() >= static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
}

}  // namespace

void SetViewerSize(ViewerState& v, int32_t width, int32_t height) {
    constexpr int32_t kWords = kViewerFrameBytes / 4;
    width = std::clamp(width, 1, kWords);
    height = std::clamp(height, 1, kWords / width);
    v.width = width;
    v.height = height;
    v.x0 = -((width - 1) / 2);
    v.x1 = v.x0 + width - 1;
    v.y0 = -(height / 2);
    v.y1 = v.y0 + height - 1;
    if (v.frame.size() < static_cast<size_t>(kWords)) v.frame.resize(kWords, 0u);
}

void ResetViewer(ViewerState& v, int32_t panoWidth, int32_t panoHeight) {
    v.panoWidth = panoWidth;
    v.panoHeight = panoHeight;
    v.panoRowBytes = 4 * panoWidth;
    v.fov = 65.0f;
    v.yaw = -90.0f;
    v.pitch = 0.0f;
    v.moving = v.zoomIn = v.zoomOut = 0;
    SetViewerSize(v, v.width, v.height);
}

void BuildViewerTables(ViewerState& v) {
    ViewerTables& t = v.tables;
    const int32_t W = v.panoWidth;
    t.angle.assign(kTableSteps + 1, 0);
    t.root.assign(kTableSteps + 1, 0);
    t.product.assign(65536, 0);
    const float m = static_cast<float>(W / (2.0 * kPi));
    const float step = 1.0f / 4096.0f;
    float f = step;  // f(i) = (i + 1) / 4096, accumulated in float32
    for (int32_t i = 0; i < kTableSteps; ++i) {
        const double fd = f;
        const double q = 1.0 - fd;
        const double at = q == 0.0 ? kPi / 2.0 : std::atan(fd / q);
        t.angle[i] = nint(static_cast<double>(m) * at * 256.0 + 0.5);
        t.root[i] = nint(4096.0 * std::sqrt(fd * fd + 1.0));
        f += step;
    }
    t.angle[kTableSteps] = nint(static_cast<double>(m) * (kPi / 2.0) * 256.0 + 0.5);
    t.root[kTableSteps] = nint(4096.0 * std::sqrt(2.0));
    for (int32_t j = 0; j < 256; ++j)
        for (int32_t k = 0; k < 256; ++k) t.product[j * 256 + k] = j * k;
    t.quarter = 64 * W;
    t.halfTurn = 128 * W;
    t.builtFor = W;
}

int32_t AngleOf(const ViewerTables& t, int32_t a, int32_t b) {
    if (t.angle.size() != kTableSteps + 1) return 0;
    return Angle(t.angle.data(), t.quarter, t.halfTurn, a, b);
}

void RayAngles(const ViewerTables& t, const int32_t M[9], int32_t x, int32_t y, int32_t& L, int32_t& F) {
    // 32-bit arithmetic that wraps around, as the processor's does.
    auto mac = [](int32_t m, int32_t a, int32_t n, int32_t b, int32_t c) {
        return static_cast<int32_t>(static_cast<uint32_t>(m) * static_cast<uint32_t>(a) +
                                    static_cast<uint32_t>(n) * static_cast<uint32_t>(b) + static_cast<uint32_t>(c));
    };
    const int32_t X = mac(M[0], x, M[1], y, M[2]);
    const int32_t Y = mac(M[4], y, 0, 0, M[5]);
    const int32_t Z = mac(M[6], x, M[7], y, M[8]);
    L = AngleOf(t, X, Z);
    const int64_t u = std::abs(static_cast<int64_t>(X)), w = std::abs(static_cast<int64_t>(Z));
    int64_t h;
    if (w > u)
        h = (w * t.root[(u * 4096) / w]) / 4096;
    else
        h = u == 0 ? 0 : (u * t.root[(w * 4096) / u]) / 4096;
    F = AngleOf(t, Y, static_cast<int32_t>(h));
}

void ComputeViewMatrix(float a, float b, float f, float C[9]) {
    const double ca = std::cos(static_cast<double>(a)), sa = std::sin(static_cast<double>(a));
    const double cb = std::cos(static_cast<double>(b)), sb = std::sin(static_cast<double>(b));
    const double fd = f;
    C[0] = static_cast<float>(cb / fd);
    C[1] = static_cast<float>(sb * sa / fd);
    C[2] = static_cast<float>(sb * ca);
    C[3] = 0.0f;
    C[4] = static_cast<float>(ca / fd);
    C[5] = static_cast<float>(-sa);
    C[6] = static_cast<float>(-sb / fd);
    C[7] = static_cast<float>(cb * sa / fd);
    C[8] = static_cast<float>(cb * ca);
}

void PrepareViewerMatrix(ViewerState& v) {
    const float fov = static_cast<float>(static_cast<double>(v.fov) * kPi / 180.0);
    const float f = static_cast<float>(v.width / (2.0 * std::tan(static_cast<double>(fov) / 2.0)));
    const float a = static_cast<float>(static_cast<double>(v.pitch) * kPi / 180.0);
    const float b = static_cast<float>(static_cast<double>(v.yaw) * kPi / 180.0);
    ComputeViewMatrix(a, b, f, v.C);
    const float K = static_cast<float>(131072.0 / (fov > 0.3f ? static_cast<double>(fov) : 0.3));
    for (int i = 0; i < 9; ++i) v.M[i] = nint(static_cast<double>(v.C[i]) * K + 0.5);
}

namespace {

/// Row buffers of the fast render: the table indices, lengths and angles of one picture row,
/// and the wide sampler's square offsets.
struct RowScratch {
    std::vector<int32_t> X, Z, idxL, idxH, h, idxF, L, F, wide;
    void Size(int32_t n) {
        for (auto* a : {&X, &Z, &idxL, &idxH, &h, &idxF, &L, &F}) a->resize(static_cast<size_t>(n));
        wide.resize(3 * static_cast<size_t>(n));
    }
};

/// floor(n * 4096 / d) for 0 <= n <= d, d < 2^33, through a double division: the quotient
/// of two integers below 2^45 and 2^33 is never closer than 1/d to an integer it is not,
/// while the division's rounding error stays below 2^-40, so the truncation is exact.
inline int32_t RatioIndex(double n, double d) { return static_cast<int32_t>((n * 4096.0) / (d > 0.0 ? d : 1.0)); }

/// Table indices of a run of rays: the longitude's ratio |X| / (|X| + |Z|) and the ratio of
/// the smaller to the larger of |X| and |Z| for the horizontal length. Branch-free so that
/// the compiler vectorises it.
void LongitudeIndices(int32_t n, int32_t X, int32_t dX, int32_t Z, int32_t dZ, int32_t* xs, int32_t* zs, int32_t* idxL,
                      int32_t* idxH) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = X + i * dX, z = Z + i * dZ;
        xs[i] = x;
        zs[i] = z;
        const double u = std::abs(static_cast<double>(x)), w = std::abs(static_cast<double>(z));
        idxL[i] = RatioIndex(u, u + w);
        idxH[i] = RatioIndex(std::min(u, w), std::max(u, w));
    }
}

/// Latitude indices |Y| / (|Y| + h) of a run of rays with one Y.
void LatitudeIndices(int32_t n, int32_t Y, const int32_t* h, int32_t* idxF) {
    const double y = std::abs(static_cast<double>(Y));
    for (int32_t i = 0; i < n; ++i) idxF[i] = RatioIndex(y, y + static_cast<double>(h[i]));
}

/// Bilinear sample at column c, row r (inside the panorama) with 8-bit fractions fx, fy; the
/// weights sum to 255. The right neighbour of the last column is column 0, the upper
/// neighbour of the top row the top row itself.
inline uint32_t SampleBilinear(const uint32_t* pano, int32_t W, int32_t H, int32_t c, int32_t r, uint32_t fx,
                               uint32_t fy) {
    const uint32_t* row0 = pano + static_cast<size_t>(r) * W;
    const uint32_t* row1 = r + 1 < H ? row0 + W : row0;
#if defined(__SSE2__)
    // The four channels of a pixel pair in 16-bit lanes: (P00 | P10) and (P01 | P11).
    const __m128i zero = _mm_setzero_si128();
    __m128i top, bottom;
    if (c + 1 < W) {
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + c));
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + c));
    } else {
        bottom = _mm_set_epi32(0, 0, static_cast<int>(row0[0]), static_cast<int>(row0[c]));
        top = _mm_set_epi32(0, 0, static_cast<int>(row1[0]), static_cast<int>(row1[c]));
    }
    bottom = _mm_unpacklo_epi8(bottom, zero);
    top = _mm_unpacklo_epi8(top, zero);
    // Horizontal weights (255 - fx) for the left pixel, fx for the right: products < 65536.
    const __m128i wx = _mm_set_epi16(short(fx), short(fx), short(fx), short(fx), short(255 - fx), short(255 - fx),
                                     short(255 - fx), short(255 - fx));
    bottom = _mm_mullo_epi16(bottom, wx);
    top = _mm_mullo_epi16(top, wx);
    const __m128i i0 = _mm_srli_epi16(_mm_add_epi16(bottom, _mm_srli_si128(bottom, 8)), 4);
    const __m128i i1 = _mm_srli_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), 4);
    // Vertical step as multiply-adds of (I0, I1) pairs with ((255 - fy) 16, fy 16).
    const short wy0 = short((255 - fy) * 16), wy1 = short(fy * 16);
    const __m128i wy = _mm_set_epi16(wy1, wy0, wy1, wy0, wy1, wy0, wy1, wy0);
    const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(i0, i1), wy), 16);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
#else
    const int32_t c1 = c + 1 < W ? c + 1 : 0;
    const uint32_t p00 = row0[c], p10 = row0[c1], p01 = row1[c], p11 = row1[c1];
    const uint32_t gx = 255u - fx, gy = (255u - fy) * 16u, fy16 = fy * 16u;
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t i0 = (((p00 >> shift) & 255u) * gx + ((p10 >> shift) & 255u) * fx) >> 4;
        const uint32_t i1 = (((p01 >> shift) & 255u) * gx + ((p11 >> shift) & 255u) * fx) >> 4;
        result |= ((i0 * gy + i1 * fy16) >> 16) << shift;
    }
    return result;
#endif
}

/// The signed angle from the table entry t of |a| / (|a| + |b|), by the signs of a and b.
inline int32_t SignedAngle(int32_t t, int32_t Q, int32_t T, int32_t a, int32_t b) {
    if (b > 0) return a > 0 ? t : -t;
    if (b == 0) return a > 0 ? Q : -Q;
    return a < 0 ? t - T : T - t;
}

/// Longitude L and latitude F of the n rays of a row (the plain pass): indices first,
/// branch-free so that the compiler vectorises them, then the table reads and signs.
void RowAnglesPlain(int32_t n, int32_t X, int32_t dX, int32_t Z, int32_t dZ, int32_t Y, const int32_t* angle,
                    const int32_t* root, int32_t Q, int32_t T, RowScratch& s) {
    LongitudeIndices(n, X, dX, Z, dZ, s.X.data(), s.Z.data(), s.idxL.data(), s.idxH.data());
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t u = static_cast<uint32_t>(std::abs(s.X[i]));
        const uint32_t w = static_cast<uint32_t>(std::abs(s.Z[i]));
        s.h[i] = static_cast<int32_t>((std::max(u, w) * static_cast<uint32_t>(root[s.idxH[i]])) / 4096u);
    }
    LatitudeIndices(n, Y, s.h.data(), s.idxF.data());
    for (int32_t i = 0; i < n; ++i) {
        s.L[i] = SignedAngle(angle[s.idxL[i]], Q, T, s.X[i], s.Z[i]);
        s.F[i] = SignedAngle(angle[s.idxF[i]], Q, T, Y, s.h[i]);
    }
}

/// Samples the panorama at the n angles (L[i], F[i]) of a row into out; rays outside the
/// panorama leave their pixel alone. Longitude and latitude come first, the samples after:
/// the short sampling loop lets many panorama reads be under way at once.
void SampleRow(const uint32_t* pano, int32_t W, int32_t H, int32_t halfW, int32_t halfH, int32_t n, const int32_t* Ls,
               const int32_t* Fs, uint32_t* out) {
    for (int32_t i = 0; i < n; ++i) {
        if (i + 32 < n) {  // the reads of a ray further on, well before they are needed
            const int32_t pc = (Ls[i + 32] >> 8) + halfW, pr = (Fs[i + 32] >> 8) + halfH;
            if (pc >= 0 && pr >= 0 && pc < W && pr + 1 < H) {
                __builtin_prefetch(pano + static_cast<size_t>(pr) * W + pc);
                __builtin_prefetch(pano + static_cast<size_t>(pr + 1) * W + pc);
            }
        }
        const int32_t L = Ls[i], F = Fs[i];
        const int32_t c = (L >> 8) + halfW;
        const int32_t r = (F >> 8) + halfH;
        if (c < 0 || r < 0 || c > W - 1 || r > H - 1) continue;
        out[i] = SampleBilinear(pano, W, H, c, r, static_cast<uint32_t>(L) & 255u, static_cast<uint32_t>(F) & 255u);
    }
}

}  // namespace

void RasterizeViewer(ViewerState& v, const PixelImage& panorama) {
    if (!CanRender(v, panorama)) return;
    const int32_t W = v.panoWidth, H = v.panoHeight, halfW = W / 2, halfH = H / 2;
    const int32_t Q = v.tables.quarter, T = v.tables.halfTurn;
    const int32_t* angle = v.tables.angle.data();
    const int32_t* root = v.tables.root.data();
    const uint32_t* pano = panorama.pixels.data();
    const int32_t* M = v.M;
    const int32_t n = v.width;
    const bool wide = WideKernelsEnabled();
    // The wide sampler addresses the panorama with 32-bit offsets and reads pixel pairs.
    const bool wideSampling = wide && W >= 2 && static_cast<int64_t>(W) * H <= INT32_MAX;
    thread_local RowScratch s;
    const int32_t padded = (n + 7) / 8 * 8;  // the wide pass writes whole vectors
    s.Size(padded);
    for (int32_t j = 0; j < v.height; ++j) {
        const int32_t y = v.y0 + j;
        uint32_t* out = v.frame.data() + static_cast<size_t>(j) * n;
        // The row's rays are linear in x: their extremes lie at its ends (the wide pass's
        // last vector included). The fast passes need every |X|, |Y|, |Z| below 2^19, so
        // that the ratios and lengths fit their 32-bit and float steps; longer rays (fields
        // of view near 180 degrees) take the definition ray by ray.
        const int64_t X0 = int64_t{M[0]} * v.x0 + int64_t{M[1]} * y + M[2];
        const int64_t Z0 = int64_t{M[6]} * v.x0 + int64_t{M[7]} * y + M[8];
        const int64_t Y = int64_t{M[4]} * y + M[5];
        const int64_t X1 = X0 + int64_t{M[0]} * (padded - 1), Z1 = Z0 + int64_t{M[6]} * (padded - 1);
        constexpr int64_t kLimit = int64_t{1} << 19;
        const bool near = std::max({std::abs(X0), std::abs(X1), std::abs(Z0), std::abs(Z1), std::abs(Y)}) < kLimit;
        if (!near) {
            for (int32_t i = 0; i < n; ++i) RayAngles(v.tables, M, v.x0 + i, y, s.L[i], s.F[i]);
        } else if (wide) {
            ViewerRowRays row;
            row.n = n;
            row.X = static_cast<int32_t>(X0);
            row.dX = M[0];
            row.Z = static_cast<int32_t>(Z0);
            row.dZ = M[6];
            row.Y = static_cast<int32_t>(Y);
            row.angle = angle;
            row.root = root;
            row.Q = Q;
            row.T = T;
            ViewerRowAnglesWide(row, s.L.data(), s.F.data());
        } else {
            RowAnglesPlain(n, static_cast<int32_t>(X0), M[0], static_cast<int32_t>(Z0), M[6], static_cast<int32_t>(Y),
                           angle, root, Q, T, s);
        }
        if (wideSampling)
            ViewerSampleRowWide(pano, W, H, n, s.L.data(), s.F.data(), s.wide.data(), out);
        else
            SampleRow(pano, W, H, halfW, halfH, n, s.L.data(), s.F.data(), out);
    }
}

void RasterizeViewerReference(ViewerState& v, const PixelImage& panorama) {
    if (!CanRender(v, panorama)) return;
    const int32_t W = v.panoWidth, H = v.panoHeight;
    const ViewerTables& t = v.tables;
    auto channel = [](uint32_t p, int ch) { return static_cast<int32_t>((p >> (8 * ch)) & 255u); };
    auto pixel = [&](int32_t c, int32_t r) {
        if (c > W - 1) c = 0;
        if (r > H - 1) r = H - 1;
        return panorama.pixels[static_cast<size_t>(r) * W + c];
    };
    for (int32_t j = 0; j < v.height; ++j) {
        for (int32_t i = 0; i < v.width; ++i) {
            int32_t L, F;
            RayAngles(t, v.M, v.x0 + i, v.y0 + j, L, F);
            const int32_t c = (L >> 8) + W / 2, r = (F >> 8) + H / 2;
            const int32_t fx = L & 255, fy = F & 255;
            if (c < 0 || r < 0 || c > W - 1 || r > H - 1) continue;
            const uint32_t P00 = pixel(c, r), P10 = pixel(c + 1, r), P01 = pixel(c, r + 1), P11 = pixel(c + 1, r + 1);
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t I0 =
                    (t.product[channel(P00, ch) * 256 + (255 - fx)] + t.product[channel(P10, ch) * 256 + fx]) >> 4;
                const int32_t I1 =
                    (t.product[channel(P01, ch) * 256 + (255 - fx)] + t.product[channel(P11, ch) * 256 + fx]) >> 4;
                const int32_t value = (I0 * (255 - fy) * 16 + I1 * fy * 16) >> 16;
                out |= static_cast<uint32_t>(value) << (8 * ch);
            }
            v.frame[static_cast<size_t>(j) * v.width + i] = out;
        }
    }
}

std::string ViewerZoomLabel(float fov) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(fov) * 0.01428);
    return text;
}

}  // namespace rr
