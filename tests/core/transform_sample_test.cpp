// The transform's sampler kernels against the plain scalar reference, byte for byte: random
// neighbourhoods, the extreme fractions, saturating sums and rows of every length around the
// wide kernel's pairs.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/engine/transform_sample.h"
#include "core/engine/transform_sample_wide.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

uint32_t PackFlat(uint8_t v) { return uint32_t(v) * 0x010101u; }

using RowKernel = void (*)(const uint32_t*, size_t, const SamplePoint*, int32_t, uint32_t*);

// Samples `count` points of a noisy source (with runs of black and of white, where the
// sums leave the byte range) through `kernel` and through the reference.
void ExpectKernelMatchesReference(RowKernel kernel) {
    const int32_t sw = 37, sh = 23;
    std::vector<uint32_t> src(size_t(sw) * sh);
    std::mt19937 rng(2024);
    for (size_t k = 0; k < src.size(); ++k) {
        const uint32_t kind = (k / 5) % 4;  // runs of noise, black, white, noise
        src[k] = kind == 1 ? 0xAB000000u : kind == 2 ? 0xCDFFFFFFu : rng();
    }
    const float edges[] = {-0.5f, 0.5f, 0.0f, -0.49999997f, 0.49999997f, 0.25f, -0.125f};
    std::uniform_real_distribution<float> frac(-0.5f, 0.5f);
    for (const int32_t count : {1, 2, 3, 7, 8, 33, 500}) {
        std::vector<SamplePoint> points(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            SamplePoint& q = points[size_t(i)];
            q.x = 2 * i + int32_t(rng() % 2);  // columns with gaps, as rows with skipped pixels have
            q.first = size_t(rng() % uint32_t(sh - 3)) * sw + rng() % uint32_t(sw - 3);
            q.tx = i < 7 ? edges[i] : frac(rng);
            q.ty = i < 7 ? edges[6 - i] : frac(rng);
        }
        const size_t width = size_t(2 * count + 2);
        std::vector<uint32_t> got(width), want(width);
        for (size_t x = 0; x < width; ++x) got[x] = want[x] = rng();  // X bytes to keep
        kernel(src.data(), size_t(sw), points.data(), count, got.data());
        for (const SamplePoint& q : points)
            want[size_t(q.x)] = (want[size_t(q.x)] & 0xFF000000u) |
                                SampleNeighbourhoodReference(src.data() + q.first, size_t(sw), q.tx, q.ty);
        ASSERT_EQ(got, want) << count << " points";
    }
}

TEST(TransformSample, ReferenceRoundsToTheEvenByteAndSaturates) {
    // A flat neighbourhood of value v at fraction 0 sums to v exactly: odd values go up.
    std::vector<uint32_t> flat(16);
    struct Case {
        uint8_t value, expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{253, 254}, Case{254, 254}, Case{255, 255}}) {
        std::fill(flat.begin(), flat.end(), PackFlat(c.value));
        EXPECT_EQ(SampleNeighbourhoodReference(flat.data(), 4, 0.0f, 0.0f), PackFlat(c.expected)) << int(c.value);
    }
}

TEST(TransformSample, NarrowKernelMatchesTheReference) { ExpectKernelMatchesReference(SampleRowNarrow); }

TEST(TransformSample, WideKernelMatchesTheReference) {
    SKIP_WITHOUT_AVX2();
    ExpectKernelMatchesReference(SampleRowWide);
}

}  // namespace
}  // namespace rr
