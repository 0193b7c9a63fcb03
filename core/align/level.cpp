#include "core/align/level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine/camera_model.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

// Edges within this many degrees of upright (or of level) take part.
constexpr double kEdgeTolerance = 15.0;
// Rows farther than this from the horizon are left out (the poles stretch every edge).
constexpr double kBandDegrees = 60.0;
// A panorama wider than this is averaged down first (the turn is a few hundredths of a degree
// at most of what detail adds, and the noise averages out).
constexpr int32_t kLevelWidth = 2048;
// The least edges, and the largest standard error of the turn (degrees), for a verdict (a
// tenth of a degree is a fifth of a pixel of a 720 pixel wide panorama).
constexpr int64_t kLeastEdges = 400;
constexpr double kLargestError = 0.1;
// The largest robust spread (degrees) of the edges' slants around the fit: edges of a
// texture slant every way within the tolerance (about 8 degrees), those of upright and level
// things agree within a degree or two.
constexpr double kLargestSpread = 4.0;

struct Luma {
    int32_t w = 0, h = 0;
    std::vector<float> v;
    float At(int32_t x, int32_t y) const { return v[size_t(y) * size_t(w) + size_t((x + w) % w)]; }
};

Luma Reduced(const PixelImage& p) {
    int32_t f = 1;
    while (p.width / f > kLevelWidth) f *= 2;
    Luma l;
    l.w = p.width / f;
    l.h = p.height / f;
    l.v.assign(size_t(l.w) * size_t(l.h), 0.0f);
    ForEachRowBlock(0, l.h, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < l.w; ++x) {
                float s = 0.0f;
                for (int32_t dy = 0; dy < f; ++dy)
                    for (int32_t dx = 0; dx < f; ++dx) {
                        const uint32_t w = p.At(x * f + dx, y * f + dy);
                        s += 0.114f * float(w & 255u) + 0.587f * float((w >> 8) & 255u) +
                             0.299f * float((w >> 16) & 255u);
                    }
                l.v[size_t(y) * size_t(l.w) + size_t(x)] = s / float(f * f);
            }
    });
    return l;
}

// The shot's turn (world -> camera) as a matrix, and back.
void Matrix(const ShotValues& s, double (&m)[3][3]) {
    const ShotView v =
        MakeShotView(100, 1.0, 1.0, 1.0, LensProjection::kEquidistant, 0.0, 0.0, s.heading, s.pitch, s.roll);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = v.rot[i][j];
}

void Angles(const double (&m)[3][3], ShotValues& s) {
    // m = Roll Pitch Heading: its third row is (cos p sin h, sin p, cos p cos h); the second
    // column's first two entries are (sin r cos p, cos r cos p).
    s.pitch = std::asin(std::clamp(m[2][1], -1.0, 1.0)) / kDegree;
    s.heading = std::atan2(m[2][0], m[2][2]) / kDegree;
    if (s.heading < -1e-9) s.heading += 360.0;
    s.roll = std::atan2(m[0][1], m[1][1]) / kDegree;
}

}  // namespace

double LevelOutcome::TurnDegrees() const { return std::hypot(turnX, turnZ); }

LevelOutcome FindLevel(const PixelImage& panorama) {
    LevelOutcome out;
    if (panorama.width < 64 || panorama.width != 2 * panorama.height) {
        out.reason = "not a 360 x 180 degree panorama";
        return out;
    }
    const Luma l = Reduced(panorama);
    // Each edge pixel: its heading, its slant (what delta it shows) and its weight.
    struct Edge {
        double heading, slant, weight;
    };
    std::vector<std::vector<Edge>> rows(static_cast<size_t>(l.h));
    const double tol = std::tan(kEdgeTolerance * kDegree);
    ForEachRowBlock(1, l.h - 1, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const double e = ((y + 0.5) * 180.0 / l.h - 90.0) * kDegree;
            if (std::fabs(e) > kBandDegrees * kDegree) continue;
            // The rows' strongest gradients: a threshold from this row's own.
            std::vector<float> mags(size_t(l.w));
            std::vector<std::array<float, 2>> grads(size_t(l.w));
            for (int32_t x = 0; x < l.w; ++x) {
                const float gx = (l.At(x + 1, y - 1) + 2 * l.At(x + 1, y) + l.At(x + 1, y + 1)) -
                                 (l.At(x - 1, y - 1) + 2 * l.At(x - 1, y) + l.At(x - 1, y + 1));
                const float gy = (l.At(x - 1, y + 1) + 2 * l.At(x, y + 1) + l.At(x + 1, y + 1)) -
                                 (l.At(x - 1, y - 1) + 2 * l.At(x, y - 1) + l.At(x + 1, y - 1));
                grads[size_t(x)] = {gx, gy};
                mags[size_t(x)] = std::hypot(gx, gy);
            }
            std::vector<float> sorted = mags;
            const size_t q = sorted.size() * 9 / 10;
            std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(q), sorted.end());
            const float threshold = std::max(sorted[q], 40.0f);
            for (int32_t x = 0; x < l.w; ++x) {
                const float m = mags[size_t(x)];
                if (m < threshold) continue;
                const double gx = grads[size_t(x)][0], gy = grads[size_t(x)][1];
                const double heading = (x + 0.5) * 2.0 * kPi / l.w;
                if (std::fabs(gy) < std::fabs(gx) * tol) {
                    // An upright edge (gradient sideways): it drifts dx/dy = -gy/gx, slant cos e times that.
                    rows[size_t(y)].push_back({heading, std::cos(e) * (-gy / gx), double(m)});
                } else if (std::fabs(gx) < std::fabs(gy) * tol) {
                    // A level edge: slope dy/dx = -gx/gy is minus the slant.
                    rows[size_t(y)].push_back({heading, gx / gy, double(m)});
                }
            }
        }
    });
    std::vector<Edge> edges;
    for (const auto& r : rows) edges.insert(edges.end(), r.begin(), r.end());
    out.edges = int64_t(edges.size());
    if (out.edges < kLeastEdges) {
        out.reason = "the scene shows too few upright or level edges (" + std::to_string(out.edges) + ")";
        return out;
    }
    // delta = -(wz cos h + wx sin h): robust least squares (Cauchy weights) of (wx, wz).
    double wx = 0.0, wz = 0.0, scale = 0.05;
    double a11 = 0, a12 = 0, a22 = 0;
    for (int it = 0; it < 8; ++it) {
        std::vector<double> abs;
        abs.reserve(edges.size());
        for (const Edge& e : edges)
            abs.push_back(std::fabs(e.slant + wz * std::cos(e.heading) + wx * std::sin(e.heading)));
        const size_t mid = abs.size() / 2;
        std::nth_element(abs.begin(), abs.begin() + std::ptrdiff_t(mid), abs.end());
        scale = std::max(1.4826 * abs[mid], 1e-4);
        const double c = 2.5 * scale;
        double b1 = 0, b2 = 0;
        a11 = a12 = a22 = 0;
        for (const Edge& e : edges) {
            const double s = std::sin(e.heading), co = std::cos(e.heading);
            const double r = e.slant + wz * co + wx * s;
            const double w = e.weight / (1.0 + (r * r) / (c * c));
            // residual r = slant + wx s + wz co; minimise sum w r^2 over (wx, wz).
            a11 += w * s * s;
            a12 += w * s * co;
            a22 += w * co * co;
            b1 += w * s * e.slant;
            b2 += w * co * e.slant;
        }
        const double det = a11 * a22 - a12 * a12;
        if (!(det > 0)) break;
        wx = -(a22 * b1 - a12 * b2) / det;
        wz = -(a11 * b2 - a12 * b1) / det;
    }
    out.spread = scale / kDegree;
    // The standard error of the turn: the residuals' scale over the weighted information.
    double wsum = 0;
    for (const Edge& e : edges) wsum += e.weight;
    const double det = a11 * a22 - a12 * a12;
    const double meanWeight = wsum / double(edges.size());
    const double error = det > 0 ? scale * std::sqrt(meanWeight * (a11 + a22) / det) : 1e9;
    out.turnX = wx / kDegree;
    out.turnZ = wz / kDegree;
    if (error / kDegree > kLargestError || out.spread > kLargestSpread) {
        out.reason = "the scene's edges do not agree on a turn";
        return out;
    }
    out.found = true;
    return out;
}

CameraValues TurnedCamera(const CameraValues& camera, double turnX, double turnZ) {
    // The content of the panorama turns by the small rotation w: every shot's turn M becomes
    // M R(w)^T, with R(w) the rotation about the axis (wx, 0, wz) by its length.
    const double wx = turnX * kDegree, wz = turnZ * kDegree;
    const double angle = std::hypot(wx, wz);
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (angle > 0) {
        const double ax = wx / angle, az = wz / angle, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        // Rodrigues about (ax, 0, az).
        r[0][0] = c + ax * ax * t;
        r[0][1] = -az * s;
        r[0][2] = ax * az * t;
        r[1][0] = az * s;
        r[1][1] = c;
        r[1][2] = -ax * s;
        r[2][0] = az * ax * t;
        r[2][1] = ax * s;
        r[2][2] = c + az * az * t;
    }
    CameraValues out = camera;
    out.shotsGiven = true;
    for (int k = 0; k < 3; ++k) {
        double m[3][3], n[3][3];
        Matrix(camera.shot[size_t(k)], m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n[i][j] = m[i][0] * r[j][0] + m[i][1] * r[j][1] + m[i][2] * r[j][2];
        Angles(n, out.shot[size_t(k)]);
    }
    return out;
}

CameraValues LevelledCamera(const CameraValues& camera, double turnX, double turnZ) {
    return TurnedCamera(camera, -turnX, -turnZ);
}

}  // namespace rr
