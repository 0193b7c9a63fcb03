#pragma once
// The fit's machinery: samples in the overlaps, their residuals (the difference of two
// shots' log luminance where both see the same ray, less what exposure and darkening make
// of it), the robust least squares over the rig's values, and the mismatch measure.
// Internal to the alignment (core/align/align.cpp).

#include <array>
#include <cstdint>
#include <vector>

#include "core/align/luma_pyramid.h"
#include "core/align/rig.h"

namespace rr::align {

/// A ray of the world that two shots (pictures a and b, 0..2) both see.
struct Sample {
    double d[3];
    int8_t a = 0, b = 0;
};

struct FitData {
    std::array<const LumaPyramid*, 3> luma{};
    RigFrame frame;
    float lensValue = 1.0f;  ///< savedZoom: the circle's diameter over the square's side
};

/// The normalised lens radius of the circle's rim under the rig, less the rim margin.
double UsableRadius(const FitData& f, const Rig& rig);

/// Rays on the sphere about `spacing` radians apart, each moved within its cell by a fixed
/// pseudo-random amount (so that no grid of the pictures lines up with them).
std::vector<std::array<double, 3>> CandidateRays(double spacing);

/// A sample and its detail on a level (the smaller of its two shots' gradients).
struct Candidate {
    Sample sample;
    float detail = 0.0f;
};

/// The rays that two shots see under `rig` and can read on `level`, once for each pair that sees them.
std::vector<Candidate> SeenCandidates(const FitData& f, const Rig& rig, int32_t level,
                                      const std::vector<std::array<double, 3>>& rays);

/// Each pair's `perPair` candidates of most detail; 0 keeps them all, a negative `perPair`
/// keeps that many spread evenly whatever their detail.
std::vector<Sample> SelectSamples(const std::vector<Candidate>& candidates, int32_t perPair);

/// The candidates that two shots see under `rig`, each pair's `perPair` of most detail on
/// `level` (the smaller of the two shots' gradients); `perPair` 0 keeps them all, a negative
/// `perPair` keeps that many spread evenly whatever their detail.
std::vector<Sample> PickSamples(const FitData& f, const Rig& rig, int32_t level,
                                const std::vector<std::array<double, 3>>& rays, int32_t perPair);

/// Robust least squares (Levenberg-Marquardt with Cauchy weights) of the samples' residuals
/// on `level` over the values `params`, at most `iterations`; the rig moves to the best values
/// found. `prior` holds the start of the values held near it (centre, darkening). Returns the
/// robust cost per sample of the result.
double FitRig(const FitData& f, Rig& rig, const std::vector<Sample>& samples, int32_t level,
              const std::vector<int32_t>& params, int32_t iterations, const Rig& prior);

/// The robust cost per sample of the rig on `level` (what FitRig lowers).
double RobustCost(const FitData& f, const Rig& rig, const std::vector<Sample>& samples, int32_t level);

/// The overlap mismatch (per cent: mean absolute residual after each pair's mean residual is
/// taken away) and the level difference (per cent: mean absolute of the pairs' mean
/// residuals) of the rig on `level`; `count` receives the samples measured.
void Mismatch(const FitData& f, const Rig& rig, const std::vector<Sample>& samples, int32_t level, double& mismatch,
              double& levelDifference, int64_t& count);

/// The heading of picture `moving` (1 or 2) that best matches its overlap with picture 0 on
/// `level`, searched `range` degrees either side of the rig's in steps of `step`. `bestCost`
/// (when given) receives the robust cost there (infinity when no heading could be measured).
double SearchHeading(const FitData& f, const Rig& rig, int moving, int32_t level,
                     const std::vector<std::array<double, 3>>& rays, double range, double step,
                     double* bestCost = nullptr);

/// Solves the symmetric positive definite system A x = b (n x n, row-major) by Cholesky;
/// false when A is not positive definite.
bool SolveSymmetric(std::vector<double> A, std::vector<double> b, int32_t n, std::vector<double>& x);

}  // namespace rr::align
