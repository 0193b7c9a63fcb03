/*
 * Compares chain steps and walks a chain in both directions. MapToSquare runs from the last step
 * to the first, moving a point through load, rotation and projection steps back to the source
 * square, and can record each projection step's photometric factor. ApplyTone then runs from the
 * first step to the last over one channel value and reads those factors by the same step index.
 * HasTone tells whether any brightness or normalisation step changes a value.
 */
#include "core/engine/sorvi_chain.h"

#include <algorithm>
#include <cmath>

#include "core/engine/camera_model.h"
#include "core/engine/degree_factors.h"
#include "core/image/numerics.h"

namespace rr {

namespace {

// g(alpha) / rho as rho goes to 0: the slope of the normalised radius at the axis.
double AxisSlope(LensProjection p) {
    // Used in place of g / rho on the axis itself, where rho = 0 would make the ratio 0 / 0.
    switch (p) {
        case LensProjection::kEquisolid: return (kPi / 2.0) * 0.5 / std::sin(kPi / 4.0);
        case LensProjection::kStereographic: return (kPi / 2.0) * 0.5;
        case LensProjection::kOrthographic: return kPi / 2.0;
        case LensProjection::kEquidistant:
        default: return 1.0;
    }
}

bool SameFloats(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

bool ChainStep::operator==(const ChainStep& o) const {
    if (kind != o.kind) return false;
    // Only the fields of the step's own kind are compared, so values left in another kind's fields
    // do not affect equality.
    switch (kind) {
        case kLoad: return scaleX == o.scaleX && scaleY == o.scaleY;
        case kProject:
            return radiansPerPixel == o.radiansPerPixel && halfPi == o.halfPi && horzLensScale == o.horzLensScale &&
                   vertLensScale == o.vertLensScale && shiftX == o.shiftX && shiftY == o.shiftY &&
                   centreX == o.centreX && centreY == o.centreY && pitch == o.pitch && roll == o.roll &&
                   projection == o.projection && exposure == o.exposure && SameFloats(vignetting, o.vignetting, 2);
        case kRotate: return degrees == o.degrees && preview == o.preview;
        case kBrightness: return brightness == o.brightness;
        case kNormalize: return SameFloats(gains, o.gains, 3);
    }
    // Reached only for a kind value outside the enum.
    return false;
}

// An empty chain also counts as the loaded square.
bool SorviChain::LoadedSquare() const {
    for (const ChainStep& s : steps)
        if (s.kind == ChainStep::kProject) return false;
    return true;
}

bool MapToSquare(const SorviChain& chain, int32_t N, double x, double y, double& sx, double& sy, double* factors) {
    // For N = 4, c = 1.5, which lies midway between pixels 1 and 2.
    const double c = N / 2.0 - 0.5;
    // The `i-- > 0` test walks from the last step to the first and does nothing for an empty
    // chain, without wrapping the unsigned index.
    for (size_t i = chain.steps.size(); i-- > 0;) {
        const ChainStep& s = chain.steps[i];
        // Every step starts at factor 1, so ApplyTone leaves a value unchanged at steps that have
        // no photometry.
        if (factors) factors[i] = 1.0;
        switch (s.kind) {
            case ChainStep::kLoad:
                // With N = 4 and scaleX = 2, x = 2.5 maps to 1.5 + 1 * 2 = 3.5.
                x = c + (x - c) * double(s.scaleX);
                y = c + (y - c) * double(s.scaleY);
                break;
            case ChainStep::kRotate: {
                // The preview rotates about N / 2 + 0.5 with integer division: N = 4 gives 2.5
                // instead of 1.5, and N = 5 gives 2.5 instead of 2.
                const double centre = s.preview ? double(N / 2) + 0.5 : c;
                const double phi = double(s.degrees * (s.preview ? kPreviewDegToRad : kDegToRad));
                const double dx = x - centre, dy = y - centre;
                x = centre + dx * std::cos(phi) - dy * std::sin(phi);
                y = centre + dx * std::sin(phi) + dy * std::cos(phi);
                break;
            }
            case ChainStep::kProject: {
                const double rpp = s.radiansPerPixel;
                const double a = (x - c - double(s.shiftX)) * rpp;
                const double b = double(s.halfPi) - (y - c - double(s.shiftY)) * rpp;
                const double x0 = std::sin(a) * std::sin(b), y0 = std::cos(b), z0 = std::cos(a) * std::sin(b);
                double px = x0, py = y0, pz = z0;
                // The tilt is applied only when one of the two angles is non-zero; pitch is
                // applied first, then roll.
                if (s.pitch != 0.0f || s.roll != 0.0f) {
                    const double p = double(s.pitch * kDegToRad), r = double(s.roll * kDegToRad);
                    const double up = y0 * std::cos(p) - z0 * std::sin(p);
                    pz = y0 * std::sin(p) + z0 * std::cos(p);
                    px = x0 * std::cos(r) + up * std::sin(r);
                    py = -x0 * std::sin(r) + up * std::cos(r);
                }
                const double rho = std::sqrt(px * px + py * py);
                const double alpha = std::atan2(rho, pz);
                // A ray more than 90 degrees off the axis cannot be seen through an orthographic
                // lens.
                if (s.projection == LensProjection::kOrthographic && alpha > kPi / 2.0) return false;
                const double g = LensRadius(s.projection, alpha);
                const double q = rho > 0.0 ? g / rho : AxisSlope(s.projection);
                x = c + double(s.centreX) + px * double(s.horzLensScale) * q;
                y = c + double(s.centreY) + py * double(s.vertLensScale) * q;
                if (factors && (s.exposure != 1.0f || s.vignetting[0] != 0.0f || s.vignetting[1] != 0.0f)) {
                    const double v[2] = {s.vignetting[0], s.vignetting[1]};
                    factors[i] = PhotometricFactor(s.exposure, v, g / (kPi / 2.0));
                }
                break;
            }
            default: break;  // tone steps leave the place alone
        }
    }
    sx = x;
    sy = y;
    // sx and sy are written even when the result is not finite.
    return std::isfinite(x) && std::isfinite(y);
}

float ApplyTone(const SorviChain& chain, int channel, float value, int32_t brightnessBias, const double* factors) {
    for (size_t i = 0; i < chain.steps.size(); ++i) {
        const ChainStep& s = chain.steps[i];
        switch (s.kind) {
            case ChainStep::kProject:
                // The value is multiplied only when the factor differs from 1, but it is clamped
                // at every projection step.
                if (factors && factors[i] != 1.0) value = static_cast<float>(value * factors[i]);
                value = std::clamp(value, 0.0f, 255.0f);
                break;
            case ChainStep::kBrightness:
                // With bias 128 and a brightness of 100, the step adds 28.
                value = std::clamp(value + float(brightnessBias - s.brightness), 0.0f, 255.0f);
                break;
            // Only the top is clamped here.
            case ChainStep::kNormalize: value = std::min(255.0f, value * s.gains[channel]); break;
            default: break;
        }
    }
    return value;
}

// Projection steps do not count here, even when they carry exposure or darkening.
bool HasTone(const SorviChain& chain, int32_t brightnessBias) {
    for (const ChainStep& s : chain.steps) {
        if (s.kind == ChainStep::kBrightness && s.brightness != brightnessBias) return true;
        if (s.kind == ChainStep::kNormalize && (s.gains[0] != 1.0f || s.gains[1] != 1.0f || s.gains[2] != 1.0f))
            return true;
    }
    return false;
}

}  // namespace rr
