#pragma once
// Cube faces sampled from an equirectangular panorama. The deepest level's face is sampled
// once from the panorama by bilinear interpolation; every level above it is the 2 x 2 mean of
// the level below (HalvePicture: a box prefilter over pixels that cover exactly the same
// directions), so no level is interpolated twice. Rows are independent: spread over threads
// they give the same bytes as one after the other.

#include <cstdint>

#include "core/image/pixel_image.h"
#include "core/publish/cube_faces.h"

namespace rr {

/// Where the pixels of one face row look in a panorama of `panoWidth` x `panoHeight`: for
/// row `y` (0 = top) of face `face`, `size` pixels wide, the panorama position of each
/// pixel's centre in `columns[0 .. size)` and `rows[0 .. size)` (rows counted from the top).
/// Pixel centres sit at whole positions: longitude L (0 forward, growing to the right) is
/// column (L / 2 pi + 1/2) W - 1/2, latitude F (up positive) is row (1/2 - F / pi) H - 1/2.
/// Columns lie in -0.5 .. W - 0.5 (the right edge wraps to the left), rows in -0.5 .. H - 0.5.
/// Accurate to about a millionth of a turn (single-precision arithmetic with a polynomial
/// arctangent); the same bytes on every x86-64 machine.
void FaceRowSources(CubeFace face, int32_t size, int32_t y, int32_t panoWidth, int32_t panoHeight, float* columns,
                    float* rows);

/// The bilinear blend of the four neighbours p00 (upper left), p10 (upper right), p01, p11
/// with the right and lower neighbours' weights `wx`, `wy` in 1/256 (0..256), per channel:
/// each row's pair blended exactly, halved, then the two rows blended and rounded (X byte 0).
/// The definition the sampler's vector form equals.
uint32_t BlendBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy);

/// Samples face `face` of side `out.width` (== out.height) from `panorama` into rows
/// [y0, y1) (counted from the top) of `out`, whose rows are bottom-up like every PixelImage
/// (face row y is out.Row(size - 1 - y)). Bilinear with 1/256 weights; columns wrap around the
/// panorama, rows beyond the top and bottom take the edge row.
void SampleFaceRows(const PixelImage& panorama, CubeFace face, int32_t y0, int32_t y1, PixelImage& out);

/// The whole face of side `size` into `out` (allocated here), rows spread over threads.
/// `panorama` must not be empty.
void SampleFace(const PixelImage& panorama, CubeFace face, int32_t size, PixelImage& out);

}  // namespace rr
