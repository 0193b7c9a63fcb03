#pragma once
// The square window laid over the fisheye circle: cutting it out of a picture, and placing it
// on a detected circle centre.

#include <cstdint>

#include "core/image/pixel_image.h"

namespace rr {

/// Fisheye modes of the settings record.
inline constexpr int32_t kFisheyePortrait = 1;
inline constexpr int32_t kFisheyeLandscape = 2;

/// Position of the square window: `shiftX` is the picture column of its left edge, `shiftY`
/// the row of its top edge counted from the picture's top; both in picture pixels and free
/// to be negative or to reach past the picture.
struct SquareWindow {
    int32_t shiftX = 0;
    int32_t shiftY = 0;
};

/// Side of the square for a set: the height of its first picture as decoded (before any
/// quarter turn), so the square spans the full height in landscape mode and the full width
/// of the turned picture in portrait mode.
inline int32_t SquareSide(const PixelImage& firstPicture) { return firstPicture.height; }

/// Cuts the N x N square (rows bottom-up) at `window` out of `picture` into `square`, which
/// is reallocated when its size is not N x N. In portrait mode (fisheyeMode 1) the picture
/// is read as turned a quarter turn counter-clockwise (its top edge becoming the left edge),
/// without being changed. Window pixels outside the picture are 0 (all four bytes); nothing
/// outside the picture is read, whatever its size (a later picture of a set may differ).
void CutFisheyeSquare(const PixelImage& picture, int32_t fisheyeMode, SquareWindow window, int32_t N,
                      PixelImage& square);

/// The window that follows a detected circle centre (cx from the left, cy from the bottom,
/// in pixels of the picture as displayed, whose height is `displayedHeight`), through the
/// 480-pixel preview at the scale s = N / 480 picture pixels per preview pixel, as the
/// positioning preview places it while auto lock is on.
SquareWindow WindowOnDetectedCentre(int32_t cx, int32_t cy, int32_t displayedHeight, int32_t N);

}  // namespace rr
