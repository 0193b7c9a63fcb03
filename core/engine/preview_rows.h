#pragma once
// The row kernels of the two previews: the master pixel that each pixel of one row of the
// projection preview copies, and the rotated offsets of a run of pairs of the rotation
// preview. The plain kernels are the reference; the wide ones (preview_rows_wide.cpp, AVX2,
// four values per vector in double lanes) do the same float32 and double steps and give the
// same numbers. The previews use the wide ones when the wide kernels are on.

#include <cstdint>

namespace rr {

/// One row of the projection preview: sinA per column, this row's sin b, its y = cos b as
/// float, q per column, the lens scales, half and N.
struct ProjectionRow {
    const double* sinA = nullptr;
    double sinB = 0.0;
    float fy = 0.0f;
    const float* q = nullptr;
    double hls = 0.0, vls = 0.0;
    int32_t half = 0, N = 0;
};

/// For x in [0, N): u and v as model 0 forms them (fx = float(sinA sinB), u = float(fx hls q),
/// v = float(fy vls q)), clamped to +-1e9, column nint(u) + half and row nint(v) + half each
/// clamped into [0, N - 1]; out[x] = row N + column. Columns before `from` are left alone.
void ProjectionRowIndices(const ProjectionRow& row, uint32_t* out, int32_t from = 0);

/// The same on 256-bit vectors; only on a processor with AVX2.
void ProjectionRowIndicesWide(const ProjectionRow& row, uint32_t* out);

/// A run of pairs (i, j), j = j0 .. j0 + count - 1, of the rotation preview turned by phi:
/// radius[k] and angle[k] of pair (i, j0 + k) (the preview's tables), phi as float and its
/// cosine and sine.
struct RotationRun {
    const float* radius = nullptr;
    const double* angle = nullptr;
    int32_t i = 0, j0 = 0, count = 0;
    float phi = 0.0f;
    double cosPhi = 1.0, sinPhi = 0.0;
};

/// The rotated offset (rx, ry) of each pair of the run without a library call: with
/// alpha = float(angle + phi) = angle + phi + d, the cosine and sine of angle + phi from i, j
/// and phi by the addition theorem, and a second-order Taylor step for d; then nint. That
/// lies within about 1e-10 pixel of r cos(alpha) and r sin(alpha); exact[k] is set to 1 where
/// it cannot be trusted (a value within 1e-6 of a half, or |d| not below 1e-6), and the
/// caller computes that pair the slow way, else to 0.
void RotationRunOffsets(const RotationRun& run, int32_t* rx, int32_t* ry, uint8_t* exact, int32_t from = 0);

/// The same on 256-bit vectors; only on a processor with AVX2.
void RotationRunOffsetsWide(const RotationRun& run, int32_t* rx, int32_t* ry, uint8_t* exact);

}  // namespace rr
