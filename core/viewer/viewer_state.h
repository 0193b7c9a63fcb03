#pragma once
// State of the 360-degree viewer: the view angles, the motion flags driven by mouse, keys,
// timer and tools panel, the picture size with its pixel offsets, the panorama values and
// lookup tables of the renderer, and the frame buffer it renders into.

#include <cstdint>
#include <vector>

namespace rr {

/// Size of the viewer's frame buffer in bytes (holds the largest picture, 640 x 480).
inline constexpr int32_t kViewerFrameBytes = 2000000;

/// Motion commands: the virtual-key codes the viewer acts on at each timer tick as if that
/// key were held, plus 1 for "keep moving" (mouse drag) and 0 for none.
enum ViewerCommand : int32_t {
    kViewNone = 0,
    kViewDrag = 1,
    kViewZoomIn = 16,   ///< Shift
    kViewZoomOut = 17,  ///< Ctrl
    kViewLeft = 37,
    kViewUp = 38,
    kViewRight = 39,
    kViewDown = 40,
};

/// Press states of the left mouse button.
inline constexpr int32_t kPressUp = 1;
inline constexpr int32_t kPressHeld = 2;

/// Lookup tables of the renderer, rebuilt for each panorama width W. Angles are measured in
/// 1/256 panorama pixel: the full circle is 256 W.
struct ViewerTables {
    /// 4097 entries: entry i (i < 4096) is the arctangent of f / (1 - f), f = (i + 1) / 4096,
    /// in 1/256 panorama pixels; entry 4096 is a quarter turn.
    std::vector<int32_t> angle;
    /// 4097 entries: 4096 times the square root of f squared + 1, f = (i + 1) / 4096.
    std::vector<int32_t> root;
    /// 256 x 256 entries: entry (j, k) at j * 256 + k is j * k.
    std::vector<int32_t> product;
    int32_t quarter = 0;   ///< Q = 64 W, a quarter turn
    int32_t halfTurn = 0;  ///< T = 128 W, a half turn
    int32_t builtFor = 0;  ///< W the tables were built for; 0 = not built
};

struct ViewerState {
    // ---- view (degrees, float32) ----
    float yaw = -90.0f;  ///< brought into -180..180 after each motion step
    float pitch = 0.0f;  ///< clamped to -90..90
    float fov = 65.0f;   ///< field of view across the picture width; 25..100 by the zoom steps

    // ---- motion ----
    int32_t moving = 0, zoomIn = 0, zoomOut = 0;  ///< 0/1 flags
    int32_t px = 0, py = 0;                       ///< pointer, client pixels
    int32_t ax = 0, ay = 0;                       ///< anchor, client pixels
    int32_t command = kViewNone;                  ///< motion command (ViewerCommand)
    int32_t press = kPressUp;
    int32_t ticks = 0;  ///< timer ticks since the motion command was given

    // ---- picture (pixels) ----
    int32_t width = 400, height = 300;  ///< Wv x Hv
    int32_t x0 = -199, x1 = 200;        ///< screen offsets of the columns: -((Wv-1) div 2) .. x0 + Wv - 1
    int32_t y0 = -150, y1 = 149;        ///< screen offsets of the rows (bottom-up): -(Hv div 2) .. y0 + Hv - 1
    /// Wv x Hv pixels (B, G, R, 0), rows bottom-up; kViewerFrameBytes / 4 words allocated once.
    std::vector<uint32_t> frame;

    // ---- panorama as recorded by the engine reset ----
    int32_t panoWidth = 0, panoHeight = 0, panoRowBytes = 0;  ///< W, H, 4 W
    ViewerTables tables;

    // ---- matrices of the last render ----
    float C[9] = {};    ///< view matrix, row by row, first two columns divided by the focal length
    int32_t M[9] = {};  ///< fixed-point matrix: nint(C * K + 0.5)
};

}  // namespace rr
