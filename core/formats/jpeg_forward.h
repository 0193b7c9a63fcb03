#pragma once
// Preparation half of the JPEG encoder: colour conversion of the canvas, the floating-point
// AAN forward DCT and quantisation into coefficient planes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/formats/jpeg_tables.h"

namespace rr::jpeg {

/// The source picture: `height` rows of `width` pixels, stored bottom-up (`bottomRow` is the
/// bottom row, the row above it `stride` bytes further), `bytesPerPixel` 3 or 4 with bytes
/// B, G, R (and X, ignored). The canvas is this picture in its top-left corner, widened to
/// multiples of 8 with black pixels to the right and below.
struct SourceRows {
    const uint8_t* bottomRow = nullptr;
    ptrdiff_t stride = 0;
    int32_t bytesPerPixel = 4;
    int32_t width = 0;
    int32_t height = 0;
};

/// Quantised coefficients of Y (0), Cb (1) and Cr (2): blocks in raster order (block rows from
/// the top), 64 coefficients per block in zig-zag order, position 0 the DC coefficient. The
/// values fit 16 bits for 8-bit samples (|coefficient| < 2048 at every quality).
struct CoefficientPlanes {
    int32_t blocksWide = 0;
    int32_t blocksHigh = 0;
    struct Release {
        void operator()(int16_t* p) const;
    };
    std::unique_ptr<int16_t[], Release> plane[3];  ///< left uninitialised until the forward pass fills it

    const int16_t* Block(int component, int32_t bx, int32_t by) const {
        return plane[component].get() + (static_cast<size_t>(by) * blocksWide + bx) * 64;
    }
};

/// The three samples of one canvas pixel (T.81 / JFIF colour conversion; Y level-shifted by
/// -128). Each is the exact sum of single-precision-coefficient products, rounded once to
/// single precision.
void ConvertPixel(uint8_t r, uint8_t g, uint8_t b, float& y, float& cb, float& cr);

/// In-place AAN forward DCT of one 8 x 8 block (natural order, row x 8 + column): a pass down
/// each column, then along each row; every named intermediate is rounded to single precision,
/// products with the constants are formed in extended precision. Outputs are
/// 8 s(u) s(v) times the true DCT coefficients (the divisors absorb that factor).
void ForwardDct(float block[64]);

/// The same transform, four lanes at a time with the constant products in double precision;
/// a block whose products could round differently from the extended-precision pass is handed
/// to ForwardDct, so the result is always identical to ForwardDct's.
void ForwardDctFast(float block[64]);

/// Quantises a transformed block (natural order) into zig-zag order: nearest integer (halves to
/// even) of divisor[k] x out, the product formed in double precision.
void Quantise(const float block[64], const float divisor[64], int16_t out[64]);

/// Runs colour conversion, DCT and quantisation over the whole canvas (block rows spread over
/// threads; the result does not depend on the split). False when the planes cannot be
/// allocated.
bool ForwardPass(const SourceRows& source, const QuantTables& tables, CoefficientPlanes& planes);

/// The planes of a `width` x `height` picture, not yet filled; false when there is no memory.
bool AllocatePlanes(int32_t width, int32_t height, CoefficientPlanes& planes);

/// The forward pass of a band of the picture: `band` holds its rows (a multiple of 8 of them,
/// except at the picture's foot), whose first block row is the planes' `firstBlockRow`. Block
/// rows run on the worker threads; the bytes are those of ForwardPass over the whole picture.
void ForwardBand(const SourceRows& band, int32_t firstBlockRow, const QuantTables& tables, CoefficientPlanes& planes);

}  // namespace rr::jpeg
