// The viewer's motion state machine. The motion command stands for a held key: the timer
// replays it every 80 ms, so a tools panel button keeps the view turning until it is stopped
// or 165 ticks (about 13 seconds) have passed.

#include "core/viewer/viewer_motion.h"

#include "core/viewer/viewer_render.h"

namespace rr {

namespace {

// 165 ticks of 80 ms each come to 13.2 seconds.
constexpr int32_t kMaxTicks = 165;
// At 0.05 degree per pixel in AdvanceView, 15 pixels turn the view 0.75 degree per render.
constexpr int32_t kArrowReach = 15;  ///< pointer-to-anchor distance an arrow stands for, pixels

/// Sets pointer and anchor as an arrow key held down would; returns false for other keys.
bool PointArrow(ViewerState& v, int32_t key) {
    // Each arrow sets pointer and anchor 15 apart on one axis and makes them equal on the other,
    // so the turn runs along that axis only: left gives px - ax = -15, and the yaw drops.
    switch (key) {
        case kViewLeft:
            v.px = 0;
            v.ax = kArrowReach;
            v.ay = v.py;
            break;
        case kViewRight:
            v.px = kArrowReach;
            v.ax = 0;
            v.ay = v.py;
            break;
        case kViewUp:
            v.py = 0;
            v.ay = kArrowReach;
            v.ax = v.px;
            break;
        case kViewDown:
            v.py = kArrowReach;
            v.ay = 0;
            v.ax = v.px;
            break;
        default: return false;
    }
    v.moving = 1;
    return true;
}

// Relies on the arrow codes being 37..40 in a row, as the header gives them.
bool IsArrow(int32_t key) { return key >= kViewLeft && key <= kViewDown; }

}  // namespace

bool ViewerTimerTick(ViewerState& v) {
    // Ticks are counted only while a command runs. Tick 166 clears the command, and the next line
    // then sets the count back to zero.
    if (v.command != kViewNone) {
        ++v.ticks;
        if (v.ticks > kMaxTicks) v.command = kViewNone;
    }
    if (v.command == kViewNone) v.ticks = 0;
    switch (v.command) {
        case kViewLeft:
        case kViewRight:
        case kViewUp:
        // The pointer is set again on every tick, because a mouse move or key-up may have changed
        // it in between.
        case kViewDown: PointArrow(v, v.command); return true;
        case kViewZoomIn:
            v.zoomOut = 0;
            v.zoomIn = 1;
            return true;
        case kViewZoomOut:
            v.zoomIn = 0;
            v.zoomOut = 1;
            return true;
        case kViewDrag: v.moving = 1; return true;
        default: return false;
    }
}

// A key press cancels any panel command so that the timer does not override the key; each zoom key
// also clears the opposite zoom.
bool ViewerKeyDown(ViewerState& v, int32_t key) {
    if (key == kViewZoomIn) {
        v.command = kViewNone;
        v.zoomIn = 1;
        v.zoomOut = 0;
        return true;
    }
    if (key == kViewZoomOut) {
        v.command = kViewNone;
        v.zoomOut = 1;
        v.zoomIn = 0;
        return true;
    }
    if (!IsArrow(key)) return false;
    v.command = kViewNone;
    return PointArrow(v, key);
}

// Zoom key-ups ask for no repaint; an arrow key-up stops the turn.
bool ViewerKeyUp(ViewerState& v, int32_t key) {
    if (key == kViewZoomIn) {
        v.zoomIn = 0;
        return false;
    }
    if (key == kViewZoomOut) {
        v.zoomOut = 0;
        return false;
    }
    if (!IsArrow(key)) return false;
    v.moving = 0;
    return true;
}

bool ViewerMouseMove(ViewerState& v, int32_t x, int32_t y, bool leftAlone) {
    // While moving, the pointer follows the mouse even without a button held, for example while an
    // arrow key turns the view.
    if (v.moving) {
        v.px = x;
        v.py = y;
    }
    // A left-button drag becomes the drag command, so the timer keeps it turning while the mouse
    // rests.
    if (!leftAlone) return false;
    v.press = kPressHeld;
    v.px = x;
    v.py = y;
    v.moving = 1;
    v.command = kViewDrag;
    return true;
}

void ViewerLeftDown(ViewerState& v, int32_t x, int32_t y) {
    v.press = kPressHeld;
    v.command = kViewNone;
    v.moving = 1;
    v.zoomIn = v.zoomOut = 0;
    // The anchor starts at the pointer, so the turn begins at zero and grows with the distance
    // dragged.
    v.px = v.ax = x;
    v.py = v.ay = y;
}

void ViewerLeftUp(ViewerState& v) {
    v.command = kViewNone;
    v.moving = 0;
    v.press = kPressUp;
}

void ViewerCommandFromPanel(ViewerState& v, int32_t command) { v.command = command; }

void ViewerStop(ViewerState& v) {
    v.command = kViewNone;
    v.moving = v.zoomIn = v.zoomOut = 0;
}

ViewStep AdvanceView(ViewerState& v, bool pointerOutsideWindow) {
    ViewStep step;
    // A drag whose pointer has left the window ends here; nothing is drawn.
    if (v.press == kPressHeld && pointerOutsideWindow) {
        v.moving = 0;
        v.command = kViewNone;
        v.press = kPressUp;
        step.paint = false;
        return step;
    }
    if (v.moving) {
        // For example, a pointer 40 pixels right of the anchor adds 2 degrees of yaw per render.
        float yaw = static_cast<float>(static_cast<double>(v.yaw) + 0.05 * (v.px - v.ax));
        float pitch = static_cast<float>(static_cast<double>(v.pitch) + 0.05 * (v.py - v.ay));
        while (yaw > 180.0f) yaw -= 360.0f;
        while (yaw < -180.0f) yaw += 360.0f;
        // Yaw wraps into -180..180, while pitch stops at the poles.
        if (pitch < -90.0f) pitch = -90.0f;
        if (pitch > 90.0f) pitch = 90.0f;
        v.yaw = yaw;
        v.pitch = pitch;
    }
    if (v.zoomIn) {
        // For example, a fov of 65 becomes about 63.73. Once the fov is 25 or less, zooming and
        // turning both stop.
        if (v.fov > 25.0f)
            v.fov = static_cast<float>(static_cast<double>(v.fov) / 1.02);
        else
            v.moving = v.zoomIn = 0;
        // The label is written on the stopping step too.
        step.writeLabel = true;
    } else if (v.zoomOut) {
        if (v.fov < 100.0f)
            v.fov = static_cast<float>(static_cast<double>(v.fov) * 1.02);
        else
            v.moving = v.zoomOut = 0;
        step.writeLabel = true;
    }
    return step;
}

ViewStep RenderViewerFrame(ViewerState& v, const PixelImage& panorama, bool pointerOutsideWindow) {
    const ViewStep step = AdvanceView(v, pointerOutsideWindow);
    // When nothing is painted, the matrices and the raster are skipped.
    if (!step.paint) return step;
    PrepareViewerMatrix(v);
    RasterizeViewer(v, panorama);
    return step;
}

}  // namespace rr
