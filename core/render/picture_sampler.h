#pragma once
// Sampling a decoded picture once, in floating point, at any point: a separable cubic
// convolution (Keys, a = -1/2: interpolating, exact on straight ramps, sharper than a
// B-spline and without the Lagrange cubic's kinks), black beyond the picture's edges, from a
// pyramid of copies halved in size for points whose footprint covers several pixels (a
// reduced panorama is then not aliased).
//
// Points are in the picture's own coordinates: pixel (x, y) (rows from the bottom, as
// stored) has its centre at (x, y).

#include <array>
#include <cstdint>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// The four weights of the taps floor(t) - 1 .. floor(t) + 2 for the fraction f = t - floor(t).
void CubicWeights(float f, float w[4]);

/// One picture and its halved copies. Level 0 is the picture itself (not copied); level k is
/// level k - 1 halved by 2 x 2 means (rounded to bytes), made on demand.
class PicturePyramid {
public:
    explicit PicturePyramid(const PixelImage* picture = nullptr);
    /// Makes the levels up to `level` (at most while a level is at least 8 pixels wide and
    /// high); returns the deepest level made.
    int32_t Prepare(int32_t level);
    int32_t Levels() const { return 1 + static_cast<int32_t>(halved_.size()); }
    const PixelImage& Level(int32_t k) const { return k <= 0 ? *picture_ : halved_[size_t(k - 1)]; }

private:
    const PixelImage* picture_;
    std::vector<PixelImage> halved_;
};

/// Blue, green and red (0..255 scale, floats) of `picture` at (x, y): the plain reference.
/// Taps beyond the picture read black.
std::array<float, 3> SamplePicturePlain(const PixelImage& picture, double x, double y);

/// The same on vectors (256-bit where the wide kernels run, else 128-bit): the same result
/// bit for bit (each channel's sum runs in the same order in its own lane).
std::array<float, 3> SamplePicture(const PixelImage& picture, double x, double y);
/// The same with the choice of the 256-bit kernel made by the caller (once per pass: `wide`
/// only where WideKernelsEnabled() says so).
std::array<float, 3> SamplePicture(const PixelImage& picture, double x, double y, bool wide);

/// A point of the pyramid's level `level` (0 = the picture): the point is given in level-0
/// coordinates and moved to the level's (a halved level's pixel centre lies between two of
/// the level below).
std::array<float, 3> SamplePyramid(const PicturePyramid& pyramid, int32_t level, double x, double y, bool wide);

}  // namespace rr
