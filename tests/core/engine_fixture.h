#pragma once
// A small engine in the state the working-size step leaves it in, for the engine tests that
// fill the placed copies and the panorama by hand.

#include <cstdint>
#include <random>

#include "core/engine/engine.h"

namespace rr::testing {

/// Engine with square side n, all working images allocated zero-filled with their spare rows,
/// colour offsets 0 (adjustment values 128) and Sorvi 2 and 3 at their usual start places.
inline Engine MakeEngine(int32_t n) {
    Engine e;
    e.N = n;
    e.H = n;
    e.half = n / 2;
    e.W = 2 * n;
    e.wrapColumn = e.W - e.half;
    e.source.Allocate(n, n);
    for (int i = 0; i < 3; ++i) {
        e.master[i].Allocate(n, n, kSpareRows);
        e.placed[i].Allocate(n, n, kSpareRows);
    }
    e.panorama.Allocate(e.W, e.H, kSpareRows);
    e.mask.Allocate(e.W, e.H, kSpareRows);
    e.offsetRed = e.offsetGreen = e.offsetBlue = 0;
    e.colourRed = e.colourGreen = e.colourBlue = 128;
    e.X2 = n - n / 6;
    e.X3 = n / 6;
    e.Y2 = e.Y3 = 1;
    return e;
}

/// Fills the nominal picture (not the spare rows) with one word.
inline void Fill(PixelImage& img, uint32_t word) {
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) img.At(x, y) = word;
}

/// Fills the nominal picture with reproducible noise.
inline void FillNoise(PixelImage& img, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) img.At(x, y) = rng();
}

inline uint32_t Grey(uint8_t v) { return PackBGR(v, v, v); }

}  // namespace rr::testing
