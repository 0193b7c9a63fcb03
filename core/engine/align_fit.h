#pragma once
// The fits of the automatic alignment on loaded squares: robust least squares of the
// overlaps' differences, the turn of the whole rig that levels the panorama, and the
// spread of the seam blends' one-column reads over the Sorvis. Internal to the alignment.

#include <array>
#include <cstdint>
#include <vector>

#include "core/engine/align_model.h"

namespace rr::align {

/// Solves A x = b (n x n, row-major) by elimination with partial pivoting; false when singular.
bool SolveLinear(std::vector<double> A, std::vector<double> b, size_t n, std::vector<double>& x);

/// Levenberg-Marquardt on the overlaps' relative differences (weighted towards their mean
/// absolute value) over the values `params`, measured in `unit`s, derivatives from steps of
/// `h` units, at most `iterations`; the best values found.
Vec LeastSquares(const Context& c, const Level& l, int32_t step, Vec v, const std::vector<int>& params, const Vec& unit,
                 const Vec& lo, const Vec& hi, double h, int32_t iterations, int32_t& evaluations);

/// The values of v with the whole rig turned about Sorvi 1's forward axis by `alpha`, then
/// about its right-hand axis by `beta` (radians); Sorvi 1 keeps its heading.
Vec TurnRig(const Context& c, const Vec& v, double alpha, double beta);

/// The turn of the rig (as TurnRig) that levels the panorama by its upright and flat edges;
/// {0, 0} when none clearly does.
std::array<double, 2> LevelRig(const Context& c, const Level& l, const Vec& v, int32_t step, int32_t& evaluations);

/// v with the seam blends' one-column reads spread over the Sorvis.
Vec SpreadSeamColumns(const Context& c, Vec v);

}  // namespace rr::align
