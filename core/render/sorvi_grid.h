#pragma once
// Where each pixel of a Sorvi comes from in its decoded picture, on a coarse grid: the
// Sorvi's chain (core/engine/sorvi_chain.h) followed back to the cut square, and the square's
// window into the picture as stored (a portrait picture turned back). Between the grid's
// nodes the places are interpolated (the mapping is smooth: a few thousandths of a pixel
// off at most, see the tests), which spares the trigonometry of every pixel.

#include <cstdint>
#include <vector>

#include "core/engine/sorvi_chain.h"
#include "core/engine/square_frame.h"
#include "core/image/pixel_image.h"

namespace rr {

/// One node of the grid.
struct GridNode {
    double px = 0.0, py = 0.0;  ///< place in the stored picture
    float factor = 1.0f;        ///< photometric factor of the projection steps
    bool valid = false;         ///< the chain maps the point somewhere
};

/// The grid of one Sorvi: nodes every `step` Sorvi pixels from (x0, y0) (Sorvi coordinates,
/// pixel centres at integers), `cols` x `rows` of them.
struct SorviGrid {
    int32_t step = 8;
    double x0 = 0.0, y0 = 0.0;
    int32_t cols = 0, rows = 0;
    std::vector<GridNode> nodes;
    /// Per cell (indexed as its top-left node): the size in picture pixels of one Sorvi pixel
    /// there (the larger of the cell's two sides), or -1 where a corner maps nowhere. Made
    /// once with the nodes, so that a lookup does no square roots.
    std::vector<float> cellFootprint;
    /// Where the chain's photometric factor applies among its steps (-1: no factor).
    int32_t factorStep = -1;

    /// The place of Sorvi point (xs, ys) in the stored picture, the photometric factor (left
    /// alone when the chain has none: factorStep < 0), and
    /// the size in picture pixels of one Sorvi pixel there (the larger of its two sides);
    /// false where the point lies off the grid or next to a node the chain maps nowhere.
    /// `cell` receives the index of the cell the point lies in.
    bool At(double xs, double ys, double& px, double& py, float& factor, float& footprint, size_t& cell) const;
};

inline bool SorviGrid::At(double xs, double ys, double& px, double& py, float& factor, float& footprint,
                          size_t& cell) const {
    const double u = (xs - x0) / step, v = (ys - y0) / step;
    if (!(u >= 0.0 && v >= 0.0)) return false;
    const int32_t c = static_cast<int32_t>(u), r = static_cast<int32_t>(v);
    if (c + 1 >= cols || r + 1 >= rows) return false;
    cell = size_t(r) * size_t(cols) + size_t(c);
    footprint = cellFootprint[cell];
    if (!(footprint >= 0.0f)) return false;
    const GridNode& a = nodes[cell];
    const GridNode& b = nodes[cell + 1];
    const GridNode& d = nodes[cell + size_t(cols)];
    const GridNode& e = nodes[cell + size_t(cols) + 1];
    const double fu = u - c, fv = v - r;
    const double w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
    px = a.px * w00 + b.px * w10 + d.px * w01 + e.px * w11;
    py = a.py * w00 + b.py * w10 + d.py * w01 + e.py * w11;
    if (factorStep >= 0) factor = static_cast<float>(a.factor * w00 + b.factor * w10 + d.factor * w01 + e.factor * w11);
    return true;
}

/// The step that keeps the interpolated places within a hundredth of a pixel of the exact
/// ones for a square of side N: they bend away as the step's square over the circle's radius
/// (0.13 px at step 8 and N = 300), so the step grows with the square root of N, 2 to 8.
int32_t SorviGridStep(int32_t N);

/// Builds the grid of a Sorvi whose picture holds `chain`, covering Sorvi coordinates
/// [-margin, N - 1 + margin] in both directions, with nodes `step` pixels apart. Rows of
/// nodes run on the worker threads.
SorviGrid BuildSorviGrid(const SorviChain& chain, const SquareFrame& frame, int32_t step, int32_t margin);

/// The exact place (no grid) of Sorvi point (xs, ys): what the grid interpolates.
bool ExactPlace(const SorviChain& chain, const SquareFrame& frame, double xs, double ys, double& px, double& py,
                float& factor);

}  // namespace rr
