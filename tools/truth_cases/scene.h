#pragma once
// Scenes: equirectangular 2:1 pictures of the whole sphere in linear light. Column c of a W x H
// scene shows heading (c + 0.5) 360 / W degrees, top-down row t elevation 90 - (t + 0.5) 180 / H.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/truth_cases/camera.h"
#include "tools/truth_cases/picture_io.h"

namespace truth {

/// sRGB transfer: 8-bit code (as a fraction 0..1) to linear light and back.
double SrgbToLinear(double v);
double LinearToSrgb(double v);
/// Linear light to an 8-bit code: encoded, clipped, rounded.
uint8_t LinearToCode(double v);

/// Linear R, G, B per pixel, rows top-down.
struct LinearImage {
    int32_t width = 0, height = 0;
    std::vector<float> rgb;
    void Allocate(int32_t w, int32_t h) {
        width = w;
        height = h;
        rgb.assign(size_t(w) * size_t(h) * 3, 0.0f);
    }
    float* Pixel(int32_t x, int32_t y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const float* Pixel(int32_t x, int32_t y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

LinearImage ToLinear(const Rgb8& picture);
Rgb8 ToCodes(const LinearImage& image);

/// The scene's linear colour in a direction, bicubic (Catmull-Rom) over the scene's pixels:
/// columns wrap around, rows continue over the poles on the opposite heading. Negative
/// overshoot is cut at 0.
std::array<double, 3> SampleScene(const LinearImage& scene, double headingDeg, double elevationDeg);

/// The scene as an equirectangular picture of `width` x `height`: each pixel the mean of the
/// scene over the pixel's area (in linear light) where the scene is at least as large, the
/// bicubic sample at the pixel's centre where it is smaller.
LinearImage ResampleScene(const LinearImage& scene, int32_t width, int32_t height);

/// The synthetic scenes the bench paints itself.
enum class SyntheticScene { Grid, Clouds, Sample };
bool ParseSyntheticScene(const std::string& name, SyntheticScene& kind);
/// Paints a synthetic scene of `width` x `height` (each pixel the mean of 4 x 4 points).
LinearImage PaintScene(SyntheticScene kind, int32_t width, int32_t height);

/// The grid scene's round markers: discs of kMarkerRadiusDeg on the sphere, red on grey,
/// centred on these headings and elevations (degrees).
struct Marker {
    double heading = 0, elevation = 0;
};
std::vector<Marker> GridMarkers();
inline constexpr double kMarkerRadiusDeg = 1.0;
/// Linear colours of the grid scene: the cells' greys (each 15-degree cell its own, between
/// dark and light), lines, markers.
inline constexpr double kGridLight = 0.55, kGridDark = 0.15, kGridLine = 0.03;
inline constexpr double kMarkerRed = 0.60, kMarkerGreen = 0.02, kMarkerBlue = 0.02;

}  // namespace truth
