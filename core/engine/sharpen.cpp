/*
 * Sharpens the panorama in place from a full copy of its unfiltered pixels, split over row blocks
 * that run in parallel; Sharpen adds the bookkeeping around that pass, while ToggleGaussian and
 * Undo change the engine's state and rebuild the panorama through AssemblePanorama.
 */
#include "core/engine/sharpen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/engine/logo.h"
#include "core/engine/pipeline.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

/// One panorama row off the border: every byte of columns 1..W-2 from the unfiltered rows
/// below, at and above it.
void SharpenRow(const uint8_t* below, const uint8_t* row, const uint8_t* above, uint8_t* out, int32_t width) {
    // Bytes 4 .. 4 W - 5 skip the first and last pixel of the row; each of the four bytes of a
    // pixel is filtered on its own, and its left and right neighbours are 4 bytes away.
    const int32_t end = 4 * (width - 1);
    for (int32_t i = 4; i < end; ++i) {
        const int32_t p = row[i];
        // A flat area stays flat: P = 100 with all four neighbours 100 gives s = 5700 - 5600 =
        // 100, and (100 + 1500) >> 4 = 100.
        int32_t s = 57 * p - 14 * (int32_t(below[i]) + int32_t(above[i]) + int32_t(row[i - 4]) + int32_t(row[i + 4]));
        s = s < 0 ? 0 : (s > 255 ? 255 : s);
        // The largest result is (255 + 15 * 255) >> 4 = 255, so the byte never overflows.
        out[i] = uint8_t((s + 15 * p) >> 4);
    }
}

}  // namespace

void Sharpen(Engine& e) {
    if (e.panorama.width < 3 || e.panorama.height < 3) return;
    ++e.sharpenCount;
    SharpenPicture(e.panorama);
    // Runs after the pass, so it acts on the sharpened pixels.
    StampHeldLogo(e);
}

void SharpenPicture(PixelImage& pano) {
    const int32_t W = pano.width, H = pano.height;
    if (W < 3 || H < 3) return;
    // The unfiltered panorama, read by every row while the panorama is rewritten.
    const size_t words = size_t(W) * size_t(H);
    std::unique_ptr<uint32_t[]> copy(new uint32_t[words]);
    // The copy must be complete before any row is rewritten, because a row in one block reads rows
    // that belong to its neighbouring blocks.
    ForEachRowBlock(0, H, [&](int32_t y0, int32_t y1) {
        std::memcpy(copy.get() + size_t(y0) * W, pano.Row(y0), size_t(y1 - y0) * W * 4);
    });
    ForEachRowBlock(1, H - 1, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* row = reinterpret_cast<const uint8_t*>(copy.get() + size_t(y) * W);
            // The rows above and below are W words (4 W bytes) away in the copy; rows 0 and H - 1
            // are skipped, so both pointers stay inside it.
            SharpenRow(row - 4 * size_t(W), row, row + 4 * size_t(W), reinterpret_cast<uint8_t*>(pano.Row(y)), W);
        }
    });
}

void ToggleGaussian(Engine& e) {
    e.gaussian = 1 - e.gaussian;
    AssemblePanorama(e);
}

void Undo(Engine& e) {
    for (int32_t k = 0; k < 3; ++k) {
        e.placed[k] = e.master[k];
        // The chains are restored with the pictures, so the renderer maps each placed copy by the
        // steps that actually made it.
        e.placedChain[k] = e.masterChain[k];
    }
    AssemblePanorama(e);
}

}  // namespace rr
