/*
 * Scores a rendered panorama, in which a column gives the heading from 0 to 360 and a row gives
 * the elevation from +90 at the top to -90 at the bottom, against a reference of the same size.
 * BandPsnr and RegionMae compare bytes over an elevation band or a heading and elevation box,
 * locating pixel centres with the two helpers. FindMarkers weights pixels by red over green and
 * flood-fills blobs across the heading seam. It matches each blob's centre to the nearest grid
 * marker and reports pixel errors. BestRotation and Rotate fit and apply the quaternion that maps
 * true marker directions onto found ones, so the report also gives the error left once the
 * panorama's overall turn is taken out.
 */
#include "tools/truth_cases/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace truth {

// Each region spans 60 degrees of heading and 30 degrees either side of the horizon; shot1 starts
// at -30, which InHeadings wraps so it covers 330 to 360 and 0 to 30.
std::vector<Region> ShotMiddles() {
    return {{"shot1", -30, 30, -30, 30}, {"shot2", 90, 150, -30, 30}, {"shot3", 210, 270, -30, 30}};
}

namespace {

// Centre heading of column c: with width 360, column 0 is 0.5 degrees and column 359 is 359.5.
double PixelHeading(int32_t c, int32_t width) { return (c + 0.5) * 360.0 / width; }
// Centre elevation of row t, with the top row near +90: with height 180, row 0 is 89.5 and row 179
// is -89.5.
double PixelElevation(int32_t t, int32_t height) { return 90.0 - (t + 0.5) * 180.0 / height; }

// True when h lies in [h0, h1], measured forward from h0 around the circle; a span of 360 or more
// accepts every heading.
bool InHeadings(double h, double h0, double h1) {
    double x = std::fmod(h - h0, 360.0);
    // fmod keeps the sign of its first argument, so negatives are lifted into [0, 360): h = 345
    // and h0 = -30 give fmod(375) = 15, inside a 60-degree span; h = 10 and h0 = 90 give -80,
    // which becomes 280, outside.
    if (x < 0) x += 360.0;
    return x <= h1 - h0;
}

}  // namespace

// ideal is indexed with pano's width and height, so both pictures must have the same size.
double BandPsnr(const Rgb8& pano, const Rgb8& ideal) {
    double sum = 0;
    int64_t count = 0;
    for (int32_t t = 0; t < pano.height; ++t) {
        // The test uses the row centre, so a row that straddles 80 degrees is kept or dropped as a
        // whole.
        if (std::fabs(PixelElevation(t, pano.height)) > 80.0) continue;
        const uint8_t* a = pano.Pixel(0, t);
        const uint8_t* b = ideal.Pixel(0, t);
        // Rgb8 rows are contiguous, so one pass over width * 3 bytes covers every channel of the
        // row.
        for (int32_t i = 0; i < pano.width * 3; ++i) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
        count += int64_t(pano.width) * 3;
    }
    // When no row lies in the band (height 0, or every row beyond 80 degrees), the result is 0 and
    // nothing is divided by zero.
    if (count == 0) return 0;
    if (sum == 0) return std::numeric_limits<double>::infinity();
    // PSNR with a peak of 255: a mean squared error of 65.025 gives 10 * log10(1000) = 30 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

double RegionMae(const Rgb8& pano, const Rgb8& ideal, const Region& r) {
    double sum = 0;
    int64_t count = 0;
    for (int32_t t = 0; t < pano.height; ++t) {
        const double e = PixelElevation(t, pano.height);
        // Both elevation bounds are inclusive; the result is 0 when no pixel falls in the region.
        if (e < r.elevation0 || e > r.elevation1) continue;
        for (int32_t c = 0; c < pano.width; ++c) {
            if (!InHeadings(PixelHeading(c, pano.width), r.heading0, r.heading1)) continue;
            const uint8_t* a = pano.Pixel(c, t);
            const uint8_t* b = ideal.Pixel(c, t);
            for (int k = 0; k < 3; ++k) sum += std::fabs(double(a[k]) - double(b[k]));
            count += 3;
        }
    }
    return count ? sum / double(count) : 0.0;
}

std::array<double, 4> BestRotation(const std::vector<Vec3>& from, const std::vector<Vec3>& to) {
    // Horn: the quaternion is the eigenvector of the largest eigenvalue of a symmetric 4 x 4
    // matrix built from the correlation of the two sets.
    double S[3][3] = {};
    // Pairs are taken up to the shorter list; S sums the outer products from[i] to[i]^T.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        const double a[3] = {from[i].x, from[i].y, from[i].z}, b[3] = {to[i].x, to[i].y, to[i].z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) S[r][c] += a[r] * b[c];
    }
    // N is symmetric, so the Jacobi sweeps below can diagonalise it with plane rotations alone.
    double N[4][4] = {
        {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
        {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
        {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
        {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]},
    };
    // Jacobi rotations until the matrix is diagonal.
    double V[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // At most 60 sweeps, each visiting every off-diagonal pair once; V gathers the rotations, so
    // its columns end up as N's eigenvectors.
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0;
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q) off += N[p][q] * N[p][q];
        // With empty input, S and N are zero and the loop exits at once, leaving V as the identity
        // and the result (1, 0, 0, 0).
        if (off < 1e-30) break;
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q) {
                // Skipping entries that are already zero also keeps the division for theta away
                // from zero.
                if (std::fabs(N[p][q]) < 1e-300) continue;
                // t is the smaller root of t^2 + 2 theta t - 1 = 0, taken for stability; c and s
                // are the cosine and sine of the rotation that zeroes N[p][q].
                const double theta = (N[q][q] - N[p][p]) / (2 * N[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns p and q are rotated first, then rows p and q, so N becomes J^T N J.
                for (int k = 0; k < 4; ++k) {
                    const double a = N[k][p], b = N[k][q];
                    N[k][p] = c * a - s * b;
                    N[k][q] = s * a + c * b;
                }
                for (int k = 0; k < 4; ++k) {
                    const double a = N[p][k], b = N[q][k];
                    N[p][k] = c * a - s * b;
                    N[q][k] = s * a + c * b;
                }
                // Applying the same rotation to V's columns keeps V D V^T equal to the starting N.
                for (int k = 0; k < 4; ++k) {
                    const double a = V[k][p], b = V[k][q];
                    V[k][p] = c * a - s * b;
                    V[k][q] = s * a + c * b;
                }
            }
    }
    // The largest diagonal entry marks the largest eigenvalue, whose eigenvector is the quaternion
    // that maximises the sum of to[i] · R(from[i]).
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (N[i][i] > N[best][best]) best = i;
    std::array<double, 4> q{V[0][best], V[1][best], V[2][best], V[3][best]};
    // q and -q give the same rotation; this picks the one with w >= 0.
    if (q[0] < 0)
        for (double& x : q) x = -x;
    // Orthogonal rotations leave the column near unit length; the division removes rounding drift.
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& x : q) x /= n;
    return q;
}

// q must be of unit length for the formula to hold.
Vec3 Rotate(const std::array<double, 4>& q, const Vec3& v) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // v + 2 w (u x v) + 2 u x (u x v), u = (x, y, z)
    const double cx = y * v.z - z * v.y, cy = z * v.x - x * v.z, cz = x * v.y - y * v.x;
    // Second cross product u x (u x v); with q = (1, 0, 0, 0) both cross products vanish and v
    // comes back unchanged.
    const double ccx = y * cz - z * cy, ccy = z * cx - x * cz, ccz = x * cy - y * cx;
    return {v.x + 2 * (w * cx + ccx), v.y + 2 * (w * cy + ccy), v.z + 2 * (w * cz + ccz)};
}

namespace {

// Panorama pixel distance between two directions: the heading difference (wrapped) and the
// elevation difference, each in the panorama's pixels.
double PixelDistance(const Vec3& a, const Vec3& b, int32_t width, int32_t height) {
    double ha, ea, hb, eb;
    HeadingElevation(a, ha, ea);
    HeadingElevation(b, hb, eb);
    // Adding 540 keeps the fmod argument positive and maps the difference into [-180, 180):
    // headings 350 and 10 give fmod(880, 360) - 180 = -20.
    double dh = std::fmod(ha - hb + 540.0, 360.0) - 180.0;
    // Each axis is scaled by its pixels per degree: at width 3600, one degree of heading is 10
    // pixels.
    return std::hypot(dh * width / 360.0, (ea - eb) * height / 180.0);
}

}  // namespace

MarkerReport FindMarkers(const Rgb8& pano) {
    MarkerReport report;
    const std::vector<Marker> markers = GridMarkers();
    report.expected = int32_t(markers.size());
    const int32_t W = pano.width, H = pano.height;
    // A panorama this small returns with only expected set.
    if (W < 8 || H < 4) return report;
    // Marker weight of each pixel: red over green in linear light, 1 on a whole marker.
    std::vector<float> weight(size_t(W) * H);
    // full is the linear red minus green of a pure marker pixel, so a marker pixel weighs 1, a
    // grey pixel (red equal to green) weighs 0, and negative weights are clamped to 0.
    const double full = kMarkerRed - kMarkerGreen;
    for (int32_t t = 0; t < H; ++t)
        for (int32_t c = 0; c < W; ++c) {
            const uint8_t* p = pano.Pixel(c, t);
            const double w = (SrgbToLinear(p[0] / 255.0) - SrgbToLinear(p[1] / 255.0)) / full;
            weight[size_t(t) * W + c] = float(std::max(0.0, w));
        }
    // Blobs: pixels over a tenth of a marker's weight, connected (headings wrap around).
    std::vector<int32_t> label(weight.size(), -1);
    // A blob holds the weighted sum of unit directions and the total weight; the direction of that
    // sum is the blob's centre on the sphere, which has no seam, unlike an average of headings.
    struct Blob {
        double x = 0, y = 0, z = 0, mass = 0;
    };
    std::vector<Blob> blobs;
    std::vector<int64_t> stack;
    for (size_t start = 0; start < weight.size(); ++start) {
        // Seeds need a weight of 0.1 while the fill admits neighbours down to 0.02, so each blob
        // grows from a strong core; a labelled pixel is never visited again.
        if (weight[start] < 0.1f || label[start] >= 0) continue;
        Blob b;
        // id equals the blob's index in blobs, since the blob is pushed only after its fill ends.
        const int32_t id = int32_t(blobs.size());
        label[start] = id;
        // Depth-first fill with an explicit stack instead of recursion.
        stack.assign(1, int64_t(start));
        while (!stack.empty()) {
            const int64_t i = stack.back();
            stack.pop_back();
            const int32_t t = int32_t(i / W), c = int32_t(i % W);
            const Vec3 d = WorldDirection(PixelHeading(c, W), PixelElevation(t, H));
            // Weight times the cosine of elevation, since an equirectangular pixel's solid angle
            // shrinks toward the poles in that proportion.
            const double m = weight[size_t(i)] * std::cos(PixelElevation(t, H) * kDeg);
            b.x += m * d.x;
            b.y += m * d.y;
            b.z += m * d.z;
            b.mass += m;
            for (int k = 0; k < 4; ++k) {
                // k = 0 to 3 steps down, up, right and left; rows stop at the poles, while columns
                // wrap so that a blob across heading 0 stays one blob.
                int32_t tt = t + (k == 0) - (k == 1), cc = c + (k == 2) - (k == 3);
                if (tt < 0 || tt >= H) continue;
                // (cc + W) % W maps -1 to W - 1 and W to 0.
                cc = (cc + W) % W;
                const size_t j = size_t(tt) * W + cc;
                // The blob also takes in the faint rim around it.
                if (label[j] < 0 && weight[j] >= 0.02f) {
                    label[j] = id;
                    stack.push_back(int64_t(j));
                }
            }
        }
        blobs.push_back(b);
    }
    // Each blob to the nearest marker within 4 degrees; the blobs of one marker together.
    std::vector<Blob> sums(markers.size());
    std::vector<Vec3> truths(markers.size());
    for (size_t m = 0; m < markers.size(); ++m) truths[m] = WorldDirection(markers[m].heading, markers[m].elevation);
    // A blob and a marker match when the cosine of the angle between them is at least cos 4
    // degrees.
    const double nearEnough = std::cos(4.0 * kDeg);
    // Blobs smaller than a fifth of a marker's solid angle in pixels are noise.
    const double pixelSolid = (2 * kPi / W) * (kPi / H);
    // A spherical cap of angular radius r has solid angle 2 pi (1 - cos r).
    const double markerSolid = 2 * kPi * (1 - std::cos(kMarkerRadiusDeg * kDeg));
    for (const Blob& b : blobs) {
        if (b.mass * pixelSolid < 0.2 * markerSolid) continue;
        const double n = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
        const Vec3 d{b.x / n, b.y / n, b.z / n};
        size_t best = 0;
        double bestCos = -2;
        for (size_t m = 0; m < markers.size(); ++m) {
            const double cs = d.x * truths[m].x + d.y * truths[m].y + d.z * truths[m].z;
            if (cs > bestCos) {
                bestCos = cs;
                best = m;
            }
        }
        // Blobs more than 4 degrees from every marker are dropped; several blobs may land on one
        // marker.
        if (bestCos < nearEnough) continue;
        // Adding the unnormalised sums weights each blob by its mass in the merged centre.
        sums[best].x += b.x;
        sums[best].y += b.y;
        sums[best].z += b.z;
        sums[best].mass += b.mass;
    }
    std::vector<Vec3> found, want;
    for (size_t m = 0; m < markers.size(); ++m) {
        // A marker that no blob reached is left out of found, want and offsets, so found can be
        // less than expected.
        if (sums[m].mass <= 0) continue;
        const Blob& s = sums[m];
        const double n = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        found.push_back({s.x / n, s.y / n, s.z / n});
        want.push_back(truths[m]);
        double h = 0, e = 0;
        HeadingElevation(found.back(), h, e);
        // Found minus true heading, wrapped to [-180, 180) and given in pixels; dy is true minus
        // found elevation, so it is positive when the marker landed lower in the picture.
        const double dh = std::fmod(h - markers[m].heading + 540.0, 360.0) - 180.0;
        report.offsets.push_back(
            {markers[m].heading, markers[m].elevation, dh * W / 360.0, (markers[m].elevation - e) * H / 180.0});
    }
    report.found = int32_t(found.size());
    // With no marker found, rms, worst and the turn fields stay 0.
    if (found.empty()) return report;
    double sq = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        const double d = PixelDistance(found[i], want[i], W, H);
        sq += d * d;
        report.worst = std::max(report.worst, d);
    }
    report.rms = std::sqrt(sq / double(found.size()));
    // The panorama's turn: the rotation taking the true places onto the found ones.
    const std::array<double, 4> q = BestRotation(want, found);
    // w of a unit quaternion is cos(angle / 2); fabs and min keep acos in range, and w = 0.9999
    // gives about 1.6 degrees.
    report.turnDeg = 2.0 * std::acos(std::min(1.0, std::fabs(q[0]))) / kDeg;
    const Vec3 up = Rotate(q, {0, 1, 0});
    // The clamp keeps acos defined when rounding pushes up.y just past 1 or -1.
    report.turnTilt = std::acos(std::clamp(up.y, -1.0, 1.0)) / kDeg;
    const Vec3 ahead = Rotate(q, {0, 0, 1});
    // Heading of the turned forward axis, measured from +z toward +x.
    report.turnHeading = std::atan2(ahead.x, ahead.z) / kDeg;
    sq = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        // Error after each true direction is turned by q; a pure turn of the whole panorama brings
        // this near 0 while rms stays large.
        const double d = PixelDistance(found[i], Rotate(q, want[i]), W, H);
        sq += d * d;
    }
    report.rmsAfterTurn = std::sqrt(sq / double(found.size()));
    return report;
}

}  // namespace truth
