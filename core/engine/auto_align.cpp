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

#include "core/engine/align_fit.h"
#include "core/engine/align_model.h"
#include "core/engine/colour.h"
#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

using namespace align;

namespace {

// The lines the search measures along, in pixels at the Sorvi's rim: each value alone, and
// the combinations the overlaps tie together (both movable Sorvis moved or turned alike or
// against each other, both distances alike).
struct Line {
    std::array<double, kParams> w{};
    bool positions = false;  // moves positions only (whole pixels at full size)
};

constexpr Line MakeLine(int p, int q = -1, double sq = 0, int r = -1, double sr = 0) {
    Line l;
    l.w[size_t(p)] = 1;
    if (q >= 0) l.w[size_t(q)] = sq;
    if (r >= 0) l.w[size_t(r)] = sr;
    l.positions = p <= kY3 && (q < 0 || q <= kY3);
    return l;
}

// On stitched Sorvis: each value alone, both movable Sorvis moved or turned alike or against
// each other, both distances alike.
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
};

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
    // On stitched Sorvis: the positions, rotations and distances along the lines, coarse to
    // fine. (On loaded squares: the fits below.)
    std::vector<float> diffs;
    Vec best = first;
    if (!c.loaded)
        for (size_t li = 0; li < levels.size(); ++li) {
            const auto& lines = kLines;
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
            const int32_t maxEvaluations = finest ? 90 : 100;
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
        }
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
