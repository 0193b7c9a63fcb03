#include "core/fisheye/detect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Estimate {
    int32_t x = 0, y = 0, r = 0;
};

// The three rows of each estimate, in units of H / 12, and whether the right edge (true) or
// the left edge (false) of that row is taken.
const float kRowFactor[8][3] = {
    {2.0f, 11.0f, 3.0f}, {2.0f, 11.0f, 3.0f}, {9.0f, 10.4f, 1.0f}, {9.0f, 10.4f, 1.0f},
    {1.4f, 10.0f, 3.5f}, {1.4f, 10.0f, 3.5f}, {8.5f, 9.4f, 1.7f},  {8.5f, 9.4f, 1.7f},
};
const bool kRightEdge[8][3] = {
    {false, false, true}, {true, true, false}, {false, true, false}, {true, false, true},
    {false, false, true}, {true, true, false}, {false, true, false}, {true, false, true},
};

// Rounds to the nearest integer (halves to even); false when the value is not a finite
// number inside the int32 range, which the bisector walk treats as leaving the picture.
bool NintChecked(double v, int32_t& out) {
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return false;
    out = nint(v);
    return true;
}

// Pixel of picture p at column x and row y of the first picture, pictures aligned at their
// top-left corner; 0 where p has no such pixel.
inline uint32_t AlignedPixel(const PixelImage& p, int32_t x, int32_t yTopDown) {
    if (x >= p.width || yTopDown >= p.height) return 0;
    return p.At(x, p.height - 1 - yTopDown);
}

// Walks one bisector from its midpoint: point a is (mx + dirX a, nint(my + dirY a / k)).
// Points are stored until the first one within 50 pixels of an edge (or beyond).
void WalkBisector(int32_t mx, int32_t my, float k, int dirX, int dirY, int32_t W, int32_t H, std::vector<Point>& out) {
    for (int32_t a = 0; a <= H; ++a) {
        const int64_t x = int64_t(mx) + int64_t(dirX) * a;
        int32_t y;
        if (!NintChecked(double(my) + double(dirY) * (double(a) / double(k)), y)) return;
        if (y > H - 50 || y < 50 || x > W - 50 || x < 50) return;
        out[size_t(a)] = Point{int32_t(x), y};
    }
}

// The product picture's grey values (one byte a pixel: the mean of B, G, R of the product and
// X of the first picture never exceeds 255) and every row's threshold.
struct ProductGrey {
    int32_t W = 0, H = 0;
    std::vector<uint8_t> V;
    std::vector<int32_t> T;
};

void MakeProductGrey(const PixelImage& p1, const PixelImage& p2, const PixelImage& p3, ProductGrey& g) {
    const int32_t W = g.W, H = g.H;
    g.V.assign(size_t(W) * size_t(H), 0);
    g.T.assign(size_t(H), 0);
    const int32_t f = nint(3.0 * (W - W / 4.0));
    const int32_t sumFrom = nint(W / 8.0);
    const int32_t sumTo = nint(W - W / 8.0);
    ForEachRowBlock(0, H, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t td = H - 1 - y;
            int64_t sum = 0;
            uint8_t* out = g.V.data() + size_t(y) * size_t(W);
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t a = p1.At(x, y);
                const uint32_t b = AlignedPixel(p2, x, td);
                const uint32_t c = AlignedPixel(p3, x, td);
                int32_t ch[3];
                for (int i = 0; i < 3; ++i) {
                    const int shift = 8 * i;
                    const uint32_t prod = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) * ((c >> shift) & 0xFFu);
                    const uint32_t v = prod >> 10;
                    ch[i] = v > 255 ? 255 : int32_t(v);
                }
                if (x >= sumFrom && x <= sumTo) sum += ch[0] + ch[1] + ch[2];
                out[x] = uint8_t((ch[0] + ch[1] + ch[2] + int32_t(XOf(a))) >> 2);
            }
            g.T[size_t(y)] = f > 0 ? nint(double(sum) / f / 2.5) : 0;
        }
    });
}

// Edge table: for every row the leftmost and rightmost column where the mean of 20 grey
// values (summed and divided by 16) beyond the column exceeds the row's threshold.
struct EdgeTable {
    std::vector<int32_t> left, right;
};

void ScanEdgeRow(const ProductGrey& g, int32_t y, EdgeTable& edges) {
    const int32_t W = g.W;
    const int32_t xs = nint(W / 2.0);
    const uint8_t* row = g.V.data() + size_t(y) * size_t(W);
    const int32_t t = g.T[size_t(y)];
    // Left edge: window o + 1 .. o + 20, o from xs down to 150.
    {
        int32_t oStart = std::min(xs, W - 21);
        if (oStart >= 150) {
            int64_t s = 0;
            for (int32_t i = oStart + 1; i <= oStart + 20; ++i) s += row[i];
            for (int32_t o = oStart;; --o) {
                if ((s >> 4) > t) edges.left[size_t(y)] = o;
                if (o == 150) break;
                s += row[o] - row[o + 20];
            }
        }
    }
    // Right edge: window o - 20 .. o - 1, o from xs up to W - 150.
    {
        int32_t oStart = std::max(xs, 20);
        const int32_t oEnd = W - 150;
        if (oStart <= oEnd) {
            int64_t s = 0;
            for (int32_t i = oStart - 20; i <= oStart - 1; ++i) s += row[i];
            for (int32_t o = oStart;; ++o) {
                if ((s >> 4) > t) edges.right[size_t(y)] = o;
                if (o == oEnd) break;
                s += row[o] - row[o - 20];
            }
        }
    }
}

void MakeEdgeTable(const ProductGrey& g, EdgeTable& edges) {
    edges.left.assign(size_t(g.H) + 1, 0);
    edges.right.assign(size_t(g.H) + 1, 0);
    // Rows 1 to H - 1 (each row is independent).
    ForEachRowBlock(1, g.H, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) ScanEdgeRow(g, y, edges);
    });
}

// Estimate number K (1..8): the meeting point of the perpendicular bisectors of its three edge
// points, and their mean distance from it. A and B are the walks' scratch tables (H + 1 points).
Estimate EstimateCentre(int K, const EdgeTable& edges, int32_t W, int32_t H, std::vector<Point>& A,
                        std::vector<Point>& B) {
    Point P[3];
    for (int i = 0; i < 3; ++i) {
        int32_t row = nint(double(H) / 12.0 * double(kRowFactor[K - 1][i]));
        if (row < 0) row = 0;
        if (row > H) row = H;
        P[i].y = row;
        P[i].x = kRightEdge[K - 1][i] ? edges.right[size_t(row)] : edges.left[size_t(row)];
    }
    const int32_t x1 = P[0].x, y1 = P[0].y, x2 = P[1].x, y2 = P[1].y, x3 = P[2].x, y3 = P[2].y;
    std::fill(A.begin(), A.end(), Point{});
    std::fill(B.begin(), B.end(), Point{});

    const bool odd = (K % 2) == 1;
    const int32_t mxA = nint((x1 + x2) / 2.0), myA = nint((y1 + y2) / 2.0);
    const float kA = float(y2 - y1) / float(x1 - x2);
    const int dirA = odd ? 1 : -1;
    WalkBisector(mxA, myA, kA, dirA, dirA, W, H, A);

    const int32_t mxB = nint((x3 + x1) / 2.0), myB = nint((y1 + y3) / 2.0);
    const float kB = float(y3 - y1) / float(x3 - x1);
    const bool leftFirst = (K == 1 || K == 4 || K == 5 || K == 8);
    WalkBisector(mxB, myB, kB, leftFirst ? -1 : 1, leftFirst ? 1 : -1, W, H, B);

    // Meeting point: the first b (then a) with the same column and rows at most 5 apart.
    // The walk of A visits each column once, so the a of a column is known directly.
    Point centre{mxB, myB};
    for (int32_t b = 1; b <= H; ++b) {
        const Point pb = B[size_t(b)];
        if (pb.y < 1) continue;
        const int64_t a = int64_t(dirA) * (int64_t(pb.x) - mxA);
        if (a < 1 || a > H) continue;
        const Point pa = A[size_t(a)];
        if (pa.x == pb.x && pa.x >= 1 && pa.y >= 1 && std::abs(pa.y - pb.y) <= 5) {
            centre = pa;
            break;
        }
    }
    auto dist = [&](const Point& p) { return std::hypot(double(centre.x) - p.x, double(centre.y) - p.y); };
    const double meanR = (dist(P[1]) + dist(P[0]) + dist(P[2])) / 3.0;
    int32_t r = 0;
    NintChecked(meanR, r);
    return Estimate{centre.x, centre.y, r};
}

// Vote: an estimate survives when it disagrees with at most 4 of the 8; the survivors' mean
// gives the centre and zoom, checked against the picture and carried through the quarter turn
// in portrait mode.
CircleDetection VoteCentre(const Estimate (&est)[8], int32_t W, int32_t H, int32_t fisheyeMode) {
    double sx = 0, sy = 0, sr = 0;
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        int disagree = 0;
        for (int j = 0; j < 8; ++j)
            if (std::abs(int64_t(est[i].x) - est[j].x) > 15 || std::abs(int64_t(est[i].y) - est[j].y) > 15) ++disagree;
        if (disagree <= 4) {
            sx += est[i].x;
            sy += est[i].y;
            sr += est[i].r;
            ++count;
        }
    }
    // Without survivors the centre and zoom have no value: the checks below replace them by
    // the picture centre and 1.0.
    int32_t cx = -1, cy = -1;
    float zoom = 0.0f;
    if (count > 0) {
        cx = nint(sx / count);
        cy = nint(sy / count);
        int32_t D = 0;
        NintChecked(2.005 * (sr / count), D);
        zoom = float(std::floor(double(D) * 1000.0 / H + 1.0) / 1000.0);
    }
    if (zoom < 0.2f || zoom > 2.0f) zoom = 1.0f;
    if (cx < 200 || cx > W) cx = nint(W / 2.0);
    if (cy < 200 || cy > H) cy = nint(H / 2.0);
    if (fisheyeMode == 1) {
        const int32_t turnedX = H - 1 - cy;
        cy = cx;
        cx = turnedX;
    }
    CircleDetection result;
    result.cx = cx;
    result.cy = cy;
    result.zoom = zoom;
    return result;
}

}  // namespace

CircleDetection DetectFisheyeCircle(const PixelImage& p1, const PixelImage& p2, const PixelImage& p3,
                                    int32_t fisheyeMode) {
    const int32_t W = p1.width;
    const int32_t H = p1.height;
    CircleDetection result;
    result.cx = nint(W / 2.0);
    result.cy = nint(H / 2.0);
    result.zoom = 1.0f;
    if (W <= 0 || H <= 0) return result;

    ProductGrey grey;
    grey.W = W;
    grey.H = H;
    MakeProductGrey(p1, p2, p3, grey);
    EdgeTable edges;
    MakeEdgeTable(grey, edges);
    std::vector<uint8_t>().swap(grey.V);

    Estimate est[8];
    std::vector<Point> A(size_t(H) + 1), B(size_t(H) + 1);
    for (int K = 1; K <= 8; ++K) est[K - 1] = EstimateCentre(K, edges, W, H, A, B);
    return VoteCentre(est, W, H, fisheyeMode);
}

}  // namespace rr
