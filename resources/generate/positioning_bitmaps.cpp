// Draws the nine keypad bitmaps of the positioning dialog (LEFT, RIGHT, UP, DOWN, STOP,
// CENTER, DLEFT, DRIGHT, BRIT) as 32 x 32 pixel 24-bit BMP files, at build time
// (reriradi_resgen).

#include "bitmaps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every keypad bitmap is this many pixels square, and the BMP header and row size are computed
// from it.
constexpr int kSide = 32;

struct Colour {
    uint8_t r, g, b;
};

struct Canvas {
    // Pixels are stored row-major and top-down at index y * kSide + x; they are value-initialised
    // to black until a fill paints them.
    std::vector<Colour> px = std::vector<Colour>(kSide * kSide);
    void Set(int x, int y, Colour c) {
        // Coordinates outside the canvas are ignored, so shapes may be computed partly off the
        // edge.
        if (x >= 0 && y >= 0 && x < kSide && y < kSide) px[y * kSide + x] = c;
    }
    // Fills every pixel whose centre satisfies `inside` (coordinates top-down, pixel centres).
    void Fill(const std::function<bool(double, double)>& inside, Colour c) {
        // Each later Fill paints over earlier ones, so the drawing functions layer shapes by call
        // order.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (inside(x + 0.5, y + 0.5)) Set(x, y, c);
    }
};

const Colour kFace{200, 200, 184};
const Colour kLight{250, 250, 240};
const Colour kShadow{96, 96, 80};
const Colour kInk{0, 64, 160};
const Colour kRed{200, 20, 20};
const Colour kWhite{255, 255, 255};
const Colour kYellow{255, 220, 20};

// A raised key: face colour, light top-left edge, dark bottom-right edge.
Canvas Key() {
    Canvas c;
    c.Fill([](double, double) { return true; }, kFace);
    // After the loop, the top-left, top-right and bottom-left corners end up light and only the
    // bottom-right corner stays shadow, because later writes overwrite earlier ones.
    for (int i = 0; i < kSide; ++i) {
        c.Set(i, 0, kLight);
        c.Set(0, i, kLight);
        c.Set(i, kSide - 1, kShadow);
        c.Set(kSide - 1, i, kShadow);
    }
    return c;
}

// True when (x, y) lies inside the triangle a, b, c.
bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    // Returns the cross product of edge p→q with the point, whose sign tells which side of that
    // edge the point lies on.
    auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    // The point is inside when the three signs never disagree, so either winding works and points
    // exactly on an edge count as inside.
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// An arrow pointing in direction (dx, dy): a triangle head and a shaft.
Canvas Arrow(int dx, int dy) {
    Canvas c = Key();
    // Maps arrow coordinates to the canvas by rotating with the unit direction. For RIGHT (1, 0)
    // the tip (11, 0) lands at (27, 16) and the base corners at (16, 7) and (16, 25).
    auto rot = [&](double u, double v, double& x, double& y) {  // u along the arrow, v across
        x = 16 + u * dx - v * dy;
        y = 16 + u * dy + v * dx;
    };
    double ax, ay, bx, by, cx, cy;
    rot(11, 0, ax, ay);
    rot(0, -9, bx, by);
    rot(0, 9, cx, cy);
    c.Fill([&](double x, double y) { return InTriangle(x, y, ax, ay, bx, by, cx, cy); }, kInk);
    c.Fill(
        [&](double x, double y) {
            // Applies the inverse rotation, which is exact because (dx, dy) has length one. For
            // RIGHT the shaft covers x from 5 to 16.5 and y from 13 to 19, reaching just under the
            // head.
            double u = (x - 16) * dx + (y - 16) * dy, v = -(x - 16) * dy + (y - 16) * dx;
            return u >= -11 && u <= 0.5 && std::abs(v) <= 3;
        },
        kInk);
    return c;
}

Canvas Stop() {
    Canvas c = Key();
    c.Fill(
        [](double x, double y) {
            double u = std::abs(x - 16), v = std::abs(y - 16);
            // The square of half-side 11 is cut by the diamond u + v <= 15.5, leaving an octagon
            // with its corners clipped.
            return u <= 11 && v <= 11 && u + v <= 15.5;
        },
        kRed);
    // a white bar across the octagon
    c.Fill([](double x, double y) { return std::abs(y - 16) <= 2 && std::abs(x - 16) <= 8; }, kWhite);
    return c;
}

Canvas Center() {
    Canvas c = Key();
    c.Fill(
        [](double x, double y) {
            double r = std::hypot(x - 16, y - 16);
            // Draws a ring of radius 9 that is 2.4 pixels thick. The crosshair arms below reach 13
            // pixels out, past the ring.
            return std::abs(r - 9) <= 1.2;
        },
        kInk);
    c.Fill(
        [](double x, double y) {
            return (std::abs(x - 16) <= 0.8 && std::abs(y - 16) <= 13) ||
                   (std::abs(y - 16) <= 0.8 && std::abs(x - 16) <= 13);
        },
        kInk);
    c.Fill([](double x, double y) { return std::hypot(x - 16, y - 16) <= 2.5; }, kRed);
    return c;
}

// A lens (circle) with a minus or plus sign: zoom down or up.
Canvas Lens(bool plus) {
    Canvas c = Key();
    c.Fill([](double x, double y) { return std::hypot(x - 14, y - 14) <= 10; }, kInk);
    c.Fill([](double x, double y) { return std::hypot(x - 14, y - 14) <= 8; }, kLight);
    // The handle is a diagonal band within 2.2 of the line x = y, limited to the 21 to 29 square
    // at the lower right of the lens.
    c.Fill([](double x, double y) { return x >= 21 && y >= 21 && std::abs((x - y)) <= 2.2 && x <= 29 && y <= 29; },
           kInk);
    c.Fill(
        [plus](double x, double y) {
            bool bar = std::abs(y - 14) <= 1.2 && std::abs(x - 14) <= 5;
            // The vertical post is drawn only for plus, so the same bar gives minus for DLEFT and
            // plus for DRIGHT.
            bool post = plus && std::abs(x - 14) <= 1.2 && std::abs(y - 14) <= 5;
            return bar || post;
        },
        kRed);
    return c;
}

// Auto position switch: a small sun over a padlock.
Canvas Brit() {
    Canvas c = Key();
    for (int k = 0; k < 8; ++k) {
        // Eight rays 45 degrees apart around (16, 11) run from radius 6 to 9.5, so they stand
        // clear of the radius-5 disc.
        double a = k * 3.14159265358979 / 4;
        c.Fill(
            [a](double x, double y) {
                double u = (x - 16) * std::cos(a) + (y - 11) * std::sin(a);
                double v = -(x - 16) * std::sin(a) + (y - 11) * std::cos(a);
                return u >= 6 && u <= 9.5 && std::abs(v) <= 0.9;
            },
            kYellow);
    }
    c.Fill([](double x, double y) { return std::hypot(x - 16, y - 11) <= 5; }, kYellow);
    // The padlock body is a shadow rectangle, and the yellow dot drawn after it on top forms the
    // keyhole.
    c.Fill([](double x, double y) { return x >= 9 && x <= 23 && y >= 19 && y <= 29; }, kShadow);
    c.Fill([](double x, double y) { return std::hypot(x - 16, y - 23.5) <= 1.8; }, kYellow);
    return c;
}

bool WriteBmp(const std::string& path, const Canvas& c) {
    const int rowBytes = kSide * 3;  // 96, already a multiple of 4
    // With 96 bytes per row the pixel data is 3072 bytes, so the file is 3126 bytes.
    const uint32_t dataSize = rowBytes * kSide, fileSize = 54 + dataSize;
    // The remaining header bytes start at zero, which leaves compression, resolution and palette
    // fields at zero.
    uint8_t h[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, fileSize);
    put32(10, 54);
    // A 40-byte info header with a positive height marks the rows as bottom-up, which is why the
    // loop below writes the last canvas row first.
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    h[26] = 1;
    h[28] = 24;
    put32(34, dataSize);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(h, 1, sizeof h, f);
    for (int y = kSide - 1; y >= 0; --y)  // bottom-up rows
        for (int x = 0; x < kSide; ++x) {
            const Colour& p = c.px[y * kSide + x];
            // BMP stores each pixel in blue, green, red order.
            uint8_t bgr[3] = {p.b, p.g, p.r};
            std::fwrite(bgr, 1, 3, f);
        }
    // Checking fclose also reports data that failed to flush to disk.
    return std::fclose(f) == 0;
}

}  // namespace

// All nine canvases are drawn first; writing stops at the first failure, and that file is named on
// stderr.
bool WritePositioningBitmaps(const std::string& dir) {
    struct Item {
        const char* name;
        Canvas canvas;
    } items[] = {
        {"LEFT", Arrow(-1, 0)}, {"RIGHT", Arrow(1, 0)}, {"UP", Arrow(0, -1)},   {"DOWN", Arrow(0, 1)}, {"STOP", Stop()},
        {"CENTER", Center()},   {"DLEFT", Lens(false)}, {"DRIGHT", Lens(true)}, {"BRIT", Brit()},
    };
    for (const auto& it : items)
        if (!WriteBmp(dir + "/" + it.name + ".bmp", it.canvas)) {
            std::fprintf(stderr, "cannot write %s/%s.bmp\n", dir.c_str(), it.name);
            return false;
        }
    return true;
}
