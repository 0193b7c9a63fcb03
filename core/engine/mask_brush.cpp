// Mask painting: a disc of strength with a profile (R - d - 1)^2 flattened by the softness.

#include "core/engine/mask_brush.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/engine/seams.h"
#include "core/image/numerics.h"

namespace rr {

namespace {

// 101 table cells per row, covering offsets -50..50.
constexpr int32_t kSide = 2 * kMaxBrushRadius + 1;

const std::array<int32_t, kSide * kSide>& DistanceTable() {
    // Filled once on first use, e.g. offset (3, 4) holds 5.
    static const std::array<int32_t, kSide* kSide> table = [] {
        std::array<int32_t, kSide * kSide> t{};
        for (int32_t j = -kMaxBrushRadius; j <= kMaxBrushRadius; ++j)
            for (int32_t i = -kMaxBrushRadius; i <= kMaxBrushRadius; ++i)
                t[(j + kMaxBrushRadius) * kSide + i + kMaxBrushRadius] = nint(std::sqrt(double(i * i + j * j)));
        return t;
    }();
    return table;
}

}  // namespace

int32_t BrushDistance(int32_t i, int32_t j) {
    // Offsets beyond 50 read the table's edge; PaintMaskDab's R never exceeds 50.
    i = std::clamp(i, -kMaxBrushRadius, kMaxBrushRadius);
    j = std::clamp(j, -kMaxBrushRadius, kMaxBrushRadius);
    return DistanceTable()[(j + kMaxBrushRadius) * kSide + i + kMaxBrushRadius];
}

int32_t BrushStrengthStep(int32_t radius, int32_t distance, int32_t softness) {
    // Example: R 10, d 0, softness 0 gives 81 >> 2 = 20. At d = R the unsigned value wraps, its
    // square is 1, and the step is 0.
    const uint32_t a = static_cast<uint32_t>(radius - distance - 1);
    return static_cast<int32_t>(((a * a) >> std::clamp(softness, 0, 4)) >> 2);
}

bool BrushDabAllowed(const Engine& e, int32_t xp, int32_t yp) {
    // Example: N 600 allows columns 100..1100 and rows 50..550.
    const double sixth = e.N / 6.0;
    return xp >= sixth && xp <= 2.0 * e.N - sixth && yp >= 50 && yp <= e.N - 50;
}

int32_t PaintMaskDab(Engine& e, int32_t xp, int32_t yp, int32_t penKind, int32_t penSize, int32_t penSoftness) {
    if (!BrushDabAllowed(e, xp, yp)) return 0;
    const int32_t W = e.mask.width, H = e.mask.height;
    if (W <= 0 || H <= 0 || e.mask.pixels.size() < size_t(W) * size_t(H)) return 0;
    // Pen size 1..25 gives a radius of 2..50, inside the distance table.
    const int32_t R = 2 * std::clamp(penSize, 1, 25);
    const int32_t softness = std::clamp(penSoftness, 0, 4);
    for (int32_t i = -R; i <= R; ++i) {
        const int32_t x = xp + i;
        if (x < 0 || x >= W) continue;
        for (int32_t j = -R; j <= R; ++j) {
            const int32_t d = BrushDistance(i, j);
            if (d > R) continue;
            const int32_t y = H - 1 - (yp - j);  // top-down row yp - j, stored bottom-up
            if (y < 0 || y >= H) continue;
            uint32_t& word = e.mask.At(x, y);
            // The eraser clears both kind and strength.
            if (penKind == kPenEraser) {
                word = 0;
                continue;
            }
            const uint32_t s = std::min<uint32_t>(MaskStrength(word) + BrushStrengthStep(R, d, softness), 255u);
            // The pen kind goes above bit 16 and the strength in the low bits, at most 255.
            word = s + static_cast<uint32_t>(penKind) * 65536u;
        }
    }
    // Each dab re-blends only the seam whose zone holds the dab's column.
    const int32_t seam = SeamAtColumn(e, xp);
    BlendSeam(e, seam);
    return seam;
}

}  // namespace rr
