/*
 * Builds a pyramid of log-luminance levels from a picture and samples it bilinearly, with or
 * without a gradient, in level-0 coordinates. BuildLumaPyramid first reduces each pixel to a
 * luminance in sixteenths, marks dark or clipped ones with a sentinel, and then halves that
 * integer image level by level. Only the levels it keeps are turned into logarithms. Unusable
 * pixels become NaN, and the sampling code reports false wherever NaN reaches an interpolation.
 */
#include "core/align/luma_pyramid.h"

#include <cmath>
#include <limits>

#include "core/align/align_constants.h"
#include "core/image/parallel.h"

namespace rr::align {

namespace {

constexpr float kUnusable = std::numeric_limits<float>::quiet_NaN();

// Bilinear value at level coordinates; false outside or next to an unusable pixel.
inline bool Bilinear(const LumaLevel& l, double x, double y, float& out) {
    // The negated test also rejects NaN coordinates, and it keeps the truncation below equal to a
    // floor.
    if (!(x >= 0.0 && y >= 0.0)) return false;
    const int32_t x0 = static_cast<int32_t>(x), y0 = static_cast<int32_t>(y);
    if (x0 + 1 >= l.width || y0 + 1 >= l.height) return false;
    const float fx = float(x - x0), fy = float(y - y0);
    const float* r0 = l.value.data() + size_t(y0) * size_t(l.width) + size_t(x0);
    const float* r1 = r0 + l.width;
    // Every corner is used even when its weight is zero: NaN times 0 is NaN, so a single unusable
    // corner makes the result unusable.
    const float v = (r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy;
    if (std::isnan(v)) return false;
    out = v;
    return true;
}

}  // namespace

LumaPyramid BuildLumaPyramid(const PixelImage& picture, int32_t coarsestHeight, int32_t finestHeight) {
    LumaPyramid p;
    // Luminance in sixteenths of a level (0..4080), kUnusableY where too dark or clipped; the
    // logarithms from a table of every value.
    constexpr uint16_t kUnusableY = 0xFFFF;
    // The table has 4081 entries because the largest luminance is 4080: white gives (29 + 150 +
    // 77) * 255 = 65280, and 65280 >> 4 = 4080.
    static const std::vector<float> kLog = [] {
        std::vector<float> t(4081);
        for (size_t i = 0; i < t.size(); ++i) t[i] = float(std::log(double(i) / 16.0 + kLogOffset));
        return t;
    }();
    // The dark bound is rounded up and the clipped bound truncated, so the unusable range is
    // bounded by the whole sixteenths these give.
    const uint32_t darkY = uint32_t(std::ceil(kDarkLuma * 16.0f)), clippedY = uint32_t(kClippedLuma * 16.0f);
    int32_t w = picture.width, h = picture.height;
    std::vector<uint16_t> linear(size_t(w) * size_t(h));
    ForEachRowBlock(0, h, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint32_t* row = picture.Row(y);
            uint16_t* out = linear.data() + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = row[x];
                // 0.114 B + 0.587 G + 0.299 R, in sixteenths: weights 29, 150, 77 over 256.
                const uint32_t y16 = (29u * (v & 255u) + 150u * ((v >> 8) & 255u) + 77u * ((v >> 16) & 255u)) >> 4;
                out[x] = (y16 < darkY || y16 > clippedY) ? kUnusableY : uint16_t(y16);
            }
        }
    });
    for (;;) {
        LumaLevel level;
        level.width = w;
        level.height = h;
        // A level is left empty only while the next level will still be built. For example,
        // heights 1000, 500, 250, 125 and 62 with finestHeight 300 and coarsestHeight 60 leave
        // 1000 and 500 empty and fill the rest, so the last level always holds values.
        if (h > finestHeight && h / 2 >= coarsestHeight && w / 2 >= 8) {
            level.width = level.height = 0;  // finer than needed: left empty
        } else {
            level.value.resize(linear.size());
            ForEachRowBlock(0, h, [&](int32_t y0, int32_t y1) {
                for (size_t i = size_t(y0) * size_t(w); i < size_t(y1) * size_t(w); ++i)
                    level.value[i] = linear[i] == kUnusableY ? kUnusable : kLog[linear[i]];
            });
        }
        p.levels.push_back(std::move(level));
        // Halving truncates, so an odd last row or column is dropped from the next level.
        if (h / 2 < coarsestHeight || w / 2 < 8) break;
        // The next level: means of 2 x 2 (an unusable one among them makes the mean unusable).
        const int32_t hw = w / 2, hh = h / 2;
        std::vector<uint16_t> half(size_t(hw) * size_t(hh));
        ForEachRowBlock(0, hh, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                const uint16_t* a = linear.data() + size_t(2 * y) * size_t(w);
                const uint16_t* b = a + w;
                uint16_t* out = half.data() + size_t(y) * size_t(hw);
                for (int32_t x = 0; x < hw; ++x) {
                    const uint16_t q[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
                    if (q[0] == kUnusableY || q[1] == kUnusableY || q[2] == kUnusableY || q[3] == kUnusableY)
                        out[x] = kUnusableY;
                    else
                        out[x] = uint16_t((uint32_t(q[0]) + q[1] + q[2] + q[3] + 2u) >> 2);
                }
            }
        });
        linear = std::move(half);
        w = hw;
        h = hh;
    }
    return p;
}

int32_t FinestLevel(const LumaPyramid& p) {
    int32_t l = 0;
    while (l + 1 < int32_t(p.levels.size()) && p.levels[size_t(l)].width == 0) ++l;
    return l;
}

bool SampleLuma(const LumaPyramid& p, int32_t l, double x, double y, float& value) {
    const LumaLevel& level = p.levels[size_t(l)];
    // Level l is 2^l times coarser, so level-0 centre x maps to (x + 0.5) / 2^l - 0.5. With l = 1,
    // x = 1 gives 0.25.
    const double s = 1.0 / double(1 << l);
    return Bilinear(level, (x + 0.5) * s - 0.5, (y + 0.5) * s - 0.5, value);
}

bool SampleLuma(const LumaPyramid& p, int32_t l, double x, double y, float& value, float& gx, float& gy) {
    const LumaLevel& level = p.levels[size_t(l)];
    const double s = 1.0 / double(1 << l);
    const double lx = (x + 0.5) * s - 0.5, ly = (y + 0.5) * s - 0.5;
    float c, xm, xp, ym, yp;
    if (!Bilinear(level, lx, ly, c) || !Bilinear(level, lx - 1.0, ly, xm) || !Bilinear(level, lx + 1.0, ly, xp) ||
        !Bilinear(level, lx, ly - 1.0, ym) || !Bilinear(level, lx, ly + 1.0, yp))
        return false;
    value = c;
    // Per level pixel, then per level-0 pixel.
    gx = float((xp - xm) * 0.5 * s);
    gy = float((yp - ym) * 0.5 * s);
    return true;
}

}  // namespace rr::align
