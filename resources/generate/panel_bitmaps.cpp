// Draws the tools panel's picture-button bitmaps and writes them as 24-bit BMP files, at
// build time (reriradi_resgen). Plain C++, no library: a few drawing primitives and a 5 x 7
// pixel font are enough for arrows, fisheye symbols and short words.

#include "bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Channels are held in r, g, b order; WriteBmp writes them out as B, G, R.
struct Rgb {
    uint8_t r, g, b;
};

// kFace fills each canvas and is also painted over shapes to erase parts of them, as the "brit"
// bitmap does.
constexpr Rgb kFace{200, 200, 178};
constexpr Rgb kDark{40, 40, 60};
constexpr Rgb kBlue{30, 60, 170};
constexpr Rgb kRed{190, 30, 30};
constexpr Rgb kGreen{20, 130, 40};
constexpr Rgb kYellow{240, 200, 40};
constexpr Rgb kWhite{250, 250, 250};
constexpr Rgb kGrey{120, 120, 110};

// Pixels are stored row by row from the top, with y = 0 as the top row. Every primitive draws
// through Set, which drops coordinates outside the canvas, so shapes may run past the edges.
struct Canvas {
    int w, h;
    std::vector<Rgb> px;
    Canvas(int w_, int h_, Rgb bg) : w(w_), h(h_), px(size_t(w_) * h_, bg) {}
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    }
    // Both corners are inclusive: Fill(9, 8, 14, 13) covers a 6 x 6 square.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // Raised button edge: light top/left, dark bottom/right.
    void Bevel() {
        // The loops run in this order, so the bottom-left corner ends up white and the top-right
        // corner ends up grey.
        for (int x = 0; x < w; ++x) Set(x, 0, kWhite), Set(x, h - 1, kGrey);
        for (int y = 0; y < h; ++y) Set(0, y, kWhite), Set(w - 1, y, kGrey);
    }
    // Brute force over every pixel. The length is at least 1, so a zero-length segment gives t = 0
    // and draws a dot of diameter thick at (x0, y0).
    void Line(double x0, double y0, double x1, double y1, double thick, Rgb c) {
        const double len = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // distance from the pixel centre to the segment
                const double px_ = x + 0.5, py_ = y + 0.5;
                // t is the projection of the pixel centre onto the segment. Clamping it to 0..1
                // measures distance to the nearest end beyond the ends, which gives round caps.
                double t = ((px_ - x0) * (x1 - x0) + (py_ - y0) * (y1 - y0)) / (len * len);
                t = std::clamp(t, 0.0, 1.0);
                const double d = std::hypot(px_ - (x0 + t * (x1 - x0)), py_ - (y0 + t * (y1 - y0)));
                if (d <= thick / 2) Set(x, y, c);
            }
    }
    // Filled triangle by the sign of the three edge functions.
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c) {
        auto edge = [](double x0, double y0, double x1, double y1, double x, double y) {
            return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double px_ = x + 0.5, py_ = y + 0.5;
                const double e0 = edge(ax, ay, bx, by, px_, py_), e1 = edge(bx, by, cx, cy, px_, py_),
                             e2 = edge(cx, cy, ax, ay, px_, py_);
                // Accepting both all-non-negative and all-non-positive makes the fill independent
                // of vertex order. Pixels exactly on an edge are included.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Set(x, y, c);
            }
    }
    void Disc(double cx, double cy, double r, Rgb c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Set(x, y, c);
    }
    // A band thick wide centred on radius r; a centre distance within thick / 2 of r is painted.
    void Ring(double cx, double cy, double r, double thick, Rgb c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r) <= thick / 2) Set(x, y, c);
    }
    // Arrow from (x0, y0) to (x1, y1) with a triangular head.
    void Arrow(double x0, double y0, double x1, double y1, Rgb c) {
        const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // The head is 60 % of the length, capped at 8 pixels. The shaft stops 0.8 head short of
        // the tip, so its round cap ends inside the triangle.
        const double ux = dx / len, uy = dy / len, head = std::min(8.0, len * 0.6);
        Line(x0, y0, x1 - ux * head * 0.8, y1 - uy * head * 0.8, 3, c);
        // The base corners lie one head back from the tip and 0.6 head to either side. For "up",
        // (12, 18) to (12, 3), the head is 8 and the triangle is (12, 3), (16.8, 11), (7.2, 11).
        Triangle(x1, y1, x1 - ux * head - uy * head * 0.6, y1 - uy * head + ux * head * 0.6,
                 x1 - ux * head + uy * head * 0.6, y1 - uy * head - ux * head * 0.6, c);
    }
    void Text(int x, int y, const std::string& s, Rgb c, int scale = 1);
};

// 5 x 7 glyphs, one byte per row, bit 4 = leftmost column.
struct Glyph {
    char ch;
    uint8_t rows[7];
};
// A character with no entry here draws nothing, but Text still advances past it.
constexpr Glyph kFont[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'6', {6, 8, 16, 30, 17, 17, 14}},   {'A', {14, 17, 17, 31, 17, 17, 17}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'+', {0, 4, 4, 31, 4, 4, 0}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},
};

void Canvas::Text(int x, int y, const std::string& s, Rgb c, int scale) {
    for (char ch : s) {
        for (const Glyph& g : kFont) {
            if (g.ch != ch) continue;
            // Each set bit becomes a scale x scale square, and 16 >> k picks column k counted from
            // the left.
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (g.rows[r] & (16 >> k))
                        Fill(x + k * scale, y + r * scale, x + k * scale + scale - 1, y + r * scale + scale - 1, c);
        }
        // Six columns per character: five of glyph and one blank.
        x += 6 * scale;
    }
}

// Subtracts the blank column after the last character: "FIX" at scale 2 is 3 * 12 - 2 = 34 pixels.
int TextWidth(const std::string& s, int scale = 1) { return int(s.size()) * 6 * scale - scale; }

void Centred(Canvas& cv, const std::string& s, Rgb c, int scale = 1) {
    // For "tr_c", 56 x 24 at scale 2: x = (56 - 34) / 2 = 11 and y = (24 - 14) / 2 = 5.
    cv.Text((cv.w - TextWidth(s, scale)) / 2, (cv.h - 7 * scale) / 2, s, c, scale);
}

// Writes a bottom-up 24-bit BMP.
bool WriteBmp(const Canvas& cv, const std::string& path) {
    // BMP rows are padded to a multiple of 4 bytes: width 24 gives 72 bytes, and width 30 gives 90
    // rounded up to 92.
    const int stride = (cv.w * 3 + 3) & ~3;
    const uint32_t dataSize = uint32_t(stride) * cv.h, fileSize = 54 + dataSize;
    std::vector<uint8_t> out(fileSize, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    out[0] = 'B', out[1] = 'M';
    // Header: pixel data at offset 54 (14-byte file header plus 40-byte info header) and a
    // positive height, which means bottom-up rows. The zero-filled buffer leaves compression at 0
    // and the row padding at zero.
    put32(2, fileSize), put32(10, 54), put32(14, 40), put32(18, uint32_t(cv.w)), put32(22, uint32_t(cv.h));
    put16(26, 1), put16(28, 24), put32(34, dataSize);
    for (int y = 0; y < cv.h; ++y) {
        // Canvas row y is stored as file row h - 1 - y, because the file runs bottom-up.
        uint8_t* row = &out[54 + size_t(cv.h - 1 - y) * stride];
        for (int x = 0; x < cv.w; ++x) {
            const Rgb p = cv.px[size_t(y) * cv.w + x];
            row[3 * x] = p.b, row[3 * x + 1] = p.g, row[3 * x + 2] = p.r;
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is checked as well, since buffered data is flushed there; either failure returns
    // false.
    return std::fclose(f) == 0 && ok;
}

// A small fisheye symbol: a circle with a highlighted Sorvi number.
void Fisheye(Canvas& cv, double cx, double cy, double r, Rgb ring) {
    // Draws only the dark disc and its two-pixel ring; the callers add any number.
    cv.Disc(cx, cy, r, kDark);
    cv.Ring(cx, cy, r, 2, ring);
}

}  // namespace

// The save lambda counts failures and goes on, so one file that cannot be written does not stop
// the others; the result is true only when every write succeeded.
bool WritePanelBitmaps(const std::string& dir) {
    int failures = 0;
    auto save = [&](const Canvas& cv, const char* name) {
        if (!WriteBmp(cv, dir + "/" + name + ".bmp")) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ++failures;
        }
    };

    // Arrow pad, 24 x 22: moves, zooms (diagonals up), rotations (diagonals down), stop.
    struct Pad {
        const char* name;
        double x0, y0, x1, y1;
        Rgb c;
    };
    // Each entry gives the arrow's tail, then its tip, then its colour.
    const Pad pads[] = {
        {"up", 12, 18, 12, 3, kBlue},    {"down", 12, 4, 12, 19, kBlue},  {"left", 20, 11, 3, 11, kBlue},
        {"right", 4, 11, 21, 11, kBlue}, {"uleft", 19, 18, 4, 4, kGreen}, {"uright", 5, 18, 20, 4, kGreen},
        {"dleft", 19, 4, 4, 18, kRed},   {"dright", 5, 4, 20, 18, kRed},
    };
    for (const Pad& p : pads) {
        Canvas cv(24, 22, kFace);
        cv.Bevel();
        cv.Arrow(p.x0, p.y0, p.x1, p.y1, p.c);
        save(cv, p.name);
    }
    {
        Canvas cv(24, 22, kFace);
        cv.Bevel();
        cv.Disc(12, 11, 7, kRed);
        cv.Fill(9, 8, 14, 13, kWhite);
        save(cv, "stop");
    }

    // Work area buttons: three small fisheyes, the chosen one in yellow with its number.
    for (int k = 1; k <= 3; ++k) {
        Canvas cv(24, 22, kFace);
        cv.Bevel();
        Fisheye(cv, 12, 11, 9, kYellow);
        // The 5 x 7 digit at (10, 8) covers x 10..14 and y 8..14, centred on the fisheye at (12,
        // 11).
        cv.Text(10, 8, std::to_string(k), kYellow);
        save(cv, ("fishk" + std::to_string(k)).c_str());
    }

    // Right column, 36 x 22: viewer, strip window, fix rotation, full size.
    {
        Canvas cv(36, 22, kFace);
        cv.Bevel();
        cv.Ring(18, 11, 8, 2, kBlue);
        cv.Line(8, 11, 28, 11, 1.5, kBlue);
        cv.Text(9, 2, "360", kDark);
        save(cv, "fish_360");
    }
    {
        Canvas cv(36, 22, kFace);
        cv.Bevel();
        cv.Fill(4, 6, 31, 15, kDark);
        cv.Fill(5, 7, 12, 14, kBlue), cv.Fill(14, 7, 21, 14, kGreen), cv.Fill(23, 7, 30, 14, kRed);
        save(cv, "fish_rect");
    }
    {
        Canvas cv(36, 22, kFace);
        cv.Bevel();
        cv.Ring(11, 11, 6, 2, kRed);
        cv.Triangle(15, 3, 20, 6, 15, 9, kRed);
        cv.Text(20, 8, "OK", kDark);
        save(cv, "fish_cmp");
    }
    {
        Canvas cv(36, 22, kFace);
        cv.Bevel();
        cv.Fill(3, 5, 32, 16, kDark);
        cv.Fill(4, 6, 31, 15, kFace);
        cv.Arrow(15, 11, 5, 11, kBlue);
        cv.Arrow(21, 11, 31, 11, kBlue);
        save(cv, "size");
    }

    // The decorative column beside the pad.
    {
        Canvas cv(20, 90, kFace);
        for (int y = 0; y < 90; ++y) {
            // v runs from 90 at the top to 223 at y = 89, which stays within a byte. Each row is
            // coloured (v/2, v/2 + 20, v), e.g. (111, 131, 223) at the bottom.
            const uint8_t v = uint8_t(90 + y * 1.5);
            cv.Fill(2, y, 17, y, Rgb{uint8_t(v / 2), uint8_t(v / 2 + 20), v});
        }
        // Three fisheyes centred at y = 15, 45 and 75, spaced evenly down the 90-pixel column.
        for (int k = 0; k < 3; ++k) Fisheye(cv, 10, 15 + 30 * k, 7, kYellow);
        save(cv, "tool1");
    }

    // Reset to neutral: a small circular arrow.
    {
        Canvas cv(24, 18, kFace);
        cv.Bevel();
        cv.Ring(12, 9, 5, 2, kDark);
        // Paints face colour over the ring's upper-right part to open a gap, and the triangle
        // drawn next becomes the arrowhead at that gap.
        cv.Fill(12, 2, 18, 8, kFace);
        cv.Triangle(12, 1, 17, 4, 12, 7, kDark);
        save(cv, "brit");
    }

    // Distance tuning buttons, 30 x 27: barrel outlines with a plus/minus arrow.
    struct Tune {
        const char* name;
        double x0, y0, x1, y1;
    };
    const Tune tunes[] = {
        {"tr_u", 15, 21, 15, 5}, {"tr_d", 15, 5, 15, 21}, {"tr_l", 24, 13, 5, 13}, {"tr_r", 5, 13, 24, 13}};
    for (const Tune& t : tunes) {
        Canvas cv(30, 27, kFace);
        cv.Bevel();
        cv.Ring(15, 13, 10, 1.5, kGrey);
        cv.Arrow(t.x0, t.y0, t.x1, t.y1, kRed);
        save(cv, t.name);
    }
    {
        Canvas cv(56, 24, kFace);
        cv.Bevel();
        Centred(cv, "FIX", kRed, 2);
        save(cv, "tr_c");
    }
    {
        Canvas cv(62, 24, kFace);
        cv.Bevel();
        Centred(cv, "SET", kBlue, 2);
        // The small "+" sits 9 pixels from the right edge at x = 53, clear of the centred "SET".
        cv.Text(cv.w - 9, 2, "+", kBlue);
        save(cv, "tr_a");
    }

    // Pens, 24 x 21: standard, Sorvi 1..3, eraser, clear all.
    {
        Canvas cv(24, 21, kFace);
        cv.Bevel();
        cv.Line(5, 17, 17, 5, 3, kDark);
        cv.Triangle(17, 3, 21, 7, 19, 5, kYellow);
        cv.Text(3, 3, "A", kBlue);
        save(cv, "pen_a");
    }
    for (int k = 1; k <= 3; ++k) {
        Canvas cv(24, 21, kFace);
        cv.Bevel();
        // Blue for 1, green for 2, red for 3, matching the three Sorvi pens.
        cv.Disc(12, 10, 8, k == 1 ? kBlue : k == 2 ? kGreen : kRed);
        cv.Text(10, 7, std::to_string(k), kWhite);
        save(cv, ("pen_" + std::to_string(k)).c_str());
    }
    {
        Canvas cv(24, 21, kFace);
        cv.Bevel();
        cv.Fill(5, 7, 18, 14, kWhite);
        cv.Fill(5, 7, 10, 14, kRed);
        cv.Line(5, 7, 18, 7, 1, kDark), cv.Line(5, 14, 18, 14, 1, kDark);
        save(cv, "pen_e");
    }
    {
        Canvas cv(24, 21, kFace);
        cv.Bevel();
        cv.Line(5, 5, 19, 16, 3, kRed);
        cv.Line(19, 5, 5, 16, 3, kRed);
        save(cv, "pen_c");
    }
    // One failure count covers every bitmap, including the single-block ones.
    return failures == 0;
}
