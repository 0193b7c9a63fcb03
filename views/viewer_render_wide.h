#pragma once
// The viewer's per-row angle pass on 256-bit vectors (AVX2), used when the processor has them.
// It gives exactly the longitudes and latitudes of the plain pass in viewer_render.cpp.

#include <cstdint>

namespace rr {

/// The rays of one picture row and the tables to turn them into angles.
struct ViewerRowRays {
    int32_t n = 0;         ///< rays in the row
    int32_t X = 0, dX = 0;  ///< X of the first ray and its step per pixel
    int32_t Z = 0, dZ = 0;  ///< Z of the first ray and its step per pixel
    int32_t Y = 0;          ///< Y of every ray of the row
    const int32_t* angle = nullptr;  ///< angle table, 4097 entries
    const int32_t* root = nullptr;   ///< root table, 4097 entries
    int32_t Q = 0, T = 0;            ///< quarter and half turn (1/256 panorama pixels)
};

/// True when the processor can run ViewerRowAnglesWide and it has not been switched off.
bool ViewerWideKernelAvailable();
/// Switches the wide kernel off (false) or back on where available (true); for tests.
void UseViewerWideKernel(bool use);

/// Longitude L and latitude F (1/256 panorama pixels) of the rays of a row. Writes n rounded
/// up to a multiple of 8 entries of each (the rays past n continue the row).
void ViewerRowAnglesWide(const ViewerRowRays& row, int32_t* L, int32_t* F);

}  // namespace rr
