#pragma once
// Compares a compiled panorama with the sample scene it was made from.

#include <cmath>
#include <cstdlib>

#include "core/fisheye/sample_scene.h"
#include "core/image/numerics.h"
#include "core/image/pixel_image.h"

namespace rr::testing {

struct SceneMatch {
    double meanError = 1e9;    ///< mean absolute channel difference
    double farFraction = 1.0;  ///< fraction of pixels with a channel more than 40 off
};

/// Panorama pixel (c, r) of a 2N x N panorama shows heading (c + 0.5) pi / N and elevation
/// (r - N/2 + 0.5) pi / N. Rows within 15 degrees of the poles are left out.
inline SceneMatch MatchScene(const PixelImage& pano) {
    SceneMatch m;
    const int32_t N = pano.height;
    if (N < 2 || pano.width != 2 * N) return m;
    double sum = 0;
    long count = 0, far = 0;
    for (int32_t r = 0; r < N; ++r) {
        const double e = (r - N / 2.0 + 0.5) * kPi / N;
        if (std::fabs(e) > 75.0 * kPi / 180.0) continue;
        for (int32_t c = 0; c < 2 * N; ++c) {
            const uint32_t want = SampleSceneColour((c + 0.5) * kPi / N, e);
            const uint32_t got = pano.At(c, r);
            int worst = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int d = std::abs(int((want >> (8 * ch)) & 0xFF) - int((got >> (8 * ch)) & 0xFF));
                sum += d;
                worst = std::max(worst, d);
            }
            far += worst > 40;
            ++count;
        }
    }
    m.meanError = sum / (3.0 * count);
    m.farFraction = double(far) / count;
    return m;
}

}  // namespace rr::testing
