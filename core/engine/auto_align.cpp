#include "core/engine/auto_align.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <vector>

#include "core/engine/colour.h"
#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

constexpr float kNoLuma = -1.0f;
constexpr float kDegreeF = 0.01745329f;  // the rotation model's degree, as the transform uses it

// Parameters of the search, in this order: positions, rotations, distances, then what the
// stitching takes back of each shot (its circle's centre, its pitch and roll), searched only
// while the masters are loaded squares.
enum Param {
    kX2,
    kY2,
    kX3,
    kY3,
    kRot1,
    kRot2,
    kRot3,
    kHorz,
    kVert,
    kCentreX1,
    kCentreY1,
    kCentreX2,
    kCentreY2,
    kCentreX3,
    kCentreY3,
    kPitch1,
    kPitch2,
    kPitch3,
    kRoll1,
    kRoll2,
    kRoll3,
    kParams
};
constexpr int kPlainParams = kCentreX1;  // the values that need no loaded squares
using Vec = std::array<double, kParams>;

// The lines the search measures along, in pixels at the Sorvi's rim: each value alone, and
// the combinations the overlaps tie together (both movable Sorvis moved or turned alike or
// against each other, both distances alike).
struct Line {
    std::array<double, kParams> w{};
    bool positions = false;  // moves positions only (whole pixels at full size)
    bool shot = false;       // moves a value of the shots (loaded squares only)
};

constexpr Line MakeLine(int p, int q = -1, double sq = 0, int r = -1, double sr = 0) {
    Line l;
    l.w[size_t(p)] = 1;
    if (q >= 0) l.w[size_t(q)] = sq;
    if (r >= 0) l.w[size_t(r)] = sr;
    l.positions = p <= kY3 && (q < 0 || q <= kY3);
    l.shot = p >= kPlainParams;
    return l;
}

// Sorvi 1's circle centre across (the heading of the whole panorama) is no value of the
// alignment: the overlaps cannot tell it, and Sorvi 1 is where the panorama's heading is.
// A shot's circle centre and tilt move its Sorvi much as its position and rotation do:
// besides each alone, the search walks them together with the position or rotation they
// trade with (a circle 1 pixel further right is a Sorvi placed 1 pixel further right).
constexpr Line kLines[] = {
    MakeLine(kX2),
    MakeLine(kY2),
    MakeLine(kX3),
    MakeLine(kY3),
    MakeLine(kX2, kX3, 1),
    MakeLine(kX2, kX3, -1),
    MakeLine(kY2, kY3, 1),
    MakeLine(kY2, kY3, -1),
    MakeLine(kRot1),
    MakeLine(kRot2),
    MakeLine(kRot3),
    MakeLine(kRot2, kRot3, 1),
    MakeLine(kRot2, kRot3, -1),
    MakeLine(kHorz),
    MakeLine(kVert),
    MakeLine(kHorz, kVert, 1),
    MakeLine(kCentreY1),
    MakeLine(kCentreX2),
    MakeLine(kCentreY2),
    MakeLine(kCentreX3),
    MakeLine(kCentreY3),
    MakeLine(kPitch1),
    MakeLine(kPitch2),
    MakeLine(kPitch3),
    MakeLine(kRoll1),
    MakeLine(kRoll2),
    MakeLine(kRoll3),
    MakeLine(kCentreY1, kY2, -1, kY3, -1),
    MakeLine(kCentreX2, kX2, 1),
    MakeLine(kCentreY2, kY2, 1),
    MakeLine(kCentreX3, kX3, 1),
    MakeLine(kCentreY3, kY3, 1),
    MakeLine(kPitch1, kY2, 1, kY3, 1),
    MakeLine(kPitch1, kY2, -1, kY3, -1),
    MakeLine(kPitch2, kY2, 1),
    MakeLine(kPitch2, kY2, -1),
    MakeLine(kPitch3, kY3, 1),
    MakeLine(kPitch3, kY3, -1),
    MakeLine(kRoll1, kRot1, 1),
    MakeLine(kRoll1, kRot1, -1),
    MakeLine(kRoll2, kRot2, 1),
    MakeLine(kRoll2, kRot2, -1),
    MakeLine(kRoll3, kRot3, 1),
    MakeLine(kRoll3, kRot3, -1),
};

// Luminance of a pixel word, or kNoLuma for black (outside the fisheye circle, unwritten)
// and clipped pixels, which say nothing about the alignment.
float Luma(uint32_t p) {
    const int b = BlueOf(p), g = GreenOf(p), r = RedOf(p);
    const int hi = std::max(b, std::max(g, r));
    if (hi <= 4 || hi >= 254) return kNoLuma;
    return 0.114f * b + 0.587f * g + 0.299f * r;
}

// The luminance of the three masters reduced by `factor`: per block of factor x factor
// pixels the mean of up to 4 x 4 of them spread evenly over it (every pixel up to factor 4;
// a block with one unusable pixel among them is unusable). At full size nothing is copied:
// the masters' pixels are read as they are sampled.
struct Level {
    int32_t factor = 1;
    int32_t n = 0;
    std::array<std::vector<float>, 3> luma;
    std::array<const PixelImage*, 3> master{};  // at full size
};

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

// What stays fixed during a search: sizes, the projection's angular span, the mask.
struct Context {
    int32_t N = 0, half = 0, W = 0;
    double centre = 0;
    double angularSpan = 1.0;
    double halfPi = 0;
    bool loaded = false;
    const PixelImage* mask = nullptr;
};

struct Chain {
    double cosPhi[3], sinPhi[3];
    bool project = false;
    double rpp = 0, hs = 0, vs = 0;
    // What the stitching takes back of each shot (as the transform's tilt and centre).
    bool tilted[3] = {false, false, false};
    double cosPitch[3], sinPitch[3], cosRoll[3], sinRoll[3];
    double centreX[3] = {0, 0, 0}, centreY[3] = {0, 0, 0};
};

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

// The three overlaps: the Sorvis A and B (0..2) and the panorama columns both cover.
struct Overlap {
    int a, b;
    double lo, hi;
};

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

struct Measure {
    double mismatch = std::numeric_limits<double>::infinity();  // per cent of luminance
    double mean[3] = {0, 0, 0};                                 // mean of A - B per overlap, luminance levels
    int64_t count[3] = {0, 0, 0};
    int64_t total = 0;
    double logMean[3] = {0, 0, 0};  // mean of the relative differences per overlap
    double part[3] = {0, 0, 0};     // the mismatch of each overlap alone
    size_t begin[3] = {0, 0, 0};    // where each overlap's differences lie in `diffs`
    size_t end[3] = {0, 0, 0};
};

// Rows of the panorama grid the measure reads (at most).
constexpr int32_t kGridRows = 150;

// Minimum share of an overlap's grid that must be comparable for the measure to count.
constexpr int64_t kMinPairs = 200;

// The overlap mismatch of v on copy l, along the panorama grid of `step`; `diffs` receives
// the relative differences of the grid's points (not a number where either Sorvi shows
// nothing), then the plain ones. `fixedOverlaps`: the columns measured, else those of v.
Measure Evaluate(const Context& c, const Level& l, int32_t step, const Vec& v, std::vector<float>& diffs,
                 const std::array<Overlap, 3>* fixedOverlaps = nullptr) {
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

// Brightness offsets (sum 0) that best even out the overlaps' mean differences, weighted
// by their pixel counts: minimises sum w (m + d_a - d_b)^2 with d1 = -(d2 + d3).
std::array<double, 3> SolveOffsets(const Measure& m, const std::array<Overlap, 3>& ov) {
    double A[2][2] = {{0, 0}, {0, 0}}, B[2] = {0, 0};
    auto coef = [](int k, double out[2]) {
        out[0] = k == 0 ? -1.0 : (k == 1 ? 1.0 : 0.0);
        out[1] = k == 0 ? -1.0 : (k == 2 ? 1.0 : 0.0);
    };
    for (int o = 0; o < 3; ++o) {
        double ca[2], cb[2];
        coef(ov[o].a, ca);
        coef(ov[o].b, cb);
        const double row[2] = {ca[0] - cb[0], ca[1] - cb[1]};
        const double w = double(m.count[o]), t = -m.mean[o];
        for (int i = 0; i < 2; ++i) {
            B[i] += w * row[i] * t;
            for (int j = 0; j < 2; ++j) A[i][j] += w * row[i] * row[j];
        }
    }
    const double det = A[0][0] * A[1][1] - A[0][1] * A[1][0];
    if (!(std::fabs(det) > 1e-9)) return {0, 0, 0};
    const double d2 = (B[0] * A[1][1] - B[1] * A[0][1]) / det;
    const double d3 = (A[0][0] * B[1] - A[1][0] * B[0]) / det;
    return {-(d2 + d3), d2, d3};
}

// The engine's own brightness bias: what its steps add, on average, to every channel of a
// Sorvi on the way from the picture to the panorama under the values v. The transform's
// rounding takes each odd level up by one (half a level on average): on loaded squares the
// loading has done so once already and the stitching does so again, a restitching of
// stitched Sorvis once, each rotation once more. The colour adjustment at its middle value
// 127 adds 1 to every channel (a departure from 127 is the user's and is not counted);
// it is counted when the panorama is first made from the loaded squares.
constexpr double kRoundingBias = 0.5;
constexpr double kColourMiddleBias = 1.0;

std::array<double, 3> EngineBias(const Context& c, const AlignValues& v) {
    const bool restitch = c.loaded || v.distHorz != 1.0f || v.distVert != 1.0f;
    std::array<double, 3> bias{};
    for (int k = 0; k < 3; ++k) {
        double b = c.loaded ? kRoundingBias + kColourMiddleBias : 0.0;
        if (restitch) b += kRoundingBias;
        if (v.rotation[k] != 0.0f) b += kRoundingBias;
        bias[size_t(k)] = b;
    }
    return bias;
}

double LevelDifference(const Measure& m, const std::array<Overlap, 3>& ov, const std::array<int32_t, 3>& d) {
    double s = 0;
    int64_t n = 0;
    for (int o = 0; o < 3; ++o) {
        s += double(m.count[o]) * std::fabs(m.mean[o] + d[size_t(ov[o].a)] - d[size_t(ov[o].b)]);
        n += m.count[o];
    }
    return n ? s / double(n) : 0.0;
}

// The step of the panorama grid for a reduced copy: every pixel of it, or sparser when
// that would mean more than `maxRows` rows.
int32_t GridStep(int32_t N, int32_t factor, int32_t maxRows) { return std::max(factor, (N + maxRows - 1) / maxRows); }

// The relative differences of v on the overlaps `ov`, each overlap's mean taken away (not a
// number where either Sorvi shows nothing); their mean absolute value, or infinity when an
// overlap holds too few comparable points.
double Residuals(const Context& c, const Level& l, int32_t step, const Vec& v, const std::array<Overlap, 3>& ov,
                 std::vector<float>& diffs, std::vector<float>& out) {
    const Measure m = Evaluate(c, l, step, v, diffs, &ov);
    if (!std::isfinite(m.mismatch)) return std::numeric_limits<double>::infinity();
    out.assign(diffs.begin(), diffs.begin() + std::ptrdiff_t(m.end[2]));
    double sum = 0;
    int64_t n = 0;
    for (int o = 0; o < 3; ++o)
        for (size_t i = m.begin[o]; i < m.end[o]; ++i) {
            if (out[i] != out[i]) continue;
            out[i] -= float(m.logMean[o]);
            sum += std::fabs(double(out[i]));
            ++n;
        }
    return sum / double(n);
}

// Below this (per cent) a difference weighs as this much in the robust least squares.
constexpr double kRobustFloor = 0.25;

// Solves A x = b (n x n, row-major) by elimination with partial pivoting; false when singular.
bool SolveLinear(std::vector<double> A, std::vector<double> b, size_t n, std::vector<double>& x) {
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(A[r * n + col]) > std::fabs(A[pivot * n + col])) pivot = r;
        if (!(std::fabs(A[pivot * n + col]) > 1e-300)) return false;
        if (pivot != col) {
            for (size_t k = 0; k < n; ++k) std::swap(A[col * n + k], A[pivot * n + k]);
            std::swap(b[col], b[pivot]);
        }
        for (size_t r = col + 1; r < n; ++r) {
            const double f = A[r * n + col] / A[col * n + col];
            for (size_t k = col; k < n; ++k) A[r * n + k] -= f * A[col * n + k];
            b[r] -= f * b[col];
        }
    }
    x.assign(n, 0.0);
    for (size_t r = n; r-- > 0;) {
        double t = b[r];
        for (size_t k = r + 1; k < n; ++k) t -= A[r * n + k] * x[k];
        x[r] = t / A[r * n + r];
    }
    return true;
}

// Damped Gauss-Newton (Levenberg-Marquardt) on the overlaps' relative differences over the
// values `params`, each measured in `unit`s (about one pixel at the Sorvi's rim), the
// derivatives from differences of `h` units. Values tied together (a shot's pitch and its
// Sorvi's height, its roll and the others' heights) move together this way, where a search
// along one value at a time stalls in their valley. Returns the best values found.
Vec LeastSquares(const Context& c, const Level& l, int32_t step, Vec v, const std::vector<int>& params, const Vec& unit,
                 const Vec& lo, const Vec& hi, double h, int32_t iterations, int32_t& evaluations) {
    const size_t n = params.size();
    std::vector<float> diffs, r0, rt;
    std::vector<std::vector<float>> J(n);
    auto clampVec = [&](Vec t) {
        for (int p = 0; p < kParams; ++p) t[size_t(p)] = std::clamp(t[size_t(p)], lo[size_t(p)], hi[size_t(p)]);
        return t;
    };
    double lambda = 1e-3;
    for (int32_t it = 0; it < iterations; ++it) {
        const auto ov = Overlaps(c, v);
        const double cost = Residuals(c, l, step, v, ov, diffs, r0);
        ++evaluations;
        if (!std::isfinite(cost)) break;
        // The derivatives along each value (points either side leaves out count as unmoved).
        for (size_t j = 0; j < n; ++j) {
            Vec t = v;
            const double dh = (v[size_t(params[j])] + h * unit[size_t(params[j])] > hi[size_t(params[j])]) ? -h : h;
            t[size_t(params[j])] += dh * unit[size_t(params[j])];
            Residuals(c, l, step, t, ov, diffs, rt);
            ++evaluations;
            J[j].assign(r0.size(), 0.0f);
            if (rt.size() != r0.size()) continue;
            for (size_t i = 0; i < r0.size(); ++i)
                if (r0[i] == r0[i] && rt[i] == rt[i]) J[j][i] = float((double(rt[i]) - double(r0[i])) / dh);
        }
        // Weighted by 1 / |difference| (floored): least squares that minimise the mean
        // absolute difference, as the verdict measures, so that a few large differences (a
        // bright sun, a rim) do not pull the values.
        std::vector<double> A(n * n, 0.0), g(n, 0.0);
        for (size_t i = 0; i < r0.size(); ++i) {
            if (r0[i] != r0[i]) continue;
            const double w = 1.0 / std::max(std::fabs(double(r0[i])), kRobustFloor);
            for (size_t a = 0; a < n; ++a) {
                const double ja = J[a][i] * w;
                if (ja == 0) continue;
                g[a] -= ja * double(r0[i]);
                for (size_t b = a; b < n; ++b) A[a * n + b] += ja * double(J[b][i]);
            }
        }
        for (size_t a = 0; a < n; ++a)
            for (size_t b = 0; b < a; ++b) A[a * n + b] = A[b * n + a];
        bool stepped = false;
        for (int tries = 0; tries < 4 && !stepped; ++tries) {
            std::vector<double> M = A, x;
            for (size_t a = 0; a < n; ++a) M[a * n + a] += lambda * (A[a * n + a] + 1e-12);
            if (!SolveLinear(M, g, n, x)) {
                lambda *= 10;
                continue;
            }
            Vec t = v;
            for (size_t a = 0; a < n; ++a) t[size_t(params[a])] += x[a] * unit[size_t(params[a])];
            t = clampVec(t);
            const double tc = Residuals(c, l, step, t, Overlaps(c, t), diffs, rt);
            ++evaluations;
            if (std::getenv("RR_ALIGN_TRACE")) {
                std::fprintf(stderr, "  it %d lambda %.1e cost %.4f -> %.4f step", it, lambda, cost, tc);
                for (size_t a = 0; a < n; ++a) std::fprintf(stderr, " %+.3f", x[a]);
                std::fprintf(stderr, "\n");
            }
            if (tc < cost) {
                stepped = true;
                double largest = 0;
                for (const double xa : x) largest = std::max(largest, std::fabs(xa));
                const bool small = tc > cost * (1 - 1e-3) || largest < 0.01;
                // The weighted steps fall short of the least absolute differences' minimum
                // along a valley: the step twice and four times over, while it measures better.
                double reached = tc;
                for (const double m : {2.0, 4.0}) {
                    if (small) break;
                    Vec u = v;
                    for (size_t a = 0; a < n; ++a) u[size_t(params[a])] += m * x[a] * unit[size_t(params[a])];
                    u = clampVec(u);
                    const double uc = Residuals(c, l, step, u, Overlaps(c, u), diffs, rt);
                    ++evaluations;
                    if (!(uc < reached)) break;
                    reached = uc;
                    t = u;
                }
                v = t;
                lambda = std::max(1e-6, lambda / 4);
                if (small) it = iterations;  // converged
            } else {
                lambda *= 8;
            }
        }
        if (!stepped) break;
    }
    return v;
}

// Turns of the shots' frames (right, up, forward), as the stitching takes them back: a
// heading about up, a pitch about right, a roll about forward; row-major 3 x 3.
using Mat3 = std::array<double, 9>;

Mat3 Mul(const Mat3& a, const Mat3& b) {
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[size_t(3 * i + j)] += a[size_t(3 * i + k)] * b[size_t(3 * k + j)];
    return m;
}

Mat3 Transposed(const Mat3& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }

Mat3 HeadingTurn(double y) { return {std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)}; }
Mat3 PitchTurn(double p) { return {1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)}; }
Mat3 RollTurn(double r) { return {std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1}; }

// Heading, pitch and roll (radians) of a shot's frame: m = heading * pitch * roll.
void Decompose(const Mat3& m, double& heading, double& pitch, double& roll) {
    pitch = std::asin(std::clamp(m[5], -1.0, 1.0));
    heading = std::atan2(m[2], m[8]);
    const Mat3 r = Mul(Transposed(PitchTurn(pitch)), Mul(Transposed(HeadingTurn(heading)), m));
    roll = std::atan2(r[3], r[0]);
}

// Heading of Sorvi k's middle column in the panorama, radians (Sorvi 1's is 0).
double SorviHeading(const Context& c, const Chain& ch, const Vec& v, int k) {
    if (k == 0) return 0.0;
    return (c.N / 2.0 + (k == 1 ? v[kX2] : v[kX3]) - 1.0) * ch.rpp;
}

// The values of v with the whole rig turned: about the forward axis of Sorvi 1 by `alpha`,
// then about its right-hand axis by `beta` (radians); Sorvi 1 keeps its heading. The
// overlaps cannot tell such a turn (every Sorvi moves alike); it levels the panorama.
Vec TurnRig(const Context& c, const Vec& v, double alpha, double beta) {
    const Chain ch = MakeChain(c, v);
    const Mat3 g = Mul(PitchTurn(beta), RollTurn(alpha));
    double heading[3], pitch[3], roll[3];
    for (int k = 0; k < 3; ++k) {
        const Mat3 o =
            Mul(HeadingTurn(SorviHeading(c, ch, v, k)), Mul(PitchTurn(v[size_t(kPitch1 + k)] * double(kDegreeF)),
                                                            RollTurn(v[size_t(kRoll1 + k)] * double(kDegreeF))));
        Decompose(Mul(g, o), heading[k], pitch[k], roll[k]);
    }
    Vec t = v;
    for (int k = 0; k < 3; ++k) {
        t[size_t(kPitch1 + k)] = pitch[k] / double(kDegreeF);
        t[size_t(kRoll1 + k)] = roll[k] / double(kDegreeF);
        if (k == 0) continue;
        double d = heading[k] - heading[0] - SorviHeading(c, ch, v, k);
        d = std::remainder(d, 2.0 * kPi);
        t[size_t(k == 1 ? kX2 : kX3)] += d / ch.rpp;
    }
    return t;
}

// How far the panorama departs from level, as its edges tell: in patches of about 10
// degrees within 45 degrees of the horizon, the mixed term of the luminance gradients'
// structure tensor (zero where the edges stand upright or lie flat: posts, walls, the
// horizon), squared and summed, over the squared sum of the gradients' energy. Each point
// is read from the Sorvi whose middle is nearest.
double LevelMeasure(const Context& c, const Level& l, const Vec& v, int32_t step) {
    const Chain ch = MakeChain(c, v);
    const double d = std::max(1.0, c.N / 300.0);  // the gradients' half-span: fine, whatever the grid
    const int32_t patch = std::max(1, c.N / 18 / step);
    const int32_t r0 = c.N / 4, r1 = c.N - c.N / 4;
    const int32_t rows = (r1 - r0) / step, cols = c.W / step;
    const int32_t pr = rows / patch + 1, pc = cols / patch + 1;
    double middle[3];
    for (int k = 0; k < 3; ++k) middle[k] = SorviHeading(c, ch, v, k) / ch.rpp - 0.5;
    // Each row's sums per patch column first, then the rows added in order: the same sums
    // whatever the number of threads.
    std::vector<std::array<double, 3>> rowSums(size_t(rows) * pc, {0, 0, 0});
    ForEachRowBlock(
        0, rows,
        [&](int32_t j0, int32_t j1) {
            for (int32_t j = j0; j < j1; ++j) {
                const double r = r0 + j * step;
                for (int32_t i = 0; i < cols; ++i) {
                    const double p = i * step + 0.5 * step;
                    int k = 0;
                    double nearest = 1e300;
                    for (int s = 0; s < 3; ++s) {
                        const double dist = std::fabs(std::remainder(p - middle[s], double(c.W)));
                        if (dist < nearest) nearest = dist, k = s;
                    }
                    float a, b, e, f;
                    if (!SorviAt(c, l, ch, v, k, p + d, r, a) || !SorviAt(c, l, ch, v, k, p - d, r, b) ||
                        !SorviAt(c, l, ch, v, k, p, r + d, e) || !SorviAt(c, l, ch, v, k, p, r - d, f))
                        continue;
                    const double gx = double(a) - double(b), gy = double(e) - double(f);
                    std::array<double, 3>& t = rowSums[size_t(j) * pc + size_t(i / patch)];
                    t[0] += gx * gx;
                    t[1] += gy * gy;
                    t[2] += gx * gy;
                }
            }
        },
        4);
    std::vector<std::array<double, 3>> J(size_t(pr) * pc, {0, 0, 0});
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < pc; ++i)
            for (int q = 0; q < 3; ++q)
                J[size_t(j / patch) * pc + size_t(i)][size_t(q)] += rowSums[size_t(j) * pc + size_t(i)][size_t(q)];
    double mixed = 0, energy = 0;
    for (const auto& t : J) {
        mixed += t[2] * t[2];
        energy += (t[0] + t[1]) * (t[0] + t[1]);
    }
    return energy > 0 ? mixed / energy : 0.0;
}

// The turn of the whole rig (radians, as TurnRig) that levels the panorama best, searched
// along each axis by parabolas from a degree down to a twentieth; {0, 0} when none is
// clearly better than the rig as it is.
std::array<double, 2> LevelRig(const Context& c, const Level& l, const Vec& v, int32_t step, int32_t& evaluations) {
    auto measure = [&](const std::array<double, 2>& w) {
        ++evaluations;
        return LevelMeasure(c, l, TurnRig(c, v, w[0], w[1]), step);
    };
    const double deg = double(kDegreeF);
    std::array<double, 2> best{0, 0};
    const double start = measure(best);
    double cost = start;
    for (const double h : {1.0 * deg, 0.4 * deg, 0.15 * deg, 0.05 * deg}) {
        for (int axis = 0; axis < 2; ++axis) {
            std::array<double, 2> tp = best, tm = best;
            tp[size_t(axis)] += h;
            tm[size_t(axis)] -= h;
            const double cp = measure(tp), cm = measure(tm);
            std::array<double, 2> cand = best;
            double cc = cost;
            if (cp < cc) cand = tp, cc = cp;
            if (cm < cc) cand = tm, cc = cm;
            const double curve = cp + cm - 2 * cost;
            if (curve > 0) {
                std::array<double, 2> tv = best;
                tv[size_t(axis)] += std::clamp(-h * (cp - cm) / (2 * curve), -2 * h, 2 * h);
                const double cv = measure(tv);
                if (cv < cc) cand = tv, cc = cv;
            }
            best = cand;
            cost = cc;
        }
    }
    for (auto& w : best) w = std::clamp(w, -3 * deg, 3 * deg);
    if (std::getenv("RR_ALIGN_TRACE"))
        std::fprintf(stderr, "level: %.5f -> %.5f at %+.3f %+.3f deg\n", start, cost, best[0] / deg, best[1] / deg);
    if (!(cost < start * 0.8)) return {0, 0};
    return best;
}

// The seam blends read Sorvis one column off the places the Sorvis are put at: the blend
// between Sorvi 3 and 2 reads both one column to the left of their places (the whole blend
// shows the scene one pixel to the right of where the Sorvis show it), the blend between
// Sorvi 2 and 1 reads Sorvi 1 one column to the right (its side of that blend shows the
// scene one pixel to the left). The overlaps cannot see it (the blends are not measured).
// The panorama departs least from the scene when that is spread over the Sorvis: a shift
// of each Sorvi and a common stretch across (the horizontal distance) that take back, in
// the least squares over the panorama's columns, the displacement each column shows (each
// Sorvi showing from the middle of one overlap to the middle of the next). Sorvi 2 and 3
// move by parts of a pixel, Sorvi 1 by its circle's centre across.
Vec SpreadSeamColumns(const Context& c, Vec v) {
    const auto ov = Overlaps(c, v);
    double mid[3];
    for (int o = 0; o < 3; ++o) mid[o] = 0.5 * (ov[o].lo + ov[o].hi);
    // Sorvi 1 shows from mid[2] round the edge to mid[0], Sorvi 3 on to mid[1], Sorvi 2 on
    // to mid[2]; their middles.
    const double middle[3] = {-0.5, c.N / 2.0 + v[kX2] - 1.5, c.N / 2.0 + v[kX3] - 1.5};
    double A[4][4] = {}, B[4] = {};
    for (int32_t p = 0; p < c.W; ++p) {
        const double x = p + 0.5;
        const int k = x >= mid[0] && x < mid[1] ? 2 : (x >= mid[1] && x < mid[2] ? 1 : 0);
        double shown = 0;  // the displacement the panorama shows there, pixels to the right
        if (x >= ov[1].lo && x <= ov[1].hi) shown = 1;
        if (k == 0 && x >= mid[2] && x <= ov[2].hi) shown = -1;
        const double at = std::remainder(x - middle[k], double(c.W));
        double row[4] = {0, 0, 0, at};
        row[k] = 1;
        for (int i = 0; i < 4; ++i) {
            B[i] -= row[i] * shown;
            for (int j = 0; j < 4; ++j) A[i][j] += row[i] * row[j];
        }
    }
    std::vector<double> M(16), b(4), sol;
    for (int i = 0; i < 4; ++i) {
        b[size_t(i)] = B[i];
        for (int j = 0; j < 4; ++j) M[size_t(4 * i + j)] = A[i][j];
    }
    if (!SolveLinear(M, b, 4, sol)) return v;
    v[kX2] += sol[1];
    v[kX3] += sol[2];
    // A circle centre one pixel further right shows the Sorvi the distance further left; a
    // distance larger by a factor shows the Sorvis wider by it.
    v[kCentreX1] -= sol[0] / double(float(v[kHorz]));
    v[kHorz] *= 1 + sol[3];
    return v;
}

// Where the fisheye circle of a loaded square lies: along each row and each column, from
// both ends, the dark run beyond the circle's rim ends at a rim point, half a pixel before
// the first pixel brighter than 30 in any channel (a level rather than black itself: the
// transform's kernel reaches a pixel further to one side than to the other, and its faint
// edge of it would move the circle by almost half a pixel). A run reaching a quarter of
// the way in is no rim. A circle is fitted through the points (least squares of
// x^2 + y^2 + D x + E y + F). The offset of its centre from the square's middle (right,
// up) in (dx, dy); false when too few rim points are found or the fit is poor.
bool FitCircleCentre(const PixelImage& m, int32_t N, double& dx, double& dy) {
    const double mid = N / 2.0 - 0.5;
    auto black = [&](int32_t x, int32_t y) {
        const uint32_t p = m.At(x, y);
        return std::max({BlueOf(p), GreenOf(p), RedOf(p)}) <= 30;
    };
    std::vector<std::array<double, 2>> rim;
    const int32_t limit = N / 4;  // a run longer than this is no rim (a dark scene, or no circle)
    for (int32_t i = 0; i < N; ++i) {
        int32_t run = 0;
        while (run < limit && black(run, i)) ++run;
        if (run > 0 && run < limit) rim.push_back({run - 0.5, double(i)});
        run = 0;
        while (run < limit && black(N - 1 - run, i)) ++run;
        if (run > 0 && run < limit) rim.push_back({N - 1 - run + 0.5, double(i)});
        run = 0;
        while (run < limit && black(i, run)) ++run;
        if (run > 0 && run < limit) rim.push_back({double(i), run - 0.5});
        run = 0;
        while (run < limit && black(i, N - 1 - run)) ++run;
        if (run > 0 && run < limit) rim.push_back({double(i), N - 1 - run + 0.5});
    }
    struct Circle {
        double x = 0, y = 0, r = 0;
    };
    // The algebraic fit about the middle (for good conditioning), Cramer's rule.
    auto fit = [&](Circle& out) {
        if (rim.size() < 24) return false;
        double A[3][3] = {}, B[3] = {};
        for (const auto& q : rim) {
            const double x = q[0] - mid, y = q[1] - mid, row[3] = {x, y, 1.0}, rhs = -(x * x + y * y);
            for (int i = 0; i < 3; ++i) {
                B[i] += row[i] * rhs;
                for (int j = 0; j < 3; ++j) A[i][j] += row[i] * row[j];
            }
        }
        auto det3 = [](const double M[3][3]) {
            return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                   M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                   M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
        };
        const double d = det3(A);
        if (!(std::fabs(d) > 1e-9)) return false;
        double sol[3];
        for (int c = 0; c < 3; ++c) {
            double M[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) M[i][j] = j == c ? B[i] : A[i][j];
            sol[c] = det3(M) / d;
        }
        out.x = -sol[0] / 2;
        out.y = -sol[1] / 2;
        const double rr = out.x * out.x + out.y * out.y - sol[2];
        if (!(rr > 0)) return false;
        out.r = std::sqrt(rr);
        return true;
    };
    auto off = [&](const Circle& c, const std::array<double, 2>& q) {
        return std::fabs(std::hypot(q[0] - mid - c.x, q[1] - mid - c.y) - c.r);
    };
    // Fitted once, then again without the points off it by more than a pixel and a half
    // (dark parts of the scene at the rim).
    Circle circle;
    if (!fit(circle)) return false;
    const size_t all = rim.size();
    std::erase_if(rim, [&](const std::array<double, 2>& q) { return off(circle, q) > 1.5; });
    if (rim.size() < all / 2 || !fit(circle)) return false;
    double spread = 0;
    for (const auto& q : rim) spread += off(circle, q);
    if (spread / double(rim.size()) > 0.75) return false;
    dx = circle.x;
    dy = circle.y;
    return true;
}

}  // namespace

AlignValues CurrentAlignValues(const Engine& e) {
    AlignValues a;
    a.X2 = e.X2;
    a.Y2 = e.Y2;
    a.X3 = e.X3;
    a.Y3 = e.Y3;
    for (int k = 0; k < 3; ++k) a.rotation[k] = e.rotation[k];
    a.distHorz = e.distHorz;
    a.distVert = e.distVert;
    for (int k = 0; k < 3; ++k) {
        a.subPixelX[k] = e.subPixelX[k];
        a.subPixelY[k] = e.subPixelY[k];
        a.centreX[k] = e.centreX[k];
        a.centreY[k] = e.centreY[k];
        a.pitch[k] = e.tiltPitch[k];
        a.roll[k] = e.tiltRoll[k];
    }
    return a;
}

bool AlignOnLoadedSquares(const Engine& e) { return e.angularSpan > 1.0; }

double OverlapMismatch(const Engine& e, const AlignValues& v, int32_t step) {
    if (e.N < 16) return -1.0;
    const Context c = MakeContext(e);
    const Level full = FullLevel(e);
    std::vector<float> diffs;
    const Measure m = Evaluate(c, full, step > 0 ? step : GridStep(e.N, 1, kGridRows), ToVec(v), diffs);
    return std::isfinite(m.mismatch) ? m.mismatch : -1.0;
}

AlignResult FindAlignment(const Engine& e) {
    AlignResult res;
    res.start = CurrentAlignValues(e);
    res.found = res.chosen = res.matched = res.start;
    if (e.N < 16 || e.master[0].width != e.N) return res;
    const Context c = MakeContext(e);
    const int32_t N = e.N;
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    const bool trace = std::getenv("RR_ALIGN_TRACE") != nullptr;
    auto stamp = [&](const char* what) {
        if (trace)
            std::fprintf(stderr, "%s: %.0f ms (CPU %.0f ms), %d evaluations\n", what,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                         1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC, res.evaluations);
    };

    // The panorama grid of the measure: about kGridRows rows, every pixel for small sets.
    const int32_t fineStep = GridStep(N, 1, kGridRows);
    // Reduced copies from about 64..128 pixels up to the grid's spacing, then full size.
    // (The copy for the levelling of loaded squares too: pixels no larger than the level
    // measure's gradients' half-span.)
    int32_t coarsest = 1;
    while (N / coarsest / 2 >= 64) coarsest *= 2;
    int32_t levelling = 1;
    while (levelling * 2 <= std::max(1.0, N / 300.0)) levelling *= 2;
    std::vector<Level> copies;  // full size first, then coarse to fine
    copies.push_back(FullLevel(e));
    for (int32_t f = coarsest; f > 1; f /= 2)
        if (f * 2 >= fineStep || f == coarsest || (c.loaded && f == levelling)) copies.push_back(Reduced(e, f));
    stamp("copies");
    std::vector<const Level*> levels;  // coarse to fine
    for (size_t i = 1; i < copies.size(); ++i)
        if (copies[i].factor * 2 >= fineStep || copies[i].factor == coarsest) levels.push_back(&copies[i]);
    levels.push_back(&copies[0]);

    const Vec start = ToVec(res.start);
    // How far each value may go from its start: about 4 degrees of position, 5 degrees of
    // rotation, 12 per cent of distance.
    const double posX = std::max(3.0, N / 45.0), posY = std::max(3.0, N / 60.0);
    // The shots' values: the circle's centre about N / 25 pixels, pitch and roll 3 degrees;
    // nothing without loaded squares.
    const double centre = c.loaded ? std::max(3.0, N / 25.0) : 0.0, tilt = c.loaded ? 3.0 : 0.0;
    Vec lo{}, hi{};
    const double reach[kParams] = {posX,   posY,   posX,   posY,   0,    0,    0,    0,    0,    centre, centre,
                                   centre, centre, centre, centre, tilt, tilt, tilt, tilt, tilt, tilt};
    for (int p = 0; p < kParams; ++p) {
        lo[size_t(p)] = start[size_t(p)] - reach[p];
        hi[size_t(p)] = start[size_t(p)] + reach[p];
    }
    for (int k = 0; k < 3; ++k) {
        lo[size_t(kRot1 + k)] = -5;
        hi[size_t(kRot1 + k)] = 5;
    }
    lo[kHorz] = std::max(0.01, start[kHorz] - 0.12);
    lo[kVert] = std::max(0.01, start[kVert] - 0.12);
    hi[kHorz] = std::min(2.0, start[kHorz] + 0.12);
    hi[kVert] = std::min(2.0, start[kVert] + 0.12);
    // On loaded squares the circles' centres are where the black beyond their rims puts
    // them; the overlaps refine that by a pixel or two. Sorvi 1's centre across (the
    // panorama's heading, which the overlaps cannot tell) is the fitted one.
    Vec first = start;
    if (c.loaded)
        for (int k = 0; k < 3; ++k) {
            double dx = 0, dy = 0;
            if (!FitCircleCentre(e.master[k], N, dx, dy) || std::hypot(dx, dy) > centre) continue;
            if (std::getenv("RR_ALIGN_TRACE")) std::fprintf(stderr, "circle %d: %+.3f %+.3f\n", k + 1, dx, dy);
            first[size_t(kCentreX1 + 2 * k)] = dx;
            first[size_t(kCentreY1 + 2 * k)] = dy;
            for (const int p : {kCentreX1 + 2 * k, kCentreY1 + 2 * k}) {
                lo[size_t(p)] = first[size_t(p)] - 2.0;
                hi[size_t(p)] = first[size_t(p)] + 2.0;
            }
        }
    lo[kCentreX1] = hi[kCentreX1] = first[kCentreX1];
    // Two passes: the positions, rotations and distances first, coarse to fine; then, on
    // loaded squares, what the stitching takes back of each shot together with the
    // positions and rotations it trades with, on the two finest copies. (All at once, the
    // many values tied together lose the search its way.)
    std::vector<Line> plainLines, shotLines;
    for (const Line& d : kLines) {
        if (!d.shot) plainLines.push_back(d);
        if (d.shot || d.positions || (d.w[kRot1] + d.w[kRot2] + d.w[kRot3] != 0)) shotLines.push_back(d);
    }
    struct Pass {
        const std::vector<Line>* lines;
        size_t firstLevel;
    };
    std::vector<Pass> passes;
    if (!c.loaded) passes.push_back({&plainLines, 0});

    std::vector<float> diffs;
    Vec best = first;
    // The shot pass is kept only when it lowers the measure clearly (else its values
    // follow the noise of the overlaps).
    Vec firstBest = best;
    double firstCost = 0, lastCost = 0;
    for (const Pass& pass : passes)
        for (size_t li = pass.firstLevel; li < levels.size(); ++li) {
            const std::vector<Line>& lines = *pass.lines;
            const Level& l = *levels[li];
            const bool finest = li + 1 == levels.size();
            const int32_t step = GridStep(N, l.factor, kGridRows);
            const double f = l.factor;
            if (finest) best = ToVec(FromVec(best, res.start, c.loaded));
            double cost = Evaluate(c, l, step, best, diffs).mismatch;
            ++res.evaluations;
            // Steps in pixels at the Sorvi's rim: a rotation of 100 / N degrees or a distance
            // change of 2 / N moves the rim by about one pixel. From one reduced pixel down to a
            // quarter of one; at full size whole pixels for the positions.
            // A pitch of one fisheye pixel at the circle's middle: 1 / (pixels per radian).
            const double rot = 100.0 / N, dist = 2.0 / N;
            const double pitch = 1.0 / (double(float(c.W / c.angularSpan)) * double(kDegreeF));
            const Vec unit = {1, 1, 1, 1, rot,   rot,   rot,   dist, dist, 1,  1,
                              1, 1, 1, 1, pitch, pitch, pitch, rot,  rot,  rot};
            double h = finest ? 0.5 : f;
            const double hMin = finest ? 0.125 : f / 4;
            const int32_t maxEvaluations = (finest ? 90 : 100) * (pass.lines == &shotLines ? 2 : 1);
            int32_t used = 0;
            auto evaluate = [&](const Vec& t) {
                ++used;
                return Evaluate(c, l, step, t, diffs).mismatch;
            };
            auto better = [&](double tc) { return tc < cost * (1 - 1e-4); };
            // At full size the values as the engine holds them.
            auto quantise = [&](Vec t) {
                for (int p = 0; p < kParams; ++p) t[p] = std::clamp(t[p], lo[p], hi[p]);
                if (finest) t = ToVec(FromVec(t, res.start, c.loaded));
                return t;
            };
            auto along = [&](const Line& d, double a) {
                Vec t = best;
                for (int p = 0; p < kParams; ++p) t[p] += a * d.w[p] * unit[p];
                return quantise(t);
            };
            for (int round = 0; round < 16 && used < maxEvaluations; ++round) {
                bool moved = false;
                const Vec roundStart = best;
                for (const Line& d : lines) {
                    if (used + 3 > maxEvaluations) break;
                    if (finest && d.positions && !c.loaded) {
                        // Whole pixels: step on while it measures better.
                        for (int sign : {1, -1}) {
                            bool any = false;
                            while (used < maxEvaluations) {
                                const Vec t = along(d, sign);
                                if (t == best) break;
                                const double tc = evaluate(t);
                                if (!better(tc)) break;
                                cost = tc;
                                best = t;
                                any = moved = true;
                            }
                            if (any) break;
                        }
                        continue;
                    }
                    // A parabola through three measures along the line; its vertex is kept
                    // when it measures better.
                    const Vec tp = along(d, h), tm = along(d, -h);
                    if (tp == best && tm == best) continue;
                    const double cp = tp == best ? cost : evaluate(tp);
                    const double cm = tm == best ? cost : evaluate(tm);
                    Vec cand = best;
                    double cc = cost;
                    if (cp < cc) cand = tp, cc = cp;
                    if (cm < cc) cand = tm, cc = cm;
                    const double curve = cp + cm - 2 * cost;
                    if (curve > 0) {
                        const double a = std::clamp(-h * (cp - cm) / (2 * curve), -2 * h, 2 * h);
                        const Vec tv = along(d, a);
                        if (tv != best && tv != tp && tv != tm) {
                            const double cv = evaluate(tv);
                            if (cv < cc) cand = tv, cc = cv;
                        }
                    }
                    if (better(cc)) {
                        cost = cc;
                        best = cand;
                        moved = true;
                    }
                }
                // The pattern move: the round's whole step once more, as long as it measures
                // better (values tied together walk along their valley this way).
                if (moved) {
                    Vec delta;
                    for (int p = 0; p < kParams; ++p) delta[p] = best[p] - roundStart[p];
                    for (int repeat = 0; repeat < 6 && used < maxEvaluations; ++repeat) {
                        Vec t = best;
                        for (int p = 0; p < kParams; ++p) t[p] += delta[p];
                        t = quantise(t);
                        if (t == best) break;
                        const double tc = evaluate(t);
                        if (!better(tc)) break;
                        cost = tc;
                        best = t;
                    }
                }
                if (!moved) {
                    if (h <= hMin) break;
                    h = std::max(hMin, h / 2);
                }
            }
            res.evaluations += used;
            if (std::getenv("RR_ALIGN_TRACE"))
                std::fprintf(stderr, "level 1/%d step %d: %d evaluations, mismatch %.4f at %s\n", l.factor, step, used,
                             cost, FormatAlignValues(FromVec(best, res.start, c.loaded)).c_str());
            if (finest && pass.lines == &plainLines) firstBest = best, firstCost = cost;
            if (finest) lastCost = cost;
        }
    if (passes.size() > 1 && !(lastCost < firstCost * 0.9)) best = firstBest;
    if (c.loaded) {
        // On loaded squares the values of a camera: each Sorvi's place (its shot's heading
        // and height), the pitch and roll of shots 2 and 3 against shot 1, the distances;
        // the circles' centres stay where their rims put them. The Sorvis are not turned:
        // a rolled shot is its roll taken back by the stitching.
        const std::vector<int> params = {kX2, kX3, kHorz, kVert, kPitch2, kPitch3, kRoll2, kRoll3};
        best[kY2] = best[kY3] = 0.0;
        const double rot = 100.0 / N, dist = 2.0 / N;
        const double pitch = 1.0 / (double(float(c.W / c.angularSpan)) * double(kDegreeF));
        const Vec unit = {1, 1, 1, 1, rot, rot, rot, dist, dist, 1, 1, 1, 1, 1, 1, pitch, pitch, pitch, rot, rot, rot};
        // First the headings and the lens field (both distances alike) on the coarsest copy,
        // from the overlaps' displacements across (the derivatives see no further than a
        // pixel or two).
        {
            const Level& l = *levels.front();
            const int32_t step = GridStep(N, l.factor, kGridRows);
            std::vector<float> scan;
            // Each overlap tells how far one of its Sorvis must move across to meet the other:
            // Sorvi 3 in the overlap of Sorvi 1 and 3 (m0), Sorvi 2 in the other two (m1, m2),
            // found by moving X3 and X2 over their reach. A lens field off by c moves the
            // content of every overlap outwards by c times its distance L from its Sorvis'
            // middles, on both sides; the three shifts and the field then follow from
            // m0 = dX3 - 2 L c, m1 = dX2 - dX3 - 2 L c, m2 = dX2 + 2 L c.
            // (The move of value p, from `from` to `to` by `by`, that brings overlap o and
            // overlap o2 each to its lowest mismatch.)
            auto meet = [&](int p, double from, double to, double by, int o, int o2, double& m, double& m2) {
                std::vector<std::array<double, 3>> seen;
                for (double x = from; x <= to + by / 2; x += by) {
                    Vec t = best;
                    t[size_t(p)] = x;
                    ++res.evaluations;
                    const Measure me = Evaluate(c, l, step, t, scan);
                    if (std::isfinite(me.mismatch)) seen.push_back({x, me.part[o], me.part[o2]});
                }
                for (int which = 1; which <= 2; ++which) {
                    double& out = which == 1 ? m : m2;
                    out = 0;
                    size_t at = 0;
                    for (size_t i = 0; i < seen.size(); ++i)
                        if (seen[i][size_t(which)] < seen[at][size_t(which)]) at = i;
                    if (seen.empty()) continue;
                    double x = seen[at][0];
                    if (at > 0 && at + 1 < seen.size()) {  // a parabola through it and its neighbours
                        const double a = seen[at - 1][size_t(which)], b = seen[at][size_t(which)],
                                     d = seen[at + 1][size_t(which)], curve = a + d - 2 * b;
                        if (curve > 0) x += std::clamp(0.5 * by * (a - d) / curve, -by / 2, by / 2);
                    }
                    out = x - best[size_t(p)];
                }
            };
            for (int round = 0; round < 2; ++round) {
                const double reach = round == 0 ? 0.0 : 2.0 * l.factor, by = 0.5 * l.factor;
                auto range = [&](int p, double& from, double& to) {
                    from = round == 0 ? lo[size_t(p)] : std::max(lo[size_t(p)], best[size_t(p)] - reach);
                    to = round == 0 ? hi[size_t(p)] : std::min(hi[size_t(p)], best[size_t(p)] + reach);
                };
                double f2, t2, f3, t3;
                range(kX3, f3, t3);
                range(kX2, f2, t2);
                double m0, m1, m2, unused;
                meet(kX3, f3, t3, by, 0, 0, m0, unused);
                meet(kX2, f2, t2, by, 1, 2, m1, m2);
                const auto ov = Overlaps(c, best);
                const double middle[3] = {-0.5, c.N / 2.0 + best[kX2] - 1.5, c.N / 2.0 + best[kX3] - 1.5};
                double L = 0;
                for (int o = 0; o < 3; ++o)
                    L += std::fabs(std::remainder(0.5 * (ov[o].lo + ov[o].hi) - middle[ov[o].a], double(c.W)));
                L /= 3;
                const double field = L > 0 ? -(m0 + m1 - m2) / (6 * L) : 0.0;
                best[kX3] = std::clamp(best[kX3] + m0 + 2 * L * field, lo[kX3], hi[kX3]);
                best[kX2] = std::clamp(best[kX2] + m2 - 2 * L * field, lo[kX2], hi[kX2]);
                best[kHorz] = std::clamp(best[kHorz] * (1 + field), lo[kHorz], hi[kHorz]);
                best[kVert] = std::clamp(best[kVert] * (1 + field), lo[kVert], hi[kVert]);
                if (trace)
                    std::fprintf(stderr, "overlaps: m %+.2f %+.2f %+.2f, L %.1f, field %+.4f\n", m0, m1, m2, L, field);
            }
        }
        stamp("headings");
        if (trace) std::fprintf(stderr, "scan: %s\n", FormatAlignValues(FromVec(best, res.start, true)).c_str());
        for (size_t li = 0; li < levels.size(); ++li) {
            const Level& l = *levels[li];
            const bool finest = li + 1 == levels.size();
            const double h = finest ? 0.25 : 0.5 * l.factor;
            best = LeastSquares(c, l, GridStep(N, l.factor, kGridRows), best, params, unit, lo, hi, h, finest ? 5 : 6,
                                res.evaluations);
            if (std::getenv("RR_ALIGN_TRACE"))
                std::fprintf(stderr, "level 1/%d: %d evaluations so far, %s\n", l.factor, res.evaluations,
                             FormatAlignValues(FromVec(best, res.start, true)).c_str());
        }
        stamp("least squares");
        // Shot 1 held level so far; the scene's upright and flat edges level the rig.
        // (On the smallest copy whose pixels are no larger than the gradients' half-span.)
        const Level* fine = &copies.front();
        for (const Level& l : copies)
            if (l.factor == levelling) fine = &l;
        const std::array<double, 2> turn = LevelRig(c, *fine, best, std::max(1, N / 120), res.evaluations);
        best = TurnRig(c, best, turn[0], turn[1]);
        stamp("levelled");
        res.matched = FromVec(best, res.start, true);
        best = SpreadSeamColumns(c, best);
    }

    // The verdict on the full-size masters, with the values as the engine will hold them.
    const Level& full = copies.front();
    const int32_t step = fineStep;
    // A rotation that turns the Sorvi's rim by less than a quarter pixel is left out: it
    // would cost one more resampling of the Sorvi (a slight blur and another rounding) for
    // less than it can bring.
    const double smallRotation = 0.25 / (N / 2.0) / double(kDegreeF);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(best[kRot1 + k]) < smallRotation) best[kRot1 + k] = 0.0;
    res.found = FromVec(best, res.start, c.loaded);
    if (!c.loaded) res.matched = res.found;
    const Measure before = Evaluate(c, full, step, start, diffs);
    const Measure after = Evaluate(c, full, step, ToVec(res.found), diffs);
    res.evaluations += 2;
    if (std::getenv("RR_ALIGN_TRACE"))
        std::fprintf(stderr, "verdict: before %.6g after %.6g total %lld\n", before.mismatch, after.mismatch,
                     (long long)after.total);
    res.samples = after.total;
    res.mismatchBefore = before.mismatch;
    res.mismatchAfter = before.mismatch;
    const Measure* geometry = &before;
    if (std::isfinite(after.mismatch) && after.mismatch < before.mismatch * 0.99) {
        res.geometryImproved = true;
        res.mismatchAfter = after.mismatch;
        geometry = &after;
        res.chosen = res.found;
    }
    stamp("verdict");
    if (!std::isfinite(geometry->mismatch)) return res;
    // The brightness offsets: the Sorvis' differences in the overlaps evened out, on top of
    // a common level that takes the engine's own bias away, so that each Sorvi (and the
    // panorama) keeps the brightness of the pictures it comes from. The level goes with the
    // values the alignment applies; a set left as it was keeps its brightness too.
    const auto ov = Overlaps(c, ToVec(res.chosen));
    const std::array<double, 3> relative = SolveOffsets(*geometry, ov);
    const std::array<double, 3> bias = EngineBias(c, res.chosen);
    std::array<int32_t, 3> evened{}, levelOnly{}, withLevel{};
    for (size_t k = 0; k < 3; ++k) {
        evened[k] = nint(relative[k]);
        levelOnly[k] = nint(-bias[k]);
        withLevel[k] = nint(relative[k] - bias[k]);
    }
    for (int k = 0; k < 3; ++k) res.found.brightnessOffset[k] = withLevel[size_t(k)];
    res.levelBefore = LevelDifference(*geometry, ov, {0, 0, 0});
    res.levelAfter = res.levelBefore;
    const double level = LevelDifference(*geometry, ov, evened);
    const bool evenOut = level < res.levelBefore - 0.25;
    if (evenOut) res.levelAfter = level;
    if (evenOut || res.geometryImproved) {
        const std::array<int32_t, 3>& applied = evenOut ? withLevel : levelOnly;
        for (int k = 0; k < 3; ++k) res.chosen.brightnessOffset[k] = applied[size_t(k)];
        res.brightnessImproved = applied[0] != 0 || applied[1] != 0 || applied[2] != 0;
    }
    if (!res.geometryImproved && res.brightnessImproved) res.mismatchAfter = res.mismatchBefore;
    return res;
}

void ApplyAlignment(Engine& e, const AlignValues& v) {
    const int32_t selected = e.selected, multi = e.multiMode;
    e.X2 = v.X2;
    e.Y2 = v.Y2;
    e.X3 = v.X3;
    e.Y3 = v.Y3;
    if (AlignOnLoadedSquares(e) || v.distHorz != e.distHorz || v.distVert != e.distVert) {
        e.distHorz = v.distHorz;
        e.distVert = v.distVert;
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                e.subPixelX[k] = v.subPixelX[k];
                e.subPixelY[k] = v.subPixelY[k];
            }
            e.centreX[k] = v.centreX[k];
            e.centreY[k] = v.centreY[k];
            e.tiltPitch[k] = v.pitch[k];
            e.tiltRoll[k] = v.roll[k];
        }
        AcceptDistances(e);
        AssemblePanorama(e);
        RunStitching(e);
    }
    e.multiMode = 0;
    for (int k = 0; k < 3; ++k) {
        if (v.rotation[k] == 0.0f) continue;
        e.selected = kSelectSorvi1 + k;
        e.rotation[k] = v.rotation[k];
        PreviewRotation(e);
        FixRotation(e);
    }
    if (v.brightnessOffset[0] || v.brightnessOffset[1] || v.brightnessOffset[2]) {
        for (int k = 0; k < 3; ++k) e.brightness[k] = 128 - v.brightnessOffset[k];
        for (int k = 0; k < 3; ++k) PreviewBrightness(e, k + 1);
        FixBrightness(e);
        for (int k = 0; k < 3; ++k) e.brightness[k] = 127;
        if (e.hooks.brightnessChanged) e.hooks.brightnessChanged(e.brightness);
    }
    e.multiMode = multi;
    e.selected = selected;
    AssemblePanorama(e);
}

AlignResult AutoAlign(Engine& e) {
    AlignResult r = FindAlignment(e);
    if (r.Improved() || AlignOnLoadedSquares(e)) ApplyAlignment(e, r.chosen);
    return r;
}

namespace {

uint64_t MastersFingerprint(const Engine& e) {
    uint64_t h = 1469598103934665603ull;
    for (int k = 0; k < 3; ++k)
        for (uint32_t w : e.master[k].pixels) h = (h ^ w) * 1099511628211ull;
    return h;
}

}  // namespace

AlignUndo TakeAlignUndo(const Engine& e) {
    AlignUndo u;
    u.valid = true;
    for (int k = 0; k < 3; ++k) u.master[k] = e.master[k];
    u.values = CurrentAlignValues(e);
    u.angularSpan = e.angularSpan;
    for (int k = 0; k < 3; ++k) u.brightness[k] = e.brightness[k];
    return u;
}

void NoteAlignmentDone(AlignUndo& u, const Engine& e) { u.afterFingerprint = MastersFingerprint(e); }

bool AlignUndoApplies(const AlignUndo& u, const Engine& e) {
    return u.valid && u.master[0].width == e.N && MastersFingerprint(e) == u.afterFingerprint;
}

void RestoreAlignUndo(Engine& e, const AlignUndo& u) {
    for (int k = 0; k < 3; ++k) {
        e.master[k] = u.master[k];
        e.placed[k] = u.master[k];
        e.rotation[k] = u.values.rotation[k];
        e.brightness[k] = u.brightness[k];
    }
    e.X2 = u.values.X2;
    e.Y2 = u.values.Y2;
    e.X3 = u.values.X3;
    e.Y3 = u.values.Y3;
    e.distHorz = u.values.distHorz;
    e.distVert = u.values.distVert;
    for (int k = 0; k < 3; ++k) {
        e.subPixelX[k] = u.values.subPixelX[k];
        e.subPixelY[k] = u.values.subPixelY[k];
        e.centreX[k] = u.values.centreX[k];
        e.centreY[k] = u.values.centreY[k];
        e.tiltPitch[k] = u.values.pitch[k];
        e.tiltRoll[k] = u.values.roll[k];
    }
    e.angularSpan = u.angularSpan;
    RecomputeScales(e);
    AssemblePanorama(e);
}

std::string FormatAlignValues(const AlignValues& v) {
    std::string shots;
    for (int k = 0; k < 3; ++k) {
        if (v.centreX[k] == 0 && v.centreY[k] == 0 && v.pitch[k] == 0 && v.roll[k] == 0) continue;
        char one[96];
        std::snprintf(one, sizeof one, " shot%d centre %+.2f %+.2f pitch %+.2f roll %+.2f", k + 1, double(v.centreX[k]),
                      double(v.centreY[k]), double(v.pitch[k]), double(v.roll[k]));
        shots += one;
    }
    char buf[256];
    const bool shifted = v.subPixelX[1] != 0 || v.subPixelY[1] != 0 || v.subPixelX[2] != 0 || v.subPixelY[2] != 0;
    char shifts[96] = "";
    if (shifted)
        std::snprintf(shifts, sizeof shifts, " shift2 %+.2f %+.2f shift3 %+.2f %+.2f", double(v.subPixelX[1]),
                      double(v.subPixelY[1]), double(v.subPixelX[2]), double(v.subPixelY[2]));
    std::snprintf(buf, sizeof buf, "X2 %d Y2 %d X3 %d Y3 %d rot %.2f %.2f %.2f horz %s vert %s brightness %+d %+d %+d",
                  v.X2, v.Y2, v.X3, v.Y3, double(v.rotation[0]), double(v.rotation[1]), double(v.rotation[2]),
                  FormatDistance(v.distHorz).c_str(), FormatDistance(v.distVert).c_str(), v.brightnessOffset[0],
                  v.brightnessOffset[1], v.brightnessOffset[2]);
    return std::string(buf) + shifts + shots;
}

}  // namespace rr
