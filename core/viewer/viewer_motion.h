#pragma once
// How the 360-degree viewer reacts to its timer, keys, mouse and the tools panel, and how a
// render advances the view. Plain state changes; the viewer window repaints when told to.

#include <cstdint>

#include "core/image/pixel_image.h"
#include "core/viewer/viewer_state.h"

namespace rr {

/// Timer 1465 (every 80 ms): counts the ticks of a motion command, ends it after 165 ticks,
/// and acts on it as if its key were held. Returns true when the viewer must be repainted.
bool ViewerTimerTick(ViewerState& v);

/// Key down / key up of virtual-key `key` (16 Shift, 17 Ctrl, 37..40 arrows); other keys do
/// nothing. Returns true when the viewer must be repainted.
bool ViewerKeyDown(ViewerState& v, int32_t key);
bool ViewerKeyUp(ViewerState& v, int32_t key);

/// Pointer move to (x, y) client pixels; `leftAlone` = the left button is held with no other
/// button or modifier key. Returns true when the viewer must be repainted.
bool ViewerMouseMove(ViewerState& v, int32_t x, int32_t y, bool leftAlone);
/// Left button pressed / released at (x, y) client pixels. Both ask for a repaint.
void ViewerLeftDown(ViewerState& v, int32_t x, int32_t y);
void ViewerLeftUp(ViewerState& v);

/// Motion command from the viewer's tools panel (37 left, 39 right, 38 up, 40 down, 16 zoom
/// in, 17 zoom out); acted on at the next timer tick.
void ViewerCommandFromPanel(ViewerState& v, int32_t command);
/// The panel's stop button: no command, not moving, no zooming.
void ViewerStop(ViewerState& v);

/// What a render did before drawing.
struct ViewStep {
    bool paint = true;        ///< false: the drag ended outside the window, nothing is drawn
    bool writeLabel = false;  ///< a zoom step ran: the zoom shown (ViewerZoomLabel(fov)) must follow
};

/// Steps 1 to 3 of a render: ends a drag whose pointer left the window, turns the view by the
/// pointer's distance from the anchor (0.05 degree per pixel), makes one zoom step.
ViewStep AdvanceView(ViewerState& v, bool pointerOutsideWindow);

/// A whole render: AdvanceView, then the matrices and RasterizeViewer into the frame buffer.
ViewStep RenderViewerFrame(ViewerState& v, const PixelImage& panorama, bool pointerOutsideWindow);

}  // namespace rr
