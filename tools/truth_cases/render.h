#pragma once
// The forward renderer: one fisheye picture of a scene as a sensor would record it.

#include <cstdint>

#include "tools/truth_cases/cases.h"
#include "tools/truth_cases/picture_io.h"
#include "tools/truth_cases/scene.h"

namespace truth {

/// Renders picture `k` (0, 1, 2) of a set: every pixel the mean of `sub` x `sub` points
/// spread evenly over it, each point's ray through the lens and the shot's orientation to
/// the scene (bicubic), times the shot's exposure and the lens's darkening, in linear light;
/// points outside the circle are black, which also smooths the circle's edge. Then sRGB,
/// clipped, 8 bits. Rows run on several threads; the result does not depend on their number.
Rgb8 RenderPicture(const LinearImage& scene, const SetTruth& set, int k, int sub);

/// The linear light one point of picture k receives (before the sRGB encoding); zero outside
/// the circle.
std::array<double, 3> PictureLight(const LinearImage& scene, const SetTruth& set, int k, double x, double y);

}  // namespace truth
