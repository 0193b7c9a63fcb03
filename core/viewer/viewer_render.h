#pragma once
// The 360-degree viewer's renderer: a perspective view from the centre of the sphere into
// the equirectangular panorama, in fixed-point integer arithmetic with lookup tables and
// bilinear interpolation. No windows here: the viewer window draws the frame buffer.

#include <cstdint>
#include <string>

#include "core/image/pixel_image.h"
#include "core/viewer/viewer_state.h"

namespace rr {

/// Sets the picture size Wv x Hv (pixels; each clamped to 1.., the product to the frame
/// buffer), recomputes the pixel offsets x0..x1, y0..y1 and the frame buffer's header, and
/// allocates the frame buffer on first use (its content is kept otherwise).
void SetViewerSize(ViewerState& v, int32_t width, int32_t height);

/// The viewer's part of the engine reset: records the panorama's W, H and row length 4 W,
/// field of view 65, yaw -90, pitch 0, clears the moving and zoom flags, and recomputes the
/// header and offsets for the current picture size.
void ResetViewer(ViewerState& v, int32_t panoWidth, int32_t panoHeight);

/// Builds the angle, root and product tables and Q, T for the recorded panorama width W.
void BuildViewerTables(ViewerState& v);

/// Arctangent of a over b in 1/256 panorama pixels (-T..T), from the angle table.
int32_t AngleOf(const ViewerTables& t, int32_t a, int32_t b);

/// Longitude L and latitude F (1/256 panorama pixels) of the ray through screen offsets
/// (x, y) under the fixed-point matrix M, one ray at a time: the definition every faster
/// pass must equal.
void RayAngles(const ViewerTables& t, const int32_t M[9], int32_t x, int32_t y, int32_t& L, int32_t& F);

/// View matrix C = B A (A: pitch `a` about the horizontal axis, B: yaw `b` about the vertical
/// axis, both radians), row by row, the first two columns divided by the focal length f
/// (pixels). All entries float32.
void ComputeViewMatrix(float a, float b, float f, float C[9]);

/// Focal length, view matrix C and fixed-point matrix M for the current view and picture
/// size (steps 4 to 6 of a render).
void PrepareViewerMatrix(ViewerState& v);

/// Renders the view into the frame buffer with the prepared matrix M. Pixels whose ray falls
/// outside the panorama keep their content. Bilinear neighbours right of the last column are
/// read from column 0 (the panorama closes around the sphere) and those above the top row
/// from the top row itself. Nothing is drawn while the tables do not match the panorama.
void RasterizeViewer(ViewerState& v, const PixelImage& panorama);

/// The same render written plainly (ray multiplied out per pixel, products from the product
/// table); the reference that RasterizeViewer must equal byte for byte.
void RasterizeViewerReference(ViewerState& v, const PixelImage& panorama);

/// The zoom as shown for a field of view (degrees): fov * 0.01428 as "0.00".
std::string ViewerZoomLabel(float fov);

}  // namespace rr
