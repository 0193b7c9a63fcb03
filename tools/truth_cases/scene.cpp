/*
 * Builds and samples the linear-light equirectangular scenes the bench renders from. It holds sRGB
 * conversions, bicubic sampling that wraps heading and carries on over the poles, resampling to
 * another size, and painters for the synthetic scenes: a grid of hashed greys with red markers,
 * fractal clouds, and the program's sample scene. PaintScene, SampleScene and ResampleScene all
 * map a column to a heading from 0 to 360 and a row to an elevation from +90 at the top to -90 at
 * the bottom.
 */
#include "tools/truth_cases/scene.h"

#include <algorithm>
#include <cmath>

#include "core/fisheye/sample_scene.h"
#include "core/image/parallel.h"

namespace truth {

// Piecewise sRGB decoding of a value in [0, 1]: linear below 0.04045, power 2.4 above.
double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double LinearToSrgb(double v) {
    if (v <= 0.0031308) return 12.92 * v;
    return 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The value is clamped to [0, 1] before and after encoding and then rounded to one of 256 codes:
// linear 0.5 gives about 0.735 in sRGB, which is code 188.
uint8_t LinearToCode(double v) {
    const double s = LinearToSrgb(std::clamp(v, 0.0, 1.0));
    return uint8_t(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
}

namespace {

const std::array<float, 256>& DecodeTable() {
    // Built once on the first call, it holds the linear value of each byte code.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = float(SrgbToLinear(i / 255.0));
        return t;
    }();
    return table;
}

// Catmull-Rom weights of the four taps around a fraction t in [0, 1).
void CubicWeights(double t, double w[4]) {
    // The weights sum to 1 for every t; at t = 0 they are 0, 1, 0, 0, so the sample equals the tap
    // at the floor.
    const double t2 = t * t, t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

}  // namespace

LinearImage ToLinear(const Rgb8& picture) {
    const auto& table = DecodeTable();
    LinearImage out;
    out.Allocate(picture.width, picture.height);
    // Each byte goes through the same table, whatever its channel.
    for (size_t i = 0; i < picture.bytes.size(); ++i) out.rgb[i] = table[picture.bytes[i]];
    return out;
}

Rgb8 ToCodes(const LinearImage& image) {
    Rgb8 out;
    out.Allocate(image.width, image.height);
    rr::ForEachRowBlock(0, image.height, [&](int32_t y0, int32_t y1) {
        // Each row block is a contiguous run of bytes, so threads write ranges that do not
        // overlap.
        for (size_t i = size_t(y0) * image.width * 3; i < size_t(y1) * image.width * 3; ++i)
            out.bytes[i] = LinearToCode(image.rgb[i]);
    });
    return out;
}

std::array<double, 3> SampleScene(const LinearImage& scene, double headingDeg, double elevationDeg) {
    const int32_t W = scene.width, H = scene.height;
    // Pixel centres lie at half-integer positions, hence the -0.5: heading 0.5 with W = 360 lands
    // exactly on column 0.
    const double x = headingDeg * W / 360.0 - 0.5;
    const double y = (90.0 - elevationDeg) * H / 180.0 - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    double wx[4], wy[4];
    CubicWeights(x - fx, wx);
    CubicWeights(y - fy, wy);
    std::array<double, 3> sum{0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        // The four taps are rows fy - 1 to fy + 2.
        int64_t row = int64_t(fy) - 1 + j;
        int64_t shift = 0;
        // Over a pole the sphere goes on at the opposite heading.
        if (row < 0) {
            // Mirroring over the top: row -1 becomes row 0 and row -2 becomes row 1, read half a
            // turn away in heading; the bottom is mirrored the same way, so row H becomes H - 1.
            row = -1 - row;
            shift = W / 2;
        } else if (row >= H) {
            row = 2 * int64_t(H) - 1 - row;
            shift = W / 2;
        }
        // The clamp matters only for tiny heights: with H = 1, row -2 mirrors to 1, still out of
        // range.
        row = std::clamp<int64_t>(row, 0, H - 1);
        double rowSum[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            // Columns wrap around the heading seam; C++ % can return a negative value, hence the
            // fix-up.
            int64_t col = (int64_t(fx) - 1 + i + shift) % W;
            if (col < 0) col += W;
            const float* p = scene.Pixel(int32_t(col), int32_t(row));
            for (int c = 0; c < 3; ++c) rowSum[c] += wx[i] * p[c];
        }
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += wy[j] * rowSum[c];
    }
    // Catmull-Rom overshoots near sharp edges, so negative light is clamped to 0; values above 1
    // are kept.
    for (double& v : sum) v = std::max(0.0, v);
    return sum;
}

namespace {

// The weights of a box filter from `from` cells onto `to` cells (from >= to): for each target
// cell, the source cells it covers and the fraction of each.
struct BoxTap {
    int32_t first = 0;
    std::vector<double> weights;
};

// Target cell i covers source [i * scale, (i + 1) * scale), and each source cell it overlaps gets
// the overlap divided by scale, so a cell's weights sum to 1. For 5 onto 2, scale is 2.5: cell 0
// takes 0.4, 0.4, 0.2 starting at 0, and cell 1 takes 0.2, 0.4, 0.4 starting at 2.
std::vector<BoxTap> BoxTaps(int32_t from, int32_t to) {
    std::vector<BoxTap> taps(static_cast<size_t>(to));
    const double scale = double(from) / to;
    for (int32_t i = 0; i < to; ++i) {
        const double a = i * scale, b = (i + 1) * scale;
        BoxTap& t = taps[size_t(i)];
        t.first = int32_t(std::floor(a));
        for (int32_t s = t.first; s < from && s < b; ++s) {
            const double w = std::min(b, s + 1.0) - std::max(a, double(s));
            // Overlaps of zero width are dropped.
            if (w > 0) t.weights.push_back(w / scale);
        }
    }
    return taps;
}

}  // namespace

LinearImage ResampleScene(const LinearImage& scene, int32_t width, int32_t height) {
    LinearImage out;
    out.Allocate(width, height);
    // An enlargement in either direction samples bicubically at each output pixel centre; only a
    // reduction in both directions uses the box filter.
    if (scene.width < width || scene.height < height) {
        rr::ForEachRowBlock(0, height, [&](int32_t y0, int32_t y1) {
            for (int32_t t = y0; t < y1; ++t) {
                const double e = 90.0 - (t + 0.5) * 180.0 / height;
                for (int32_t c = 0; c < width; ++c) {
                    const auto v = SampleScene(scene, (c + 0.5) * 360.0 / width, e);
                    float* p = out.Pixel(c, t);
                    for (int k = 0; k < 3; ++k) p[k] = float(v[size_t(k)]);
                }
            }
        });
        return out;
    }
    const std::vector<BoxTap> cols = BoxTaps(scene.width, width), rows = BoxTaps(scene.height, height);
    rr::ForEachRowBlock(0, height, [&](int32_t y0, int32_t y1) {
        // Each thread has its own line: the source rows for one output row are first blended into
        // a full-width line, then each output column box-filters that line.
        std::vector<double> line(size_t(scene.width) * 3);
        for (int32_t t = y0; t < y1; ++t) {
            std::fill(line.begin(), line.end(), 0.0);
            const BoxTap& rt = rows[size_t(t)];
            for (size_t j = 0; j < rt.weights.size(); ++j) {
                const float* src = scene.Pixel(0, rt.first + int32_t(j));
                for (size_t i = 0; i < line.size(); ++i) line[i] += rt.weights[j] * src[i];
            }
            for (int32_t c = 0; c < width; ++c) {
                const BoxTap& ct = cols[size_t(c)];
                double v[3] = {0, 0, 0};
                for (size_t i = 0; i < ct.weights.size(); ++i)
                    for (int k = 0; k < 3; ++k) v[k] += ct.weights[i] * line[size_t(ct.first + int32_t(i)) * 3 + k];
                float* p = out.Pixel(c, t);
                for (int k = 0; k < 3; ++k) p[k] = float(v[k]);
            }
        }
    });
    return out;
}

// kind is left untouched when the name is not recognised.
bool ParseSyntheticScene(const std::string& name, SyntheticScene& kind) {
    if (name == "grid")
        kind = SyntheticScene::Grid;
    else if (name == "clouds")
        kind = SyntheticScene::Clouds;
    else if (name == "sample")
        kind = SyntheticScene::Sample;
    else
        return false;
    return true;
}

// 24 x 10 markers at cell centres: headings 7.5 to 352.5 and elevations -67.5 to 67.5, both in
// steps of 15.
std::vector<Marker> GridMarkers() {
    std::vector<Marker> markers;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 24; ++i) markers.push_back({7.5 + 15.0 * i, -67.5 + 15.0 * j});
    return markers;
}

namespace {

// A grey of the grid's cell (i, j) between kGridDark and kGridLight, from a hash, so that no
// turn of the grid matches itself.
double CellGrey(int64_t i, int64_t j) {
    // Mixes the two cell indices into 64 bits, then maps h % 1000 to one of 1000 evenly spaced
    // greys.
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull + uint64_t(j) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return kGridDark + (kGridLight - kGridDark) * double(h % 1000) / 999.0;
}

// The grid: 15-degree cells in greys of their own, dark lines along every 15 degrees of
// heading and elevation (0.25 degrees wide), and red discs in the middle of the cells.
std::array<double, 3> GridColour(double heading, double elevation) {
    const Vec3 d = WorldDirection(heading, elevation);
    // Cell indices count 15-degree steps from heading 0 and from elevation -90.
    const double cellH = std::floor(heading / 15.0), cellE = std::floor((elevation + 90.0) / 15.0);
    const double grey = CellGrey(int64_t(cellH), int64_t(cellE));
    std::array<double, 3> c{grey, grey, grey};
    // The heading distance to the nearest line is scaled by the cosine of elevation so that lines
    // keep a near-constant angular width toward the poles; a distance under 0.125 on either axis
    // gives the 0.25-degree line.
    const double dh = std::fabs(heading / 15.0 - std::round(heading / 15.0)) * 15.0 * std::cos(elevation * kDeg);
    const double de = std::fabs(elevation / 15.0 - std::round(elevation / 15.0)) * 15.0;
    if (dh < 0.125 || de < 0.125) c = {kGridLine, kGridLine, kGridLine};
    // The nearest marker: the middle of this cell.
    const double mh = 15.0 * cellH + 7.5, me = 15.0 * cellE - 90.0 + 7.5;
    // Only cells centred within 70 degrees of the horizon get a disc, the ten rows GridMarkers
    // lists; the disc is painted over any line.
    if (std::fabs(me) < 70.0) {
        const Vec3 m = WorldDirection(mh, me);
        const double cosAngle = d.x * m.x + d.y * m.y + d.z * m.z;
        if (cosAngle >= std::cos(kMarkerRadiusDeg * kDeg)) c = {kMarkerRed, kMarkerGreen, kMarkerBlue};
    }
    return c;
}

// Value noise on the integer lattice of 3-D space, smoothly interpolated.
double Hash(int64_t x, int64_t y, int64_t z, uint64_t seed) {
    // XORs the seed with the scaled coordinates, then scrambles with shifts and multiplies; the
    // top 53 bits give a double in [0, 1).
    uint64_t h = seed ^ (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(z) * 0x165667B19E3779F9ull);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    return double(h >> 11) / double(1ull << 53);
}

double ValueNoise(double x, double y, double z, uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // Quintic fade 6t^5 - 15t^4 + 10t^3: it is 0 at 0 and 1 at 1, with first and second
    // derivatives of zero at both ends.
    auto smooth = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
    const int64_t ix = int64_t(fx), iy = int64_t(fy), iz = int64_t(fz);
    double v = 0;
    // The eight corner hashes are blended with weights that sum to 1, so the result stays in [0,
    // 1).
    for (int k = 0; k < 8; ++k) {
        const int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
        const double w = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty) * (dz ? tz : 1 - tz);
        v += w * Hash(ix + dx, iy + dy, iz + dz, seed);
    }
    return v;
}

double Fbm(const Vec3& d, double base, int octaves, uint64_t seed) {
    double sum = 0, amp = 0.5, norm = 0, freq = base;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the frequency, multiplies the amplitude by 0.55, and shifts its
        // coordinates and seed so that octaves do not line up; dividing by norm keeps the result
        // in [0, 1).
        sum += amp * ValueNoise(d.x * freq + 17.3 * o, d.y * freq - 5.1 * o, d.z * freq + 9.7 * o, seed + o);
        norm += amp;
        amp *= 0.55;
        freq *= 2.0;
    }
    return sum / norm;
}

// Clouds: fractal noise sampled on the sphere itself, so the texture has no seam, no pole and
// no upright edges; three noises colour it.
std::array<double, 3> CloudColour(double heading, double elevation) {
    const Vec3 d = WorldDirection(heading, elevation);
    const double a = Fbm(d, 3.0, 8, 11), b = Fbm(d, 5.0, 4, 23), c = Fbm(d, 2.0, 4, 37);
    // Noise below 0.35 is clear sky, and above about 0.80 it is full cloud.
    const double cloud = std::clamp((a - 0.35) * 2.2, 0.0, 1.0);
    const double r = 0.08 + 0.55 * cloud + 0.25 * b;
    const double g = 0.12 + 0.50 * cloud + 0.20 * c;
    const double bl = 0.30 + 0.45 * cloud + 0.15 * (1 - b);
    return {std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(bl, 0.0, 1.0)};
}

std::array<double, 3> SampleSceneLinear(double heading, double elevation) {
    // The program's scene takes radians and returns packed bytes; bits 16-23, 8-15 and 0-7 are
    // decoded to linear, in that order.
    const uint32_t bgr = rr::SampleSceneColour(heading * kDeg, elevation * kDeg);
    return {SrgbToLinear(((bgr >> 16) & 0xFF) / 255.0), SrgbToLinear(((bgr >> 8) & 0xFF) / 255.0),
            SrgbToLinear((bgr & 0xFF) / 255.0)};
}

}  // namespace

LinearImage PaintScene(SyntheticScene kind, int32_t width, int32_t height) {
    LinearImage out;
    out.Allocate(width, height);
    // Points per pixel along each side: the noise is costly and smooth at the finest octave.
    const int kSub = kind == SyntheticScene::Clouds ? 2 : kind == SyntheticScene::Sample ? 3 : 4;
    rr::ForEachRowBlock(0, height, [&](int32_t y0, int32_t y1) {
        for (int32_t t = y0; t < y1; ++t)
            for (int32_t c = 0; c < width; ++c) {
                double sum[3] = {0, 0, 0};
                for (int b = 0; b < kSub; ++b)
                    for (int a = 0; a < kSub; ++a) {
                        // Points lie at the centres of a kSub x kSub grid inside pixel (c, t),
                        // with the same angle mapping SampleScene inverts.
                        const double h = (c + (a + 0.5) / kSub) * 360.0 / width;
                        const double e = 90.0 - (t + (b + 0.5) / kSub) * 180.0 / height;
                        std::array<double, 3> v;
                        switch (kind) {
                            case SyntheticScene::Grid: v = GridColour(h, e); break;
                            case SyntheticScene::Clouds: v = CloudColour(h, e); break;
                            default: v = SampleSceneLinear(h, e); break;
                        }
                        for (int k = 0; k < 3; ++k) sum[k] += v[size_t(k)];
                    }
                float* p = out.Pixel(c, t);
                // A box average in linear light.
                for (int k = 0; k < 3; ++k) p[k] = float(sum[k] / (kSub * kSub));
            }
    });
    return out;
}

}  // namespace truth
