/*
 * Renders each fisheye shot by tracing sensor points back into the scene. PictureLight sends one
 * point through the lens and the shot's orientation to a heading and elevation, samples the scene,
 * and applies exposure and vignetting. RenderPicture averages sub x sub such points per pixel in
 * linear light and encodes the mean as sRGB bytes, with rows split across threads.
 */
#include "tools/truth_cases/render.h"

#include <cmath>

#include "core/image/parallel.h"

namespace truth {

std::array<double, 3> PictureLight(const LinearImage& scene, const SetTruth& set, int k, double x, double y) {
    Vec3 camera;
    if (!PictureToCamera(set.lens, x, y, camera)) return {0, 0, 0};
    const ShotTruth& shot = set.shots[size_t(k)];
    double heading = 0, elevation = 0;
    HeadingElevation(CameraToWorld(shot.orientation, camera), heading, elevation);
    std::array<double, 3> v = SampleScene(scene, heading, elevation);
    // alpha is the angle from the optical axis; min keeps acos in range when camera.z rounds past
    // 1.
    const double alpha = std::acos(std::min(1.0, camera.z));
    const double gain = shot.exposure * Vignetting(set.lens, alpha);
    for (double& c : v) c *= gain;
    return v;
}

Rgb8 RenderPicture(const LinearImage& scene, const SetTruth& set, int k, int sub) {
    Rgb8 out;
    out.Allocate(set.width, set.height);
    const double radius = CircleRadius(set.lens);
    rr::ForEachRowBlock(
        0, set.height,
        [&](int32_t y0, int32_t y1) {
            for (int32_t j = y0; j < y1; ++j)
                for (int32_t i = 0; i < set.width; ++i) {
                    // A pixel whose every point lies outside the circle stays black.
                    if (std::hypot(i - set.lens.cx, j - set.lens.cy) > radius + 1.0) continue;
                    double sum[3] = {0, 0, 0};
                    for (int b = 0; b < sub; ++b)
                        for (int a = 0; a < sub; ++a) {
                            // Points sit at the centres of a sub x sub grid over the pixel's
                            // square from i - 0.5 to i + 0.5: sub = 2 gives offsets of -0.25 and
                            // +0.25.
                            const double x = i - 0.5 + (a + 0.5) / sub, y = j - 0.5 + (b + 0.5) / sub;
                            const auto v = PictureLight(scene, set, k, x, y);
                            for (int c = 0; c < 3; ++c) sum[c] += v[size_t(c)];
                        }
                    uint8_t* p = out.Pixel(i, j);
                    // The mean is taken in linear light, before the sRGB encoding.
                    for (int c = 0; c < 3; ++c) p[c] = LinearToCode(sum[c] / (sub * sub));
                }
        },
        4);
    return out;
}

}  // namespace truth
