/*
 * Builds the coarse grid of one Sorvi's picture places. ExactPlace follows the chain back to the
 * square and then into the stored picture. BuildSorviGrid calls it at every node, then sizes each
 * cell from its four corners, and SorviGridStep picks the node spacing. The grid is filled in two
 * passes over rows of nodes, and the second pass reads the first's results, so the node pass must
 * finish before any footprint is made.
 */
#include "core/render/sorvi_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/parallel.h"

namespace rr {

bool ExactPlace(const SorviChain& chain, const SquareFrame& frame, double xs, double ys, double& px, double& py,
                float& factor) {
    // Per-step factors go on the stack for chains of up to 32 steps; longer chains use a heap
    // buffer sized to the chain.
    double stack[32];
    std::vector<double> heap;
    double* factors = stack;
    if (chain.steps.size() > 32) {
        heap.resize(chain.steps.size());
        factors = heap.data();
    }
    double sx, sy;
    if (!MapToSquare(chain, frame.N, xs, ys, sx, sy, factors)) return false;
    double f = 1.0;
    // The photometric factor is the product of every step's factor; an empty chain gives 1.
    for (size_t i = 0; i < chain.steps.size(); ++i) f *= factors[i];
    factor = static_cast<float>(f);
    SquareToPicture(frame, sx, sy, px, py);
    return true;
}

// Example: N = 300 gives sqrt(4.5) = 2.12, truncated to 2; N = 5000 gives sqrt(75) = 8.66, clamped
// to 8.
int32_t SorviGridStep(int32_t N) { return std::clamp(static_cast<int32_t>(std::sqrt(0.015 * N)), 2, 8); }

SorviGrid BuildSorviGrid(const SorviChain& chain, const SquareFrame& frame, int32_t step, int32_t margin) {
    SorviGrid g;
    g.step = step < 1 ? 1 : step;
    g.x0 = g.y0 = -double(margin);
    const int32_t span = frame.N - 1 + 2 * margin;
    // Example: N = 300, margin 0, step 8 gives span 299, and 299 / 8 = 37 plus 2 gives 39 nodes.
    // The last node sits at 304, past the far edge at 299, so point 299 (u = 37.375) still finds
    // cell 37 with its right-hand node.
    g.cols = span / g.step + 2;
    g.rows = g.cols;
    g.nodes.resize(size_t(g.cols) * size_t(g.rows));
    // factorStep is the first projection step whose exposure or vignetting changes anything; it
    // stays -1 when none does, and At then leaves the caller's factor alone.
    for (size_t i = 0; i < chain.steps.size(); ++i) {
        const ChainStep& s = chain.steps[i];
        if (s.kind == ChainStep::kProject &&
            (s.exposure != 1.0f || s.vignetting[0] != 0.0f || s.vignetting[1] != 0.0f)) {
            g.factorStep = int32_t(i);
            break;
        }
    }
    ForEachRowBlock(0, g.rows, [&](int32_t r0, int32_t r1) {
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = 0; c < g.cols; ++c) {
                GridNode& n = g.nodes[size_t(r) * size_t(g.cols) + size_t(c)];
                n.valid = ExactPlace(chain, frame, g.x0 + double(c) * g.step, g.y0 + double(r) * g.step, n.px, n.py,
                                     n.factor);
            }
    });
    // Cells start at -1, so a cell with a corner that maps nowhere fails in At; the entries of the
    // last row and column begin no cell and stay -1.
    g.cellFootprint.assign(g.nodes.size(), -1.0f);
    ForEachRowBlock(0, g.rows - 1, [&](int32_t r0, int32_t r1) {
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = 0; c + 1 < g.cols; ++c) {
                const size_t i = size_t(r) * size_t(g.cols) + size_t(c);
                const GridNode& a = g.nodes[i];
                const GridNode& b = g.nodes[i + 1];
                const GridNode& d = g.nodes[i + size_t(g.cols)];
                const GridNode& e = g.nodes[i + size_t(g.cols) + 1];
                if (!(a.valid && b.valid && d.valid && e.valid)) continue;
                // The cell's sides, in picture pixels per Sorvi pixel.
                const double ux = ((b.px - a.px) + (e.px - d.px)) / (2.0 * g.step),
                             uy = ((b.py - a.py) + (e.py - d.py)) / (2.0 * g.step);
                const double vx = ((d.px - a.px) + (e.px - b.px)) / (2.0 * g.step),
                             vy = ((d.py - a.py) + (e.py - b.py)) / (2.0 * g.step);
                // Example: averaged sides of 1.2 and 0.9 picture pixels per Sorvi pixel give a
                // footprint of 1.2.
                g.cellFootprint[i] = static_cast<float>(std::max(std::hypot(ux, uy), std::hypot(vx, vy)));
            }
    });
    return g;
}

}  // namespace rr
