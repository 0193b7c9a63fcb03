/*
 * Plain reference kernels of the two previews: for one projection row, the master-pixel index each
 * column copies; for a run of rotation pairs, rounded rotated offsets plus a flag where the fast
 * estimate must be recomputed. The AVX2 kernels call these with `from` to finish their tail.
 */
#include "core/engine/preview_rows.h"

#include <algorithm>
#include <cmath>

#include "core/engine/transform_common.h"

namespace rr {

void ProjectionRowIndices(const ProjectionRow& row, uint32_t* out, int32_t from) {
    const int32_t N = row.N, half = row.half;
    for (int32_t x = from < 0 ? 0 : from; x < N; ++x) {
        // u and v exactly as model 0 forms them (see ProjectFromTrig in transform.cpp).
        const float fx = static_cast<float>(row.sinA[x] * row.sinB);
        const float u = static_cast<float>(double(fx) * row.hls * double(row.q[x]));
        const float v = static_cast<float>(double(row.fy) * row.vls * double(row.q[x]));
        const double su = std::clamp(double(u), -1.0e9, 1.0e9);
        const double sv = std::clamp(double(v), -1.0e9, 1.0e9);
        // Clamping to ±1e9 keeps nint in int32 range; then e.g. nint(u) = -60 with half = 50 gives
        // column -10, clamped to 0.
        const int32_t sc = std::clamp(transform_detail::NintFast(su) + half, 0, N - 1);
        const int32_t sr = std::clamp(transform_detail::NintFast(sv) + half, 0, N - 1);
        out[x] = static_cast<uint32_t>(sr * N + sc);
    }
}

namespace {
bool NearHalf(double x) { return std::fabs(x - std::floor(x) - 0.5) < 1.0e-6; }
}  // namespace

void RotationRunOffsets(const RotationRun& run, int32_t* rx, int32_t* ry, uint8_t* exact, int32_t from) {
    const double phi = run.phi;
    for (int32_t k = from < 0 ? 0 : from; k < run.count; ++k) {
        const int32_t i = run.i, j = run.j0 + k;
        const double r = run.radius[k];
        const double sum = run.angle[k] + phi;
        // d is the error of rounding the sum to float, which the Taylor step folds into cos and
        // sin.
        const double d = double(static_cast<float>(sum)) - sum;
        const double inv = 1.0 / std::sqrt(double(i) * i + double(j) * j);
        const double cs = (double(i) * run.cosPhi - double(j) * run.sinPhi) * inv;
        const double sn = (double(i) * run.sinPhi + double(j) * run.cosPhi) * inv;
        const double h = 0.5 * d * d;
        const double x = r * (cs - sn * d - cs * h);
        const double y = r * (sn + cs * d - sn * h);
        // A NaN d fails the < test and is flagged too; flagged pairs store 0 offsets here.
        exact[k] = NearHalf(x) || NearHalf(y) || !(std::fabs(d) < 1.0e-6);
        rx[k] = exact[k] ? 0 : transform_detail::NintFast(x);
        ry[k] = exact[k] ? 0 : transform_detail::NintFast(y);
    }
}

}  // namespace rr
