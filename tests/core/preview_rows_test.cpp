// The previews' row kernels, wide against plain, byte for byte: real rows of the projection
// preview at several sizes (whole vectors and tails), and rows whose products leave the
// clamps, overflow float32 or are not numbers; runs of the rotation preview's pairs for
// many angles, with the pairs the kernels leave to the exact computation.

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

// The rotation preview's tables for half = 300 (radius as float, angle as double, as the
// preview fills them) and runs of every length up to 37 from several starting pairs.
TEST(PreviewRows, WideRotationOffsetsEqualPlain) {
    SKIP_WITHOUT_AVX2();
    const int32_t half = 300;
    std::vector<float> radius(size_t(half) * half);
    std::vector<double> angle(size_t(half) * half);
    for (int32_t i = 1; i <= half; ++i)
        for (int32_t j = 1; j <= half; ++j) {
            radius[size_t(i - 1) * half + (j - 1)] = float(std::sqrt(double(i) * i + double(j) * j));
            angle[size_t(i - 1) * half + (j - 1)] = std::atan2(double(j), double(i));
        }
    int64_t flagged = 0;
    for (const float degrees : {0.0f, 0.5f, -0.6f, 7.3f, -45.0f, 90.0f, 179.9f, 229.0f, -229.0f, 3000.0f, -9000.0f}) {
        const float phi = degrees * 0.01745154f;
        for (int32_t i : {1, 2, 17, 150, 299, 300})
            for (int32_t j0 : {1, 5, 250, 264})
                for (int32_t count = 1; count <= 37 && j0 + count - 1 <= half; ++count) {
                    RotationRun run;
                    run.radius = radius.data() + size_t(i - 1) * half + (j0 - 1);
                    run.angle = angle.data() + size_t(i - 1) * half + (j0 - 1);
                    run.i = i;
                    run.j0 = j0;
                    run.count = count;
                    run.phi = phi;
                    run.cosPhi = std::cos(double(phi));
                    run.sinPhi = std::sin(double(phi));
                    std::vector<int32_t> px(size_t(count), -7), py(size_t(count), -7), wx(px), wy(py);
                    std::vector<uint8_t> pe(size_t(count), 9), we(pe);
                    RotationRunOffsets(run, px.data(), py.data(), pe.data());
                    RotationRunOffsetsWide(run, wx.data(), wy.data(), we.data());
                    ASSERT_EQ(wx, px) << degrees << " degrees, i " << i << " j0 " << j0 << " count " << count;
                    ASSERT_EQ(wy, py) << degrees << " degrees, i " << i << " j0 " << j0 << " count " << count;
                    ASSERT_EQ(we, pe) << degrees << " degrees, i " << i << " j0 " << j0 << " count " << count;
                    for (uint8_t f : pe) flagged += f;
                }
    }
    EXPECT_GT(flagged, 0);  // some pairs go to the exact computation (the largest angles)
}

}  // namespace
}  // namespace rr
