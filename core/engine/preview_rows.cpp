#include "core/engine/preview_rows.h"

#include <algorithm>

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
        const int32_t sc = std::clamp(transform_detail::NintFast(su) + half, 0, N - 1);
        const int32_t sr = std::clamp(transform_detail::NintFast(sv) + half, 0, N - 1);
        out[x] = static_cast<uint32_t>(sr * N + sc);
    }
}

}  // namespace rr
