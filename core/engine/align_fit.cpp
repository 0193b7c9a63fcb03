#include "core/engine/align_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr::align {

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

}  // namespace rr::align
