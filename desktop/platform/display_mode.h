#pragma once
// The desktop's size and colour depth, and switching the display mode.

namespace rr {

struct ScreenSize {
    int width = 0;
    int height = 0;
    int depth = 0;  ///< bits per pixel
};

/// The primary screen's size in pixels and its colour depth.
ScreenSize MeasureScreen();

/// Asks the display for a mode of width x height (colour depth unchanged). Goes through the
/// `xrandr` program where the X display offers it; whether the switch succeeded is not tested.
void RequestDisplayMode(int width, int height);

}  // namespace rr
