// The projection preview's row kernels, wide against plain, byte for byte: real rows of the
// preview at several sizes (whole vectors and tails), and rows whose products leave the
// clamps, overflow float32 or are not numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/engine/preview_rows.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

void ExpectSameIndices(const ProjectionRow& row) {
    std::vector<uint32_t> plain(size_t(row.N), 0xFFFFFFFFu), wide(size_t(row.N), 0xFFFFFFFFu);
    ProjectionRowIndices(row, plain.data());
    ProjectionRowIndicesWide(row, wide.data());
    ASSERT_EQ(wide, plain) << "N " << row.N << " sinB " << row.sinB << " fy " << row.fy;
}

TEST(PreviewRows, WideIndicesEqualPlain) {
    SKIP_WITHOUT_AVX2();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const int32_t N : {1, 3, 4, 5, 8, 63, 302, 2000}) {
        // A preview's rows: the angles of model 0 for a 2 N wide panorama.
        const double rpp = 3.14159265358979 / N;
        std::vector<double> sinA(static_cast<size_t>(N));
        std::vector<float> q(static_cast<size_t>(N));
        for (int32_t x = 0; x < N; ++x) {
            sinA[size_t(x)] = std::sin(double(float((x - N / 2) * rpp)));
            q[size_t(x)] = float(0.5 + 0.5 * std::fabs(unit(rng)));
        }
        for (int32_t y = 0; y < N; y += std::max(1, N / 7)) {
            const double b = double(float(1.5707963 - (y - N / 2) * rpp));
            ProjectionRow row{sinA.data(), std::sin(b), float(std::cos(b)), q.data(), N / 3.14159, N / 3.0, N / 2, N};
            ExpectSameIndices(row);
        }
        // Outside every clamp: huge lens scales, infinities, not-a-number q.
        q[0] = std::numeric_limits<float>::quiet_NaN();
        if (N > 2) q[2] = std::numeric_limits<float>::infinity();
        for (const double scale : {1.0e12, -1.0e12, 1.0e40, 0.5})
            ExpectSameIndices(ProjectionRow{sinA.data(), 0.7, -0.3f, q.data(), scale, -scale, N / 2, N});
    }
}

}  // namespace
}  // namespace rr
