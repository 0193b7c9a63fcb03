/*
 * Shrinks pictures by area averaging. Cover builds, once per axis, a table of which source cells
 * each output cell overlaps and by how much. ReducePicture then weights each source pixel by its
 * row share times its column share and sums the results, spreading blocks of output rows over
 * threads. HalvePicture averages 2 x 2 blocks with packed integer sums and needs no tables.
 */
#include "core/publish/reduce_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

// For each of `to` cells over `from` source cells: the first source cell it covers and the
// share of each covered cell (the shares of one cell add up to 1).
struct Coverage {
    // For output cell i, the source cells first[i] .. first[i] + count[i] - 1 are read, and their
    // shares sit in share starting at at[i].
    std::vector<int32_t> first, count;
    std::vector<size_t> at;  ///< where a cell's shares start in `share`
    std::vector<float> share;
};

// Example: 3 source cells to 2 gives scale 1.5. Cell 0 spans 0..1.5 and gets shares 0.667 and
// 0.333 of cells 0 and 1. Cell 1 spans 1.5..3 and gets 0.333 and 0.667 of cells 1 and 2.
Coverage Cover(int32_t from, int32_t to) {
    Coverage c;
    const double scale = static_cast<double>(from) / static_cast<double>(to);
    for (int32_t i = 0; i < to; ++i) {
        const double lo = i * scale, hi = (i + 1) * scale;
        const int32_t a = std::clamp(static_cast<int32_t>(std::floor(lo)), 0, from - 1);
        // The clamp keeps count at least 1, so every output cell reads some source cell.
        const int32_t b = std::clamp(static_cast<int32_t>(std::ceil(hi)), a + 1, from);
        c.first.push_back(a);
        c.count.push_back(b - a);
        c.at.push_back(c.share.size());
        for (int32_t k = a; k < b; ++k) {
            const double overlap = std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k));
            // Clamping at zero gives a cell reached only through rounding no weight, rather than a
            // negative one.
            c.share.push_back(static_cast<float>(std::max(overlap, 0.0) / scale));
        }
    }
    return c;
}

}  // namespace

void ReducePicture(const PixelImage& source, int32_t width, int32_t height, PixelImage& out) {
    // The sizes are clamped first, so an empty source still yields a 1 x 1 output before the early
    // return.
    width = std::clamp(width, 1, std::max(source.width, 1));
    height = std::clamp(height, 1, std::max(source.height, 1));
    out.Allocate(width, height);
    if (source.Empty()) return;
    const Coverage across = Cover(source.width, width);
    const Coverage down = Cover(source.height, height);
    ForEachRowBlock(
        0, height,
        [&](int32_t y0, int32_t y1) {
            // Each row block gets its own sums, so threads share no mutable state; the buffer is
            // cleared again for every output row.
            std::vector<float> sum(3 * static_cast<size_t>(width));
            for (int32_t y = y0; y < y1; ++y) {
                std::fill(sum.begin(), sum.end(), 0.0f);
                // The weights separate by axis. Each covered source row contributes its horizontal
                // weighted sum times that row's vertical share.
                for (int32_t k = 0; k < down.count[y]; ++k) {
                    const float wy = down.share[down.at[y] + k];
                    const uint32_t* row = source.Row(down.first[y] + k);
                    for (int32_t x = 0; x < width; ++x) {
                        float b = 0.0f, g = 0.0f, r = 0.0f;
                        const float* shares = &across.share[across.at[x]];
                        const uint32_t* p = row + across.first[x];
                        for (int32_t j = 0; j < across.count[x]; ++j) {
                            b += shares[j] * static_cast<float>(BlueOf(p[j]));
                            g += shares[j] * static_cast<float>(GreenOf(p[j]));
                            r += shares[j] * static_cast<float>(RedOf(p[j]));
                        }
                        sum[3 * x] += wy * b;
                        sum[3 * x + 1] += wy * g;
                        sum[3 * x + 2] += wy * r;
                    }
                }
                uint32_t* target = out.Row(y);
                // Values are rounded to the nearest integer and then saturated into 0..255, which
                // absorbs any float drift past 255.
                for (int32_t x = 0; x < width; ++x)
                    target[x] =
                        PackBGR(SatU8(nintf(sum[3 * x])), SatU8(nintf(sum[3 * x + 1])), SatU8(nintf(sum[3 * x + 2])));
            }
        },
        4);
}

void HalvePicture(const PixelImage& picture, PixelImage& out) {
    // Integer halving means an odd last row or column is never read.
    const int32_t half = picture.width / 2;
    out.Allocate(half, picture.height / 2);
    ForEachRowBlock(
        0, out.height,
        [&](int32_t j0, int32_t j1) {
            for (int32_t j = j0; j < j1; ++j) {
                const uint32_t* a = picture.Row(2 * j);
                const uint32_t* b = picture.Row(2 * j + 1);
                uint32_t* target = out.Row(j);
                for (int32_t i = 0; i < half; ++i) {
                    const uint32_t p[4] = {a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]};
                    // Blue and red side by side in 16-bit lanes, green alone: no lane overflows.
                    uint32_t blueRed = 0x00020002u, green = 0x00000200u;
                    for (uint32_t q : p) {
                        blueRed += q & 0x00FF00FFu;
                        green += q & 0x0000FF00u;
                    }
                    // After the shift, the masks drop the red lane's low bits that slid into bits
                    // 14..15 and leave the X byte zero.
                    target[i] = ((blueRed >> 2) & 0x00FF00FFu) | ((green >> 2) & 0x0000FF00u);
                }
            }
        },
        8);
}

}  // namespace rr
