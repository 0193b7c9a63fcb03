#include "core/fisheye/cutout.h"

#include <algorithm>
#include <cstring>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

void CutFisheyeSquare(const PixelImage& picture, int32_t fisheyeMode, SquareWindow window, int32_t N,
                      PixelImage& square) {
    if (N <= 0) {
        square.Allocate(0, 0);
        return;
    }
    if (square.width != N || square.height != N || square.pixels.size() < size_t(N) * size_t(N))
        square.Allocate(N, N, square.spareRows);
    const bool portrait = fisheyeMode == kFisheyePortrait;
    const int32_t W = picture.width, H = picture.height;
    // Size of the picture as the window sees it (turned in portrait mode).
    const int32_t shownW = portrait ? H : W;
    const int32_t shownH = portrait ? W : H;
    const int64_t sx = window.shiftX;
    ForEachRowBlock(0, N, [&](int32_t j0, int32_t j1) {
        for (int32_t j = j0; j < j1; ++j) {
            uint32_t* out = square.Row(j);
            // Bottom-up row of the shown picture that window row j takes.
            const int64_t row = int64_t(shownH) - N - window.shiftY + j;
            if (row < 0 || row >= shownH || picture.Empty()) {
                std::memset(out, 0, size_t(N) * 4);
                continue;
            }
            // Columns i with 0 <= sx + i < shownW.
            const int32_t iFrom = int32_t(std::clamp<int64_t>(-sx, 0, N));
            const int32_t iTo = int32_t(std::clamp<int64_t>(int64_t(shownW) - sx, iFrom, N));
            std::memset(out, 0, size_t(iFrom) * 4);
            std::memset(out + iTo, 0, size_t(N - iTo) * 4);
            if (!portrait) {
                std::memcpy(out + iFrom, picture.Row(int32_t(row)) + (sx + iFrom), size_t(iTo - iFrom) * 4);
            } else {
                // Turned pixel (x', y') is the picture's pixel at column y', row H - 1 - x'.
                const int32_t col = int32_t(row);
                for (int32_t i = iFrom; i < iTo; ++i) out[i] = picture.At(col, int32_t(H - 1 - (sx + i)));
            }
        }
    });
}

SquareWindow WindowOnDetectedCentre(int32_t cx, int32_t cy, int32_t displayedHeight, int32_t N) {
    const float s = float(N) / 480.0f;
    const int32_t p = nint(double(cx) / double(s) - 240.0);
    const int32_t q = nint(double(displayedHeight - cy) / double(s) - 240.0);
    SquareWindow w;
    w.shiftX = nint(double(s) * p);
    w.shiftY = nint(double(s) * q);
    return w;
}

}  // namespace rr
