#include "core/engine/align_model.h"

#include <algorithm>
#include <cmath>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr::align {

// Luminance of a pixel word, or kNoLuma for black (outside the fisheye circle, unwritten)
// and clipped pixels, which say nothing about the alignment.
float Luma(uint32_t p) {
    const int b = BlueOf(p), g = GreenOf(p), r = RedOf(p);
    const int hi = std::max(b, std::max(g, r));
    if (hi <= 4 || hi >= 254) return kNoLuma;
    return 0.114f * b + 0.587f * g + 0.299f * r;
}

Level FullLevel(const Engine& e) {
    Level l;
    l.factor = 1;
    l.n = e.N;
    for (int k = 0; k < 3; ++k) l.master[size_t(k)] = &e.master[k];
    return l;
}

Level Reduced(const Engine& e, int32_t factor) {
    Level l;
    l.factor = factor;
    l.n = e.N / factor;
    const int32_t m = std::min(factor, 4), spacing = factor / m, first = (spacing - 1) / 2;
    for (int k = 0; k < 3; ++k) {
        l.luma[size_t(k)].resize(size_t(l.n) * l.n);
        const PixelImage& src = e.master[k];
        float* out = l.luma[size_t(k)].data();
        ForEachRowBlock(0, l.n, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = 0; x < l.n; ++x) {
                    float sum = 0;
                    bool usable = true;
                    for (int32_t j = 0; j < m && usable; ++j) {
                        const uint32_t* row = src.Row(y * factor + first + j * spacing);
                        for (int32_t i = 0; i < m; ++i) {
                            const float v = Luma(row[x * factor + first + i * spacing]);
                            if (v < 0) {
                                usable = false;
                                break;
                            }
                            sum += v;
                        }
                    }
                    out[size_t(y) * l.n + x] = usable ? sum / float(m * m) : kNoLuma;
                }
        });
    }
    return l;
}

// Bilinear sample of Sorvi k's copy at full-size master coordinates (sx, sy).
bool Sample(const Level& l, int k, double sx, double sy, float& out) {
    const double rx = (sx + 0.5) / l.factor - 0.5, ry = (sy + 0.5) / l.factor - 0.5;
    const double fx0 = std::floor(rx), fy0 = std::floor(ry);
    if (fx0 < 0 || fy0 < 0 || fx0 > l.n - 2 || fy0 > l.n - 2) return false;
    const int32_t ix = int32_t(fx0), iy = int32_t(fy0);
    float a, b, c, d;
    if (const PixelImage* m = l.master[size_t(k)]) {
        const uint32_t* p = m->Row(iy) + ix;
        const uint32_t* q = m->Row(iy + 1) + ix;
        a = Luma(p[0]), b = Luma(p[1]), c = Luma(q[0]), d = Luma(q[1]);
    } else {
        const float* p = l.luma[size_t(k)].data() + size_t(iy) * l.n + ix;
        a = p[0], b = p[1], c = p[l.n], d = p[l.n + 1];
    }
    if (a < 0 || b < 0 || c < 0 || d < 0) return false;
    const float tx = float(rx - fx0), ty = float(ry - fy0);
    out = (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    return true;
}

Chain MakeChain(const Context& c, const Vec& v) {
    Chain ch;
    for (int k = 0; k < 3; ++k) {
        const double phi = double(float(v[kRot1 + k]) * kDegreeF);
        ch.cosPhi[k] = std::cos(phi);
        ch.sinPhi[k] = std::sin(phi);
        const float pitch = float(v[kPitch1 + k]), roll = float(v[kRoll1 + k]);
        ch.tilted[k] = pitch != 0.0f || roll != 0.0f;
        ch.cosPitch[k] = std::cos(double(pitch * kDegreeF));
        ch.sinPitch[k] = std::sin(double(pitch * kDegreeF));
        ch.cosRoll[k] = std::cos(double(roll * kDegreeF));
        ch.sinRoll[k] = std::sin(double(roll * kDegreeF));
        ch.centreX[k] = double(float(v[kCentreX1 + 2 * k]));
        ch.centreY[k] = double(float(v[kCentreY1 + 2 * k]));
    }
    // On loaded squares the stitching always runs; on stitched Sorvis only when a distance
    // changes (the stitching then rescales them about their centres).
    ch.project = c.loaded || float(v[kHorz]) != 1.0f || float(v[kVert]) != 1.0f;
    const double ppr = double(float(c.W / c.angularSpan));
    ch.rpp = 1.0 / ppr;
    ch.hs = ppr / double(float(v[kHorz]));
    ch.vs = ppr / double(float(v[kVert]));
    return ch;
}

// Luminance of Sorvi k (0..2) at panorama point (p, r) under the values v, following the
// steps the values are applied with: placement, rotation, projection, master.
// The projection's last steps for Sorvi k: from the sines and cosines of the angles a
// (across) and b (from the zenith) of the Sorvi's point, through the shot's tilt and the
// fisheye, to the luminance of its master.
bool Project(const Context& c, const Level& l, const Chain& ch, int k, double sa, double ca, double sb, double cb,
             float& out) {
    double x = sa * sb, y = cb, z = ca * sb;
    if (ch.tilted[k]) {  // into the shot's own frame: the pitch taken back, then the roll
        const double up = y * ch.cosPitch[k] - z * ch.sinPitch[k];
        z = y * ch.sinPitch[k] + z * ch.cosPitch[k];
        y = -x * ch.sinRoll[k] + up * ch.cosRoll[k];
        x = x * ch.cosRoll[k] + up * ch.sinRoll[k];
    }
    const double rho = std::sqrt(x * x + y * y);
    const double q = rho == 0 ? 1.0 : std::atan2(rho, z) / rho;  // as the transform: beyond 90 degrees too
    return Sample(l, k, c.centre + ch.centreX[k] + x * ch.hs * q, c.centre + ch.centreY[k] + y * ch.vs * q, out);
}

// Sorvi k's column (xs) of panorama column p, false outside the columns it is placed from.
bool SorviColumn(const Context& c, const Vec& v, int k, double p, double& xs) {
    if (k == 0) {
        xs = p + c.half;
        if (xs > c.N - 1) xs -= c.W;
        return xs >= 0 && xs <= c.N - 2;
    }
    xs = p - (k == 1 ? v[kX2] : v[kX3]) + 1;
    return xs >= 1 && xs <= c.N - 1;
}

// Sorvi k's row (ys) of panorama row r, false outside the Sorvi.
bool SorviRow(const Context& c, const Vec& v, int k, double r, double& ys) {
    ys = k == 0 ? r : r - (k == 1 ? v[kY2] : v[kY3]);
    return ys >= 0 && ys <= c.N - 1;
}

bool SorviAt(const Context& c, const Level& l, const Chain& ch, const Vec& v, int k, double p, double r, float& out) {
    double xs, ys;
    if (!SorviColumn(c, v, k, p, xs) || !SorviRow(c, v, k, r, ys)) return false;
    const double dx = xs - c.centre, dy = ys - c.centre;
    const double u = dx * ch.cosPhi[k] - dy * ch.sinPhi[k];
    const double w = dx * ch.sinPhi[k] + dy * ch.cosPhi[k];
    if (!ch.project) return Sample(l, k, c.centre + u, c.centre + w, out);
    const double a = u * ch.rpp, b = c.halfPi - w * ch.rpp;
    return Project(c, l, ch, k, std::sin(a), std::cos(a), std::sin(b), std::cos(b), out);
}

std::array<Overlap, 3> Overlaps(const Context& c, const Vec& v) {
    return {{{0, 2, v[kX3], double(c.N - 2 - c.half)},
             {2, 1, v[kX2], v[kX3] + c.N - 2},
             {1, 0, double(c.W - c.half), v[kX2] + c.N - 2}}};
}

// The measure compares relative luminance: the logarithm makes a brighter exposure an
// offset, which each overlap's mean takes away; the floor keeps dark pixels from weighing
// too much. The scale gives per cent.
constexpr float kLogScale = 100.0f;
constexpr float kLogFloor = 8.0f;

// Minimum share of an overlap's grid that must be comparable for the measure to count.
constexpr int64_t kMinPairs = 200;

// The overlap mismatch of v on copy l, along the panorama grid of `step`; `diffs` receives
// the relative differences of the grid's points (not a number where either Sorvi shows
// nothing), then the plain ones. `fixedOverlaps`: the columns measured, else those of v.
Measure Evaluate(const Context& c, const Level& l, int32_t step, const Vec& v, std::vector<float>& diffs,
                 const std::array<Overlap, 3>* fixedOverlaps) {
    Measure m;
    const Chain ch = MakeChain(c, v);
    const auto ov = fixedOverlaps ? *fixedOverlaps : Overlaps(c, v);
    const double off = (step - 1) / 2.0;
    const int32_t rows = c.N / step;
    std::array<int32_t, 3> first{}, cols{};
    size_t total = 0;
    std::array<size_t, 3> base{};
    for (int o = 0; o < 3; ++o) {
        first[o] = int32_t(std::ceil((ov[o].lo - off) / step));
        const int32_t last = int32_t(std::floor((ov[o].hi - off) / step));
        cols[o] = std::max(0, last - first[o] + 1);
        base[o] = total;
        total += size_t(cols[o]) * rows;
        m.begin[o] = base[o];
        m.end[o] = total;
    }
    // Unturned Sorvis (on loaded squares always): the angle across depends on the column
    // alone and the angle from the zenith on the row alone, so their sines and cosines are
    // worked out once per column and row (not a number outside the Sorvi).
    bool unturned = ch.project;
    for (int k = 0; k < 3; ++k) unturned = unturned && ch.sinPhi[k] == 0.0 && ch.cosPhi[k] == 1.0;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::array<std::array<std::vector<std::array<double, 2>>, 2>, 3> colTrig;  // per overlap, Sorvi A and B
    std::array<std::vector<std::array<double, 2>>, 3> rowTrig;                 // per Sorvi
    if (unturned) {
        for (int o = 0; o < 3; ++o)
            for (int side = 0; side < 2; ++side) {
                const int k = side == 0 ? ov[o].a : ov[o].b;
                auto& t = colTrig[size_t(o)][size_t(side)];
                t.assign(size_t(cols[o]), {kNaN, kNaN});
                for (int32_t i = 0; i < cols[o]; ++i) {
                    double xs;
                    if (!SorviColumn(c, v, k, (first[o] + i) * step + off, xs)) continue;
                    const double a = (xs - c.centre) * ch.rpp;
                    t[size_t(i)] = {std::sin(a), std::cos(a)};
                }
            }
        for (int k = 0; k < 3; ++k) {
            rowTrig[size_t(k)].assign(size_t(rows), {kNaN, kNaN});
            for (int32_t j = 0; j < rows; ++j) {
                double ys;
                if (!SorviRow(c, v, k, j * step + off, ys)) continue;
                const double b = c.halfPi - (ys - c.centre) * ch.rpp;
                rowTrig[size_t(k)][size_t(j)] = {std::sin(b), std::cos(b)};
            }
        }
    }
    // First the relative differences (logarithms), then the plain ones.
    diffs.assign(2 * total, std::numeric_limits<float>::quiet_NaN());
    ForEachRowBlock(
        0, rows,
        [&](int32_t j0, int32_t j1) {
            for (int32_t j = j0; j < j1; ++j) {
                const double r = j * step + off;
                for (int o = 0; o < 3; ++o) {
                    float* out = diffs.data() + base[o] + size_t(j) * cols[o];
                    float* outPlain = out + total;
                    const int ka = ov[o].a, kb = ov[o].b;
                    for (int32_t i = 0; i < cols[o]; ++i) {
                        const double p = (first[o] + i) * step + off;
                        if (c.mask) {
                            const int32_t pc = std::clamp(int32_t(std::lround(p)), 0, c.W - 1);
                            const int32_t rc = std::clamp(int32_t(std::lround(r)), 0, c.N - 1);
                            if (c.mask->At(pc, rc) & 0xFFFFu) continue;
                        }
                        float la, lb;
                        if (unturned) {
                            const auto& ta = colTrig[size_t(o)][0][size_t(i)];
                            const auto& tb = colTrig[size_t(o)][1][size_t(i)];
                            const auto& ra = rowTrig[size_t(ka)][size_t(j)];
                            const auto& rb = rowTrig[size_t(kb)][size_t(j)];
                            if (ta[0] != ta[0] || tb[0] != tb[0] || ra[0] != ra[0] || rb[0] != rb[0]) continue;
                            if (!Project(c, l, ch, ka, ta[0], ta[1], ra[0], ra[1], la) ||
                                !Project(c, l, ch, kb, tb[0], tb[1], rb[0], rb[1], lb))
                                continue;
                        } else if (!SorviAt(c, l, ch, v, ka, p, r, la) || !SorviAt(c, l, ch, v, kb, p, r, lb)) {
                            continue;
                        }
                        out[i] = kLogScale * (std::log(la + kLogFloor) - std::log(lb + kLogFloor));
                        outPlain[i] = la - lb;
                    }
                }
            }
        },
        4);
    double absSum = 0;
    for (int o = 0; o < 3; ++o) {
        const float* d = diffs.data() + base[o];
        const float* plain = d + total;
        const size_t n = size_t(cols[o]) * rows;
        double sum = 0, plainSum = 0;
        int64_t cnt = 0;
        for (size_t i = 0; i < n; ++i)
            if (d[i] == d[i]) {
                sum += d[i];
                plainSum += plain[i];
                ++cnt;
            }
        if (cnt < kMinPairs) return m;
        const double mean = sum / cnt;
        m.logMean[o] = mean;
        double a = 0;
        for (size_t i = 0; i < n; ++i)
            if (d[i] == d[i]) a += std::fabs(d[i] - mean);
        m.mean[o] = plainSum / cnt;
        m.count[o] = cnt;
        m.part[o] = a / double(cnt);
        absSum += a;
        m.total += cnt;
    }
    m.mismatch = absSum / double(m.total);
    return m;
}

Vec ToVec(const AlignValues& a) {
    Vec v{double(a.X2) + double(a.subPixelX[1]),
          double(a.Y2) + double(a.subPixelY[1]),
          double(a.X3) + double(a.subPixelX[2]),
          double(a.Y3) + double(a.subPixelY[2]),
          double(a.rotation[0]),
          double(a.rotation[1]),
          double(a.rotation[2]),
          double(a.distHorz),
          double(a.distVert)};
    for (int k = 0; k < 3; ++k) {
        v[size_t(kCentreX1 + 2 * k)] = double(a.centreX[k]);
        v[size_t(kCentreY1 + 2 * k)] = double(a.centreY[k]);
        v[size_t(kPitch1 + k)] = double(a.pitch[k]);
        v[size_t(kRoll1 + k)] = double(a.roll[k]);
    }
    return v;
}

// Hundredths (of a pixel or a degree), + 0 so that a value rounded to nothing reads 0.00,
// not -0.00.
float Hundredths(double v) { return float(std::nearbyint(v * 100.0) / 100.0) + 0.0f; }

// A position as whole pixels and, when `subPixels`, a shift in hundredths of a pixel.
void SplitPosition(double v, bool subPixels, int32_t& whole, float& shift) {
    whole = nint(v);
    shift = subPixels ? Hundredths(v - whole) : 0.0f;
}

// Whole pixels (and sub-pixel shifts on loaded squares), rotations in hundredths of a degree and distances in thousandths, as the
// tools panel shows them.
AlignValues FromVec(const Vec& v, const AlignValues& keep, bool subPixels) {
    AlignValues a = keep;
    SplitPosition(v[kX2], subPixels, a.X2, a.subPixelX[1]);
    SplitPosition(v[kY2], subPixels, a.Y2, a.subPixelY[1]);
    SplitPosition(v[kX3], subPixels, a.X3, a.subPixelX[2]);
    SplitPosition(v[kY3], subPixels, a.Y3, a.subPixelY[2]);
    for (int k = 0; k < 3; ++k) a.rotation[k] = Hundredths(v[kRot1 + k]);
    for (int k = 0; k < 3; ++k) {
        a.centreX[k] = subPixels ? Hundredths(v[kCentreX1 + 2 * k]) : 0.0f;
        a.centreY[k] = subPixels ? Hundredths(v[kCentreY1 + 2 * k]) : 0.0f;
        a.pitch[k] = subPixels ? Hundredths(v[kPitch1 + k]) : 0.0f;
        a.roll[k] = subPixels ? Hundredths(v[kRoll1 + k]) : 0.0f;
    }
    a.distHorz = float(std::nearbyint(v[kHorz] * 1000.0) / 1000.0);
    a.distVert = float(std::nearbyint(v[kVert] * 1000.0) / 1000.0);
    return a;
}

Context MakeContext(const Engine& e) {
    Context c;
    c.N = e.N;
    c.half = e.half;
    c.W = e.W;
    c.centre = e.N / 2.0 - 0.5;
    c.angularSpan = e.angularSpan;
    c.halfPi = double(e.halfPi);
    c.loaded = AlignOnLoadedSquares(e);
    if (e.clearLogic && e.mask.width == e.W && e.mask.height >= e.H) c.mask = &e.mask;
    return c;
}

// The step of the panorama grid for a reduced copy: every pixel of it, or sparser when
// that would mean more than `maxRows` rows.
int32_t GridStep(int32_t N, int32_t factor, int32_t maxRows) { return std::max(factor, (N + maxRows - 1) / maxRows); }

}  // namespace rr::align
