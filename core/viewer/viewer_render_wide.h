#pragma once
// The viewer's per-row angle and sampling passes on 256-bit vectors (AVX2), used when the wide kernels are
// on (core/image/cpu_features.h).
// They give exactly the longitudes, latitudes and pixels of the plain passes in viewer_render.cpp.

#include <cstdint>

namespace rr {

/// The rays of one picture row and the tables to turn them into angles.
struct ViewerRowRays {
    int32_t n = 0;                   ///< rays in the row
    int32_t X = 0, dX = 0;           ///< X of the first ray and its step per pixel
    int32_t Z = 0, dZ = 0;           ///< Z of the first ray and its step per pixel
    int32_t Y = 0;                   ///< Y of every ray of the row
    const int32_t* angle = nullptr;  ///< angle table, 4097 entries
    const int32_t* root = nullptr;   ///< root table, 4097 entries
    int32_t Q = 0, T = 0;            ///< quarter and half turn (1/256 panorama pixels)
};

/// Longitude L and latitude F (1/256 panorama pixels) of the rays of a row, whose |X|, |Y|
/// and |Z| all stay below 2^19 (the caller checks the row's ends). Writes n rounded up to a
/// multiple of 8 entries of each (the rays past n continue the row).
void ViewerRowAnglesWide(const ViewerRowRays& row, int32_t* L, int32_t* F);

/// floor(4096 n[i] / d[i]) for i below count, as the angle pass finds its table indices
/// without a division of integers; 0 <= n[i] <= d[i] < 2^24, d[i] = 0 counting as 1.
void ViewerRatioIndexWide(int32_t count, const int32_t* n, const int32_t* d, int32_t* q);

/// Bilinear samples of a W x H panorama (W at least 2, W H below 2^31) at the n angles (L[i], F[i]) of a
/// row into out, as the plain sampler: rays outside the panorama leave their pixel alone,
/// the right neighbour of the last column is column 0 and the row below the bottom row
/// is that row itself. Reads L and F up to n rounded up to a multiple of 8; scratch holds
/// 3 times that many entries.
void ViewerSampleRowWide(const uint32_t* pano, int32_t W, int32_t H, int32_t n, const int32_t* L, const int32_t* F,
                         int32_t* scratch, uint32_t* out);

}  // namespace rr
