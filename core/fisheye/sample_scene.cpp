/*
 * Renders a synthetic scene, seen through an equidistant fisheye lens, and feeds it to the engine
 * as a three-picture set. SampleSceneColour gives the colour in any direction. RenderSamplePicture
 * maps each pixel inside the circle to a direction and asks that function for its colour, using
 * the scale MakeSampleLens chose. ScenePsnr scores a finished panorama against the same function.
 * LoadSampleSet renders the three shots, cutting and loading each in turn, and SampleSettings
 * supplies the matching window and lens value.
 */
#include "core/fisheye/sample_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/pipeline.h"
#include "core/fisheye/cutout.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

// Raised-cosine bump: 1 at distance 0, 0 from `halfWidth` on.
double Bump(double distance, double halfWidth) {
    // The absolute value makes the bump symmetric; halfway out, at d = halfWidth / 2, it gives
    // 0.5.
    const double d = std::fabs(distance);
    return d >= halfWidth ? 0.0 : 0.5 + 0.5 * std::cos(kPi * d / halfWidth);
}

// Out-of-range values are clamped before scaling, so 1.3 gives 255 and -0.2 gives 0; 0.5 rounds
// from 127.5 to 128.
uint8_t Channel(double v) { return SatU8(int32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0))); }

// Loading scale the transform derives from the lens value (circle diameter / square side).
double LoadingScaleOf(float lens) {
    // The factor is rounded through float, so the result carries single precision. A lens of 0.95
    // gives 0.95 - 0.0475 = 0.9025; a lens of 1.2 gives 1.2 - 0.04 = 1.16.
    return double(float(lens < 1.0f ? double(lens) - double(lens) / 20.0 : double(lens) - double(lens) / 30.0));
}

}  // namespace

uint32_t SampleSceneColour(double heading, double elevation) {
    // fmod keeps the sign of its argument, so a negative heading is wrapped by adding one turn:
    // -pi/2 becomes 3pi/2. This keeps h in [0, 2pi).
    double h = std::fmod(heading, 2.0 * kPi);
    if (h < 0) h += 2.0 * kPi;
    // Hue by heading: a swapped or mirrored shot shows at once.
    double r = 0.55 + 0.30 * std::cos(h);
    // The three channels are cosines 120 degrees apart, so each stays within 0.25 to 0.85.
    double g = 0.55 + 0.30 * std::cos(h - 2.0 * kPi / 3.0);
    double b = 0.55 + 0.30 * std::cos(h + 2.0 * kPi / 3.0);
    const double se = std::sin(elevation);
    if (elevation >= 0) {
        // Sky: towards a light blue with height.
        const double t = 0.75 * se;
        r = r * (1 - t) + 0.55 * t;
        g = g * (1 - t) + 0.75 * t;
        b = b * (1 - t) + 0.95 * t;
    } else {
        // Ground: darker and warmer downwards.
        const double t = -se;
        // Straight down, t is 1 and red becomes 0.55 r + 0.10 while blue falls to 0.35 b.
        r = r * (1 - 0.45 * t) + 0.10 * t;
        g = g * (1 - 0.55 * t) + 0.05 * t;
        b = b * (1 - 0.65 * t);
    }
    // Posts every 30 degrees, from 40 degrees below to 20 degrees above the horizon.
    if (elevation > -40 * kDegree && elevation < 20 * kDegree) {
        // The nearest multiple of 30 degrees, including 360 for h just under a full turn, so the
        // post at heading 0 is drawn on both sides of the wrap.
        const double nearest = std::round(h / (30 * kDegree)) * (30 * kDegree);
        // The post is darkest at -10 degrees elevation and fades to nothing at -40 and 20,
        // matching the test above. Blue is darkened half as much as red and green.
        const double post = Bump(h - nearest, 1.5 * kDegree) * Bump(elevation + 10 * kDegree, 30 * kDegree) * 0.8;
        r *= 1 - post;
        g *= 1 - post;
        b *= 1 - post * 0.5;
    }
    // Two lines of latitude, 30 degrees above and 25 degrees below the horizon.
    {
        const double line =
            std::max(Bump(elevation - 30 * kDegree, 1.5 * kDegree), Bump(elevation + 25 * kDegree, 1.5 * kDegree));
        r *= 1 - 0.6 * line;
        g *= 1 - 0.6 * line;
        b *= 1 - 0.3 * line;
    }
    // A sun at heading 60, elevation 35 degrees.
    {
        // The cosine of the angle between this direction and the sun, taken as the dot product of
        // two unit vectors. The clamp keeps acos defined when rounding leaves c just outside [-1,
        // 1].
        const double c =
            std::cos(elevation) * std::cos(35 * kDegree) * std::cos(h - 60 * kDegree) + se * std::sin(35 * kDegree);
        const double angle = std::acos(std::clamp(c, -1.0, 1.0));
        const double sun = Bump(angle, 6 * kDegree);
        r += (1.0 - r) * sun;
        g += (0.95 - g) * sun;
        b += (0.7 - b) * sun;
    }
    return PackBGR(Channel(b), Channel(g), Channel(r));
}

SampleLens MakeSampleLens(int32_t width, int32_t height) {
    SampleLens lens;
    lens.width = width;
    lens.height = height;
    lens.side = std::min(width, height);
    lens.zoom = 0.95f;
    // The square side N is the picture height. After loading, the projection with both
    // distances 1.0 samples the angle theta from the axis at theta N / pi master pixels, that
    // is theta N c / pi picture pixels with the loading scale c.
    lens.pixelsPerRadian = double(lens.side) * LoadingScaleOf(lens.zoom) / kPi;
    return lens;
}

void RenderSamplePicture(const SampleLens& lens, int32_t k, PixelImage& picture) {
    picture.Allocate(lens.width, lens.height);
    // The centre lies between pixels for an even size; a width of 1000 gives 499.5.
    const double cx = lens.width / 2.0 - 0.5;
    const double cy = lens.height / 2.0 - 0.5;
    // For any side, radius / f = 0.5 x 0.95 x pi / 0.9025 ≈ 1.65 rad. The circle's edge is
    // therefore about 94.7 degrees from the axis.
    const double radius = 0.5 * double(lens.zoom) * lens.side;
    const double axis = k * 120.0 * kDegree;
    const double f = lens.pixelsPerRadian;
    // Each block writes only its own rows, so the blocks share nothing but the read-only lens.
    ForEachRowBlock(0, lens.height, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = picture.Row(y);
            const double dy = y - cy;  // up
            for (int32_t x = 0; x < lens.width; ++x) {
                const double dx = x - cx;  // right
                const double rho = std::hypot(dx, dy);
                if (rho > radius) {
                    row[x] = 0;
                    continue;
                }
                // Equidistant mapping: the angle from the axis grows in proportion to the distance
                // from the centre. The direction is (dx, dy) / rho x sin theta sideways and cos
                // theta forward. The rho > 0 test avoids dividing by zero at an exact centre
                // pixel.
                const double theta = rho / f;
                const double s = rho > 0 ? std::sin(theta) / rho : 0.0;
                const double right = dx * s, up = dy * s, forward = std::cos(theta);
                row[x] = SampleSceneColour(axis + std::atan2(right, forward), std::asin(std::clamp(up, -1.0, 1.0)));
            }
        }
    });
}

void RenderSamplePicture(const SampleLens& lens, int32_t k, const SampleShot& shot, PixelImage& picture) {
    const SampleShot ideal;
    // Only an exact match with every default takes the plain path, so a default shot gives the
    // very same pixels.
    if (shot.yaw == ideal.yaw && shot.pitch == ideal.pitch && shot.roll == ideal.roll &&
        shot.fieldScale == ideal.fieldScale && shot.exposure == ideal.exposure && shot.centreDx == ideal.centreDx &&
        shot.centreDy == ideal.centreDy) {
        RenderSamplePicture(lens, k, picture);
        return;
    }
    picture.Allocate(lens.width, lens.height);
    const double cx = lens.width / 2.0 - 0.5 + shot.centreDx;
    const double cy = lens.height / 2.0 - 0.5 + shot.centreDy;
    const double radius = 0.5 * double(lens.zoom) * lens.side;
    const double axis = k * 120.0 * kDegree + shot.yaw * kDegree;
    // A wider field puts more angle at the same radius.
    const double f = lens.pixelsPerRadian / shot.fieldScale;
    const double cr = std::cos(shot.roll * kDegree), sr = std::sin(shot.roll * kDegree);
    const double cp = std::cos(shot.pitch * kDegree), sp = std::sin(shot.pitch * kDegree);
    // Each 8-bit channel is scaled and rounded before SatU8; 200 x 1.4 gives 280 before SatU8.
    auto expose = [&](uint32_t c, int shift) {
        return SatU8(int32_t(std::lround(double((c >> shift) & 0xFF) * shot.exposure)));
    };
    ForEachRowBlock(0, lens.height, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = picture.Row(y);
            const double dy = y - cy;
            for (int32_t x = 0; x < lens.width; ++x) {
                const double dx = x - cx;
                const double rho = std::hypot(dx, dy);
                if (rho > radius) {
                    row[x] = 0;
                    continue;
                }
                const double theta = rho / f;
                const double s = rho > 0 ? std::sin(theta) / rho : 0.0;
                // Camera frame, then the roll about the axis, then the pitch about the
                // camera's right-hand axis.
                const double right0 = dx * s, up0 = dy * s, forward0 = std::cos(theta);
                const double right = right0 * cr - up0 * sr, up1 = right0 * sr + up0 * cr;
                // Pitch turns (up, forward): the camera axis (0, 0, 1) becomes up = sin pitch, so
                // a positive pitch looks upward.
                const double up = up1 * cp + forward0 * sp, forward = -up1 * sp + forward0 * cp;
                const uint32_t c =
                    SampleSceneColour(axis + std::atan2(right, forward), std::asin(std::clamp(up, -1.0, 1.0)));
                row[x] = PackBGR(expose(c, 0), expose(c, 8), expose(c, 16));
            }
        }
    });
}

double ScenePsnr(const PixelImage& pano) {
    const int32_t N = pano.height;
    if (N < 2 || pano.width != 2 * N) return 0.0;
    // Per-row slots let blocks work in parallel without sharing a sum. They are added in row order
    // afterwards, so the result does not depend on how rows were split.
    std::vector<double> rowSums(size_t(N), 0.0);
    std::vector<int64_t> rowCounts(size_t(N), 0);
    ForEachRowBlock(0, N, [&](int32_t r0, int32_t r1) {
        for (int32_t r = r0; r < r1; ++r) {
            // For N = 1000, row 0 lies at (0.5 - 500) pi / 1000 ≈ -89.9 degrees. Rows beyond 75
            // degrees keep a count of 0.
            const double e = (r - N / 2.0 + 0.5) * kPi / N;
            if (std::fabs(e) > 75.0 * kDegree) continue;
            double sum = 0;
            for (int32_t c = 0; c < 2 * N; ++c) {
                const uint32_t want = SampleSceneColour((c + 0.5) * kPi / N, e);
                const uint32_t got = pano.At(c, r);
                for (int ch = 0; ch < 3; ++ch) {
                    // Shifting by 0, 8 and 16 compares blue, green and red in turn.
                    const double d = double((want >> (8 * ch)) & 0xFF) - double((got >> (8 * ch)) & 0xFF);
                    sum += d * d;
                }
            }
            rowSums[size_t(r)] = sum;
            rowCounts[size_t(r)] = 3 * int64_t(2 * N);
        }
    });
    double sum = 0;
    int64_t count = 0;
    for (int32_t r = 0; r < N; ++r) {
        sum += rowSums[size_t(r)];
        count += rowCounts[size_t(r)];
    }
    if (count == 0) return 0.0;
    const double mse = sum / double(count);
    // An MSE of 6.5025 gives 10 log10(65025 / 6.5025) = 40 dB. A perfect match gives 99 rather
    // than infinity.
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void LoadSampleSet(Engine& engine, Settings& settings, const SampleLens& lens, const SampleShot shots[3]) {
    engine.settings = &settings;
    // Sized from the square side before any square is cut, so the squares and the engine agree.
    SetWorkingSize(engine, lens.side);
    const SquareWindow window{settings.live.savedShiftX, settings.live.savedShiftY};
    PixelImage picture;
    for (int32_t slot = 1; slot <= 3; ++slot) {
        RenderSamplePicture(lens, slot - 1, shots[slot - 1], picture);
        // Each square overwrites engine.source, so it must be loaded into its slot before the next
        // shot is cut.
        CutFisheyeSquare(picture, settings.live.fisheyeMode, window, lens.side, engine.source);
        LoadSorvi(engine, slot);
    }
}

SettingsRecord SampleSettings(const SampleLens& lens, SettingsRecord rec) {
    // The shifts place the square window over the centred circle; a 1500 x 1000 picture gives
    // shifts of 250 and 0.
    rec.savedShiftX = (lens.width - lens.side) / 2;
    rec.savedShiftY = (lens.height - lens.side) / 2;
    rec.savedZoom = lens.zoom;
    rec.distanceHorz = 1.0f;
    rec.distanceVert = 1.0f;
    rec.fisheyeMode = 2;
    rec.compileMode = 1;
    rec.autoMode = 1;
    rec.autoRotate = 0;
    rec.rotateAngle = 0.0f;
    rec.normalize = 0;
    rec.autoLock = 0;
    // Sorvi 2 and 3 are placed from their second column on (column xs lands at X + xs - 1):
    // one more pixel puts their centres at 240 and 120 degrees.
    rec.xPosSorvi2 = 1;
    rec.xPosSorvi3 = 1;
    return rec;
}

}  // namespace rr
