#pragma once
// The projection preview's row kernel: the master pixel that each pixel of one row copies.
// The plain kernel is the reference; the wide one (preview_rows_wide.cpp, AVX2, four pixels
// per vector in double lanes) does the same float32 and double steps and gives the same
// indices. PreviewProjection uses the wide one when the wide kernels are on.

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

}  // namespace rr
