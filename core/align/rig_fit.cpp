/*
 * Fits the rig to three overlapping pictures by matching brightness. Rays spread over the sphere
 * become samples wherever two shots both see them (CandidateRays, SeenCandidates, SelectSamples).
 * A sample's residual is the difference between the two pictures' stored log luminance after
 * exposure and darkening are removed. FitRig lowers a Cauchy-robust sum of residuals, plus
 * Gaussian priors on centre and darkening, by Levenberg-Marquardt with analytic slopes.
 * SearchHeading finds a starting heading by grid search, and Mismatch reports the remaining
 * differences. Parallel loops write only their own block's slot, and the slots are summed in block
 * order, so totals do not depend on scheduling.
 */
#include "core/align/rig_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/align/align_constants.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr::align {

namespace {

// Exposure and darkening logs are scaled by this before they meet the stored luminance, and their
// Jacobian entries in FitRig carry the same factor.
constexpr double kInvGamma = 1.0 / kDisplayGamma;

// Where a shot sees a ray: its place in the stored picture and its normalised lens radius.
struct Seen {
    // x, y is the place in the stored picture; g is the normalised lens radius.
    double x = 0, y = 0, g = 0;
    double share = 1.0;  ///< how much of its light a change of the light term moves (below 1 for dark pixels)
    // With slopes: the square coordinates' derivatives by heading, pitch, roll (per degree)
    // and by the distances.
    double byTurn[3][2] = {};
    // byTurn and byDistance are filled only when See is asked for slopes.
    double byDistance[2] = {};
};

// Fails when the view cannot project the ray, when the lens radius reaches the usable radius (a
// NaN radius fails too), or when the point lies within kEdgeMarginPixels of the stored picture's
// border.
bool See(const FitData& f, const ShotView& v, const double (&d)[3], double usable, Seen& s, bool slopes = false) {
    double sx, sy, alpha;
    if (slopes ? !v.SquareWithSlopes(d, sx, sy, alpha, s.g, s.byTurn, s.byDistance) : !v.Square(d, sx, sy, alpha, s.g))
        return false;
    if (!(s.g < usable)) return false;
    SquareToPicture(f.frame.frame, sx, sy, s.x, s.y);
    const double m = kEdgeMarginPixels;
    return s.x >= m && s.y >= m && s.x <= f.frame.frame.storedWidth - 1 - m &&
           s.y <= f.frame.frame.storedHeight - 1 - m;
}

// What exposure and darkening add to a shot's log luminance at normalised lens radius g.
double LightTerm(const Rig& rig, int picture, double g) {
    // Radius 1 means 90 degrees off axis. The darkening factor is floored at 1e-3 so its log stays
    // finite.
    const double r = g / (kPi / 2.0);
    const double ab[2] = {rig.v[kVignetteA], rig.v[kVignetteB]};
    const double v = std::max(1e-3, Vignetting(ab, r));
    return kInvGamma * (rig.LogExposure(picture) + std::log(v));
}

struct Views {
    ShotView v[3];
};

// All three views are built once per rig, so per-sample work reuses them.
Views ViewsOf(const FitData& f, const Rig& rig) {
    Views w;
    for (int k = 0; k < 3; ++k) w.v[k] = ViewOf(rig, f.frame, k);
    return w;
}

// The residual of one sample; false where either shot cannot read it.
bool Residual(const FitData& f, const Views& w, const Rig& rig, double usable, const Sample& s, int32_t level,
              double& r, Seen& a, Seen& b, float (&grad)[4], bool slopes = false, bool gradients = true) {
    // Both shots must see the ray before any luminance is read.
    if (!See(f, w.v[s.a], s.d, usable, a, slopes) || !See(f, w.v[s.b], s.d, usable, b, slopes)) return false;
    float la, lb;
    if (gradients) {
        if (!SampleLuma(*f.luma[size_t(s.a)], level, a.x, a.y, la, grad[0], grad[1])) return false;
        if (!SampleLuma(*f.luma[size_t(s.b)], level, b.x, b.y, lb, grad[2], grad[3])) return false;
    } else {
        // Callers that need no gradients get zeros rather than stale values.
        grad[0] = grad[1] = grad[2] = grad[3] = 0.0f;
        if (!SampleLuma(*f.luma[size_t(s.a)], level, a.x, a.y, la)) return false;
        if (!SampleLuma(*f.luma[size_t(s.b)], level, b.x, b.y, lb)) return false;
    }
    // The stored logarithms are of the luminance plus an offset (which keeps dark noise from
    // weighing like bright detail); exposure and darkening scale the luminance itself.
    auto corrected = [&](double l, const Rig& rg, int picture, Seen& seen, float* g) {
        // y is the linear luminance, c is the factor that removes exposure and darkening, and yc
        // goes back into the offset log domain. share is dlog(yc)/d(light term) with its sign
        // flipped, for example 0 for a black pixel. slope rescales the picture gradient from
        // stored-log units to corrected-log units; for y = 0 it is just c.
        const double y = std::exp(l) - kLogOffset;
        const double c = std::exp(-LightTerm(rg, picture, seen.g));
        const double yc = y * c + kLogOffset;
        seen.share = y * c / yc;
        const double slope = c * (y + kLogOffset) / yc;
        g[0] = float(g[0] * slope);
        g[1] = float(g[1] * slope);
        return std::log(yc);
    };
    r = corrected(la, rig, s.a, a, grad) - corrected(lb, rig, s.b, b, grad + 2);
    // Rejects NaN or infinite residuals as unreadable.
    return std::isfinite(r);
}

// The unit of each value for the convergence test.
double UnitOf(int32_t p) {
    switch (p) {
        case kDistHorz:
        case kDistVert: return 1e-4;
        case kCentreX:
        case kCentreY: return 0.02;
        case kExposure1:
        case kExposure2:
        case kExposure3:
        case kVignetteA:
        case kVignetteB: return 1e-3;
        default: return 0.005;  // degrees
    }
}

// Behaves like r²/2 for small r and grows only logarithmically for large r. CauchyWeight is
// rho'(r)/r, so r = scale gets weight 0.5.
inline double CauchyRho(double r, double scale) {
    const double c2 = scale * scale;
    return 0.5 * c2 * std::log1p(r * r / c2);
}

inline double CauchyWeight(double r, double scale) { return 1.0 / (1.0 + r * r / (scale * scale)); }

// The robust scale of residuals: 1.4826 times their median absolute value, at least a floor.
double RobustScale(std::vector<double>& absResiduals) {
    if (absResiduals.empty()) return 0.05;
    const size_t mid = absResiduals.size() / 2;
    std::nth_element(absResiduals.begin(), absResiduals.begin() + std::ptrdiff_t(mid), absResiduals.end());
    return std::max(1.4826 * absResiduals[mid], 0.004);
}

// Ceiling division: 0 samples give 0 blocks, and kSamplesPerBlock + 1 samples give 2.
int32_t Blocks(size_t n) { return int32_t((n + kSamplesPerBlock - 1) / kSamplesPerBlock); }

// The prior terms of the cost: the centre and the darkening held near the prior. `weight` is
// what one unit of each term weighs.
double PriorCost(const Rig& rig, const Rig& prior, double weight) {
    double c = 0.0;
    for (int32_t p : {kCentreX, kCentreY}) {
        const double d = (rig.v[size_t(p)] - prior.v[size_t(p)]) / kCentrePrior;
        c += 0.5 * weight * d * d;
    }
    for (int32_t p : {kVignetteA, kVignetteB}) {
        const double d = (rig.v[size_t(p)] - prior.v[size_t(p)]) / kVignettingPrior;
        c += 0.5 * weight * d * d;
    }
    return c;
}

// The robust cost of the rig with the scale fixed: samples that cannot be read count as
// residuals three scales out (so that the fit does not gain by pushing samples out of sight).
double CostAt(const FitData& f, const Rig& rig, const std::vector<Sample>& samples, int32_t level, double scale) {
    const Views w = ViewsOf(f, rig);
    const double usable = UsableRadius(f, rig);
    const int32_t blocks = Blocks(samples.size());
    std::vector<double> part(static_cast<size_t>(blocks), 0.0);
    const double lost = CauchyRho(3.0 * scale, scale);
    ForEachRowBlock(
        0, blocks,
        [&](int32_t b0, int32_t b1) {
            for (int32_t blk = b0; blk < b1; ++blk) {
                double c = 0.0;
                const size_t end = std::min(samples.size(), size_t(blk + 1) * kSamplesPerBlock);
                for (size_t i = size_t(blk) * kSamplesPerBlock; i < end; ++i) {
                    double r;
                    Seen a, b;
                    float g[4];
                    c += Residual(f, w, rig, usable, samples[i], level, r, a, b, g, false, false) ? CauchyRho(r, scale)
                                                                                                  : lost;
                }
                part[size_t(blk)] = c;
            }
        },
        1);
    double total = 0.0;
    for (double c : part) total += c;
    return total;
}

}  // namespace

// lensValue is used only through this formula. The loading scale is floored at 1e-6. Example: d =
// 1, lensValue = 1, scale 1 gives a rim of about 1.571, and a margin of 0.05 leaves 1.521. The
// margin never drops below 0.02.
double UsableRadius(const FitData& f, const Rig& rig) {
    // The rim's radius in the square is the lens value's half of N; in normalised lens radius
    // that is (pi / 2) d L / c for the smaller distance d.
    const double d = std::min(rig.v[kDistHorz], rig.v[kDistVert]);
    const double rim = (kPi / 2.0) * d * double(f.lensValue) / std::max(1e-6, f.frame.loadingScale);
    const double margin = LensRadius(rig.projection, kPi / 2.0 + kRimMarginDegrees * kDegree) - kPi / 2.0;
    return rim - std::max(margin, 0.02);
}

// Rows are spaced evenly in elevation, and each row's column count scales with cos(elevation), so
// rays are about `spacing` apart on the sphere. Each ray is jittered within ±0.45 of its cell.
// Spacing 0.1 gives 31 rows, with 62 rays in the equator row. A spacing at or below 1e-5, or NaN,
// gives no rays.
std::vector<std::array<double, 3>> CandidateRays(double spacing) {
    std::vector<std::array<double, 3>> rays;
    if (!(spacing > 1e-5)) return rays;
    const int32_t rows = std::max(2, static_cast<int32_t>(kPi / spacing));
    uint32_t hash = 2463534242u;
    auto jitter = [&] {  // xorshift: the same rays on every run
        hash ^= hash << 13;
        hash ^= hash >> 17;
        hash ^= hash << 5;
        return (double(hash) / 4294967296.0) - 0.5;
    };
    for (int32_t i = 0; i < rows; ++i) {
        const double e0 = -kPi / 2.0 + (i + 0.5) * kPi / rows;
        const int32_t cols = std::max(1, static_cast<int32_t>(2.0 * kPi * std::cos(e0) / spacing));
        for (int32_t j = 0; j < cols; ++j) {
            const double e = e0 + jitter() * kPi / rows * 0.9;
            const double h = (j + 0.5 + 0.9 * jitter()) * 2.0 * kPi / cols;
            std::array<double, 3> d;
            double dd[3];
            WorldRay(h, e, dd);
            d = {dd[0], dd[1], dd[2]};
            rays.push_back(d);
        }
    }
    return rays;
}

// Each ray can yield up to three candidates, one per pair (0,1), (0,2), (1,2), where both shots
// see it and both luminance reads succeed. Detail is the smaller of the two gradient magnitudes,
// so a ray rates high only if both pictures show texture there. The output order (block, ray,
// pair) is fixed.
std::vector<Candidate> SeenCandidates(const FitData& f, const Rig& rig, int32_t level,
                                      const std::vector<std::array<double, 3>>& rays) {
    const Views w = ViewsOf(f, rig);
    const double usable = UsableRadius(f, rig);
    const int32_t blocks = Blocks(rays.size());
    std::vector<std::vector<Candidate>> found(static_cast<size_t>(blocks));
    ForEachRowBlock(
        0, blocks,
        [&](int32_t b0, int32_t b1) {
            for (int32_t blk = b0; blk < b1; ++blk) {
                std::vector<Candidate>& out = found[size_t(blk)];
                const size_t end = std::min(rays.size(), size_t(blk + 1) * kSamplesPerBlock);
                for (size_t i = size_t(blk) * kSamplesPerBlock; i < end; ++i) {
                    Sample s;
                    s.d[0] = rays[i][0];
                    s.d[1] = rays[i][1];
                    s.d[2] = rays[i][2];
                    bool sees[3];
                    Seen at[3];
                    for (int k = 0; k < 3; ++k) sees[k] = See(f, w.v[k], s.d, usable, at[k]);
                    for (int a = 0; a < 3; ++a)
                        for (int b = a + 1; b < 3; ++b) {
                            if (!sees[a] || !sees[b]) continue;
                            float la, gax, gay, lb, gbx, gby;
                            if (!SampleLuma(*f.luma[size_t(a)], level, at[a].x, at[a].y, la, gax, gay) ||
                                !SampleLuma(*f.luma[size_t(b)], level, at[b].x, at[b].y, lb, gbx, gby))
                                continue;
                            s.a = int8_t(a);
                            s.b = int8_t(b);
                            out.push_back({s, std::min(std::hypot(gax, gay), std::hypot(gbx, gby))});
                        }
                }
            }
        },
        1);
    std::vector<Candidate> all;
    for (const auto& blk : found) all.insert(all.end(), blk.begin(), blk.end());
    return all;
}

// Per pair, a positive perPair keeps the most detailed candidates; stable_sort keeps ray order
// among ties. A negative perPair takes -perPair candidates at an even stride, and a pair with too
// few candidates keeps all of them. For example, 1000 candidates with perPair = -250 give a stride
// of 4: indices 0, 4, …, 996.
std::vector<Sample> SelectSamples(const std::vector<Candidate>& candidates, int32_t perPair) {
    std::vector<Sample> picked;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            std::vector<Candidate> pair;
            for (const Candidate& c : candidates)
                if (c.sample.a == a && c.sample.b == b) pair.push_back(c);
            if (perPair > 0 && int32_t(pair.size()) > perPair) {
                std::stable_sort(pair.begin(), pair.end(),
                                 [](const Candidate& x, const Candidate& y) { return x.detail > y.detail; });
                pair.resize(size_t(perPair));
            } else if (perPair < 0 && int32_t(pair.size()) > -perPair) {
                // Spread evenly over the pair's rays, whatever their detail.
                std::vector<Candidate> even;
                const double stride = double(pair.size()) / double(-perPair);
                for (int32_t i = 0; i < -perPair; ++i) even.push_back(pair[size_t(i * stride)]);
                pair.swap(even);
            }
            for (const Candidate& c : pair) picked.push_back(c.sample);
        }
    return picked;
}

std::vector<Sample> PickSamples(const FitData& f, const Rig& rig, int32_t level,
                                const std::vector<std::array<double, 3>>& rays, int32_t perPair) {
    return SelectSamples(SeenCandidates(f, rig, level, rays), perPair);
}

// Unreadable samples still count, as lost cost, and the total is divided by all samples. If none
// can be read, the scale falls back to kCauchyScale × 0.05.
double RobustCost(const FitData& f, const Rig& rig, const std::vector<Sample>& samples, int32_t level) {
    if (samples.empty()) return std::numeric_limits<double>::infinity();
    const Views w = ViewsOf(f, rig);
    const double usable = UsableRadius(f, rig);
    std::vector<double> abs;
    for (const Sample& s : samples) {
        double r;
        Seen a, b;
        float g[4];
        if (Residual(f, w, rig, usable, s, level, r, a, b, g, false, false)) abs.push_back(std::fabs(r));
    }
    // A fixed scale (the residuals' robust scale under the rig) makes costs comparable
    // between rigs only roughly; the per-sample cost uses the scale of this rig.
    std::vector<double> copy = abs;
    const double scale = kCauchyScale * RobustScale(copy);
    return CostAt(f, rig, samples, level, scale) / double(samples.size());
}

// Updates rig in place and changes only the values listed in params. Returns the robust cost per
// sample without the priors. It returns infinity when there are no samples or parameters, or when
// fewer than 16 residuals are readable at the start of a pass.
double FitRig(const FitData& f, Rig& rig, const std::vector<Sample>& samples, int32_t level,
              const std::vector<int32_t>& params, int32_t iterations, const Rig& prior) {
    const int32_t m = int32_t(params.size());
    if (samples.empty() || m == 0) return std::numeric_limits<double>::infinity();
    double lambda = 1e-3;
    double scale = 0.05, priorWeight = 0.0;
    // Portrait mode selects the quarter-turned gradient mapping below.
    const bool portrait = f.frame.frame.fisheyeMode == 1;
    // The residuals' magnitudes of the last pass (NaN where a sample could not be read), for
    // the robust scale of the next.
    std::vector<double> magnitude(samples.size(), std::numeric_limits<double>::quiet_NaN());
    auto scaleOfPass = [&] {
        std::vector<double> abs;
        abs.reserve(magnitude.size());
        for (double v : magnitude)
            if (!std::isnan(v)) abs.push_back(v);
        return abs.size() < 16 ? -1.0 : kCauchyScale * RobustScale(abs);
    };
    {
        // A first pass fills the magnitudes so that the first iteration has a robust scale.
        const Views w = ViewsOf(f, rig);
        const double usable = UsableRadius(f, rig);
        ForEachRowBlock(
            0, Blocks(samples.size()),
            [&](int32_t b0, int32_t b1) {
                const size_t end = std::min(samples.size(), size_t(b1) * kSamplesPerBlock);
                for (size_t i = size_t(b0) * kSamplesPerBlock; i < end; ++i) {
                    double r;
                    Seen a, b;
                    float g[4];
                    if (Residual(f, w, rig, usable, samples[i], level, r, a, b, g, false, false))
                        magnitude[i] = std::fabs(r);
                }
            },
            1);
    }
    double lastCost = std::numeric_limits<double>::infinity();
    for (int32_t it = 0; it < iterations; ++it) {
        const Views w = ViewsOf(f, rig);
        const double usable = UsableRadius(f, rig);
        // The scale comes from the previous pass's magnitudes, which are then cleared and refilled
        // by this pass.
        scale = scaleOfPass();
        if (scale < 0.0) return std::numeric_limits<double>::infinity();
        std::fill(magnitude.begin(), magnitude.end(), std::numeric_limits<double>::quiet_NaN());
        // One unit of a prior weighs like 25 samples at the residuals' scale.
        priorWeight = 25.0 * scale * scale;

        const int32_t blocks = Blocks(samples.size());
        const size_t mm = size_t(m) * size_t(m);
        std::vector<double> partH(size_t(blocks) * mm, 0.0), partG(size_t(blocks) * size_t(m), 0.0),
            partC(size_t(blocks), 0.0);
        // Unreadable samples add this cost but no Jacobian row, so they pull on no value.
        const double lost = CauchyRho(3.0 * scale, scale);
        ForEachRowBlock(
            0, blocks,
            [&](int32_t b0, int32_t b1) {
                // Each worker gets its own Jacobian row buffer.
                std::vector<double> J(static_cast<size_t>(m));
                for (int32_t blk = b0; blk < b1; ++blk) {
                    double* H = partH.data() + size_t(blk) * mm;
                    double* G = partG.data() + size_t(blk) * size_t(m);
                    double cost = 0.0;
                    const size_t end = std::min(samples.size(), size_t(blk + 1) * kSamplesPerBlock);
                    for (size_t i = size_t(blk) * kSamplesPerBlock; i < end; ++i) {
                        const Sample& s = samples[i];
                        double r;
                        Seen a, b;
                        float grad[4];
                        if (!Residual(f, w, rig, usable, s, level, r, a, b, grad, true)) {
                            cost += lost;
                            continue;
                        }
                        magnitude[i] = std::fabs(r);
                        // The gradient in picture pixels turned into square coordinates (a
                        // portrait picture is the square turned a quarter).
                        const double gA[2] = {portrait ? -grad[1] : grad[0], portrait ? grad[0] : grad[1]};
                        const double gB[2] = {portrait ? -grad[3] : grad[2], portrait ? grad[2] : grad[3]};
                        for (int32_t j = 0; j < m; ++j) {
                            const int32_t p = params[size_t(j)];
                            double dj = 0.0;
                            // How the place of shot `k`'s sample (seen as `seen`, gradient `gk`)
                            // moves with the value p.
                            auto moves = [&](int k, const Seen& seen, const double(&gk)[2]) {
                                if (!MovesView(p, k)) return 0.0;
                                double dx = 0.0, dy = 0.0;
                                switch (p) {
                                    case kDistHorz: dx = seen.byDistance[0]; break;
                                    case kDistVert: dy = seen.byDistance[1]; break;
                                    case kCentreX: dx = 1.0; break;
                                    case kCentreY: dy = 1.0; break;
                                    default: {
                                        // Angle parameters come in heading, pitch, roll triples,
                                        // so the remainder gives the slot. For example, kPitch3
                                        // (4) gives 1.
                                        const int turn = (p - kHeading2) % 3;
                                        dx = seen.byTurn[turn][0];
                                        dy = seen.byTurn[turn][1];
                                    }
                                }
                                // Chain rule: the luminance gradient in the square times how the
                                // square place moves with p.
                                return gk[0] * dx + gk[1] * dy;
                            };
                            if (MovesView(p, s.a) || MovesView(p, s.b)) {
                                // The residual is A minus B, so B's motion enters with the
                                // opposite sign. Lens values move both shots.
                                dj = moves(s.a, a, gA) - moves(s.b, b, gB);
                            } else if (p >= kExposure1 && p <= kExposure3) {
                                const int k = p - kExposure1;
                                if (k == s.a) dj -= kInvGamma * a.share;
                                if (k == s.b) dj += kInvGamma * b.share;
                            } else if (p == kVignetteA || p == kVignetteB) {
                                const double ab[2] = {rig.v[kVignetteA], rig.v[kVignetteB]};
                                const double ra = a.g / (kPi / 2.0), rb = b.g / (kPi / 2.0);
                                // The slope of log darkening is taken as r²/V for A and r⁴/V for
                                // B, with V floored as in LightTerm.
                                const double pa = p == kVignetteA ? ra * ra : ra * ra * ra * ra;
                                const double pb = p == kVignetteA ? rb * rb : rb * rb * rb * rb;
                                dj = -kInvGamma * a.share * pa / std::max(1e-3, Vignetting(ab, ra)) +
                                     kInvGamma * b.share * pb / std::max(1e-3, Vignetting(ab, rb));
                            }
                            J[size_t(j)] = dj;
                        }
                        // Gauss-Newton with reweighting: G sums w·J·r, and H sums w·J·Jᵀ over the
                        // lower triangle only.
                        const double wt = CauchyWeight(r, scale);
                        cost += CauchyRho(r, scale);
                        for (int32_t j = 0; j < m; ++j) {
                            G[j] += wt * J[size_t(j)] * r;
                            for (int32_t k = 0; k <= j; ++k)
                                H[size_t(j) * size_t(m) + size_t(k)] += wt * J[size_t(j)] * J[size_t(k)];
                        }
                    }
                    partC[size_t(blk)] = cost;
                }
            },
            1);
        std::vector<double> H(mm, 0.0), G(size_t(m), 0.0);
        double cost = 0.0;
        for (int32_t blk = 0; blk < blocks; ++blk) {
            for (size_t i = 0; i < mm; ++i) H[i] += partH[size_t(blk) * mm + i];
            for (int32_t j = 0; j < m; ++j) G[size_t(j)] += partG[size_t(blk) * size_t(m) + size_t(j)];
            cost += partC[size_t(blk)];
        }
        // Mirrors the lower triangle into the upper one.
        for (int32_t j = 0; j < m; ++j)
            for (int32_t k = j + 1; k < m; ++k)
                H[size_t(j) * size_t(m) + size_t(k)] = H[size_t(k) * size_t(m) + size_t(j)];
        // The priors, as extra rows of the system.
        cost += PriorCost(rig, prior, priorWeight);
        // Each fitted centre or darkening value adds weight/σ² to its diagonal entry and a pull
        // toward the prior to its gradient entry.
        for (int32_t j = 0; j < m; ++j) {
            const int32_t p = params[size_t(j)];
            double sigma = 0.0;
            if (p == kCentreX || p == kCentreY) sigma = kCentrePrior;
            if (p == kVignetteA || p == kVignetteB) sigma = kVignettingPrior;
            if (sigma > 0.0) {
                const double wgt = priorWeight / (sigma * sigma);
                H[size_t(j) * size_t(m) + size_t(j)] += wgt;
                G[size_t(j)] += wgt * (rig.v[size_t(p)] - prior.v[size_t(p)]);
            }
        }
        // Levenberg-Marquardt: a step that lowers the cost is taken and the damping eased;
        // otherwise the damping grows and the step is tried again, shorter.
        bool stepped = false, converged = false;
        // At most 8 tries per iteration.
        for (int attempt = 0; attempt < 8 && !stepped; ++attempt) {
            std::vector<double> A = H, b(static_cast<size_t>(m)), x;
            for (int32_t j = 0; j < m; ++j) {
                // Marquardt damping scales the diagonal. The 1e-12 keeps a zero diagonal, from a
                // value no sample depends on, positive enough for Cholesky.
                A[size_t(j) * size_t(m) + size_t(j)] += lambda * H[size_t(j) * size_t(m) + size_t(j)] + 1e-12;
                b[size_t(j)] = -G[size_t(j)];
            }
            // A matrix that is not positive definite raises the damping tenfold and retries.
            if (!SolveSymmetric(A, b, m, x)) {
                lambda *= 10.0;
                continue;
            }
            Rig trial = rig;
            double largest = 0.0;
            for (int32_t j = 0; j < m; ++j) {
                const int32_t p = params[size_t(j)];
                trial.v[size_t(p)] += x[size_t(j)];
                largest = std::max(largest, std::fabs(x[size_t(j)]) / UnitOf(p));
            }
            // Steps keep the distances within [0.5, 2.0], a narrower range than RigFromSettings
            // allows.
            trial.v[kDistHorz] = std::clamp(trial.v[kDistHorz], 0.5, 2.0);
            trial.v[kDistVert] = std::clamp(trial.v[kDistVert], 0.5, 2.0);
            // Evaluated with the same scale as cost, so the two are comparable.
            const double trialCost = CostAt(f, trial, samples, level, scale) + PriorCost(trial, prior, priorWeight);
            if (trialCost < cost) {
                rig = trial;
                lastCost = trialCost - PriorCost(trial, prior, priorWeight);
                lambda = std::max(lambda / 3.0, 1e-7);
                stepped = true;
                // An accepted step counts as converged below ten times kConvergedShare. A rejected
                // step must fall below kConvergedShare itself.
                converged = largest < kConvergedShare * 10.0;
            } else {
                lambda *= 4.0;
                if (largest < kConvergedShare) converged = true;
                if (converged) break;
            }
        }
        // Without an accepted step, the cost reported is that of the rig as it stands.
        if (!stepped) lastCost = cost - PriorCost(rig, prior, priorWeight);
        if (!stepped || converged) break;
    }
    // Reached when iterations ≤ 0, using the starting scale of 0.05.
    if (!std::isfinite(lastCost)) lastCost = CostAt(f, rig, samples, level, scale);
    return lastCost / double(samples.size());
}

// Residuals are grouped by pair: s.a + s.b - 1 maps (0,1) to 0, (0,2) to 1 and (1,2) to 2.
// mismatch is 100 × the mean absolute deviation from each pair's own mean over all readable
// samples. levelDifference is 100 × the mean over pairs of |pair mean|. Both are 0 when nothing is
// readable.
void Mismatch(const FitData& f, const Rig& rig, const std::vector<Sample>& samples, int32_t level, double& mismatch,
              double& levelDifference, int64_t& count) {
    const Views w = ViewsOf(f, rig);
    const double usable = UsableRadius(f, rig);
    std::vector<double> res[3];
    for (const Sample& s : samples) {
        double r;
        Seen a, b;
        float g[4];
        if (Residual(f, w, rig, usable, s, level, r, a, b, g, false, false)) res[s.a + s.b - 1].push_back(r);
    }
    double sumAbs = 0.0, sumLevel = 0.0;
    int64_t n = 0;
    int pairs = 0;
    for (auto& pr : res) {
        if (pr.empty()) continue;
        double mean = 0.0;
        for (double r : pr) mean += r;
        mean /= double(pr.size());
        for (double r : pr) sumAbs += std::fabs(r - mean);
        n += int64_t(pr.size());
        sumLevel += std::fabs(mean);
        ++pairs;
    }
    count = n;
    mismatch = n > 0 ? 100.0 * sumAbs / double(n) : 0.0;
    levelDifference = pairs > 0 ? 100.0 * sumLevel / pairs : 0.0;
}

// Tries 2·steps + 1 headings around the current one; range 10 with step 2 gives 11 headings from
// start − 10 to start + 10. Moving 1 selects kHeading2; any other value selects kHeading3. The
// cost is the mean absolute deviation from the median residual, so a constant brightness offset
// does not matter. Headings with fewer than 64 readable rays stay infinite. If all are infinite,
// start is returned and *bestCost is infinite.
double SearchHeading(const FitData& f, const Rig& rig, int moving, int32_t level,
                     const std::vector<std::array<double, 3>>& rays, double range, double step, double* bestCost) {
    const int32_t param = moving == 1 ? kHeading2 : kHeading3;
    const double start = rig.v[size_t(param)];
    const int32_t steps = std::max(1, static_cast<int32_t>(range / step));
    // The same rays for every heading tried: those both shots see at either end of the range
    // (and so, the lens's angle growing steadily, at every heading between). A cost measured
    // on whatever each heading happens to overlap would favour the headings whose overlap
    // holds the least detail.
    std::vector<std::array<double, 3>> near;
    {
        Rig lo = rig, hi = rig;
        lo.v[size_t(param)] = start - range;
        hi.v[size_t(param)] = start + range;
        const Views wl = ViewsOf(f, lo), wh = ViewsOf(f, hi), w0 = ViewsOf(f, rig);
        const double usable = UsableRadius(f, rig);
        for (const auto& ray : rays) {
            const double d[3] = {ray[0], ray[1], ray[2]};
            Seen s;
            // Rays must be seen by shot 0 and by the moving shot at the current heading and at
            // both ends of the range.
            if (See(f, w0.v[0], d, usable, s) && See(f, wl.v[moving], d, usable, s) &&
                See(f, wh.v[moving], d, usable, s) && See(f, w0.v[moving], d, usable, s))
                near.push_back(ray);
        }
    }
    std::vector<double> cost(size_t(2 * steps + 1), std::numeric_limits<double>::infinity());
    ForEachRowBlock(
        0, 2 * steps + 1,
        [&](int32_t i0, int32_t i1) {
            for (int32_t i = i0; i < i1; ++i) {
                Rig r2 = rig;
                r2.v[size_t(param)] = start + (i - steps) * step;
                const Views w = ViewsOf(f, r2);
                const double usable = UsableRadius(f, r2);
                std::vector<double> res;
                for (const auto& ray : near) {
                    Sample s;
                    s.d[0] = ray[0];
                    s.d[1] = ray[1];
                    s.d[2] = ray[2];
                    s.a = 0;
                    s.b = int8_t(moving);
                    double r;
                    Seen a, b;
                    float g[4];
                    if (Residual(f, w, r2, usable, s, level, r, a, b, g, false, false)) res.push_back(r);
                }
                if (res.size() < 64) continue;
                std::vector<double> sorted = res;
                const size_t mid = sorted.size() / 2;
                std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(mid), sorted.end());
                const double med = sorted[mid];
                double c = 0.0;
                for (double r : res) c += std::fabs(r - med);
                cost[size_t(i)] = c / double(res.size());
            }
        },
        1);
    size_t best = size_t(steps);
    for (size_t i = 0; i < cost.size(); ++i)
        if (cost[i] < cost[best]) best = i;
    double offset = double(best) - steps;
    // A parabola through the best and its neighbours places the minimum between the steps.
    if (best > 0 && best + 1 < cost.size() && std::isfinite(cost[best - 1]) && std::isfinite(cost[best + 1])) {
        const double c0 = cost[best - 1], c1 = cost[best], c2 = cost[best + 1];
        const double den = c0 - 2.0 * c1 + c2;
        if (den > 0.0) offset += std::clamp(0.5 * (c0 - c2) / den, -0.5, 0.5);
    }
    if (bestCost) *bestCost = cost[best];
    return start + offset * step;
}

// A and b are taken by value and factored in place. Only the lower triangle of A is read. Fails
// when a pivot is not positive, including NaN.
bool SolveSymmetric(std::vector<double> A, std::vector<double> b, int32_t n, std::vector<double>& x) {
    // A = L L^T, then L y = b and L^T x = y.
    for (int32_t j = 0; j < n; ++j) {
        double d = A[size_t(j) * size_t(n) + size_t(j)];
        for (int32_t k = 0; k < j; ++k)
            d -= A[size_t(j) * size_t(n) + size_t(k)] * A[size_t(j) * size_t(n) + size_t(k)];
        if (!(d > 0.0)) return false;
        const double l = std::sqrt(d);
        A[size_t(j) * size_t(n) + size_t(j)] = l;
        for (int32_t i = j + 1; i < n; ++i) {
            double s = A[size_t(i) * size_t(n) + size_t(j)];
            for (int32_t k = 0; k < j; ++k)
                s -= A[size_t(i) * size_t(n) + size_t(k)] * A[size_t(j) * size_t(n) + size_t(k)];
            A[size_t(i) * size_t(n) + size_t(j)] = s / l;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        double s = b[size_t(i)];
        for (int32_t k = 0; k < i; ++k) s -= A[size_t(i) * size_t(n) + size_t(k)] * b[size_t(k)];
        b[size_t(i)] = s / A[size_t(i) * size_t(n) + size_t(i)];
    }
    x.assign(size_t(n), 0.0);
    // Back substitution reads Lᵀ as the transposed lower triangle, A[k][i].
    for (int32_t i = n - 1; i >= 0; --i) {
        double s = b[size_t(i)];
        for (int32_t k = i + 1; k < n; ++k) s -= A[size_t(k) * size_t(n) + size_t(i)] * x[size_t(k)];
        x[size_t(i)] = s / A[size_t(i) * size_t(n) + size_t(i)];
    }
    return true;
}

}  // namespace rr::align
