#pragma once
// Where the engine touches the user interface. The desktop program fills these in; the
// command-line tool fills in a terminal progress bar; tests leave them empty or record calls.
// Every hook is optional: an empty function object means "nothing to show".

#include <cstdint>
#include <functional>
#include <string>

namespace rr {

/// Priority classes of the own process (raised by the panorama assembly and the rotation
/// preview, restored to normal afterwards).
enum class PriorityClass { Normal, High, RealTime };

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct EngineHooks {
    /// Progress bar label: background colour, text colour and text (e.g. " Stitching").
    std::function<void(Rgb background, Rgb text, const std::string& caption)> progressLabel;
    /// Progress bar label size while a transform runs: `width` in dialog units (0 to 112;
    /// 0 after the last row), height always 8 dialog units. Called every 64 rows on the
    /// thread that called the transform, then processPending is called.
    std::function<void(int32_t width)> progress;
    /// Let pending user-interface events be processed (every 64 rows of a transform).
    std::function<void()> processPending;
    /// Sets the text of label `id` (4003, 4004, 4005, 4006, 4007, 596, ...) on all three
    /// tools panels.
    std::function<void(int32_t id, const std::string& text)> panelLabel;
    /// Sets trackbar `id` (599 to 601 brightness, colour sliders) on all three tools panels.
    std::function<void(int32_t id, int32_t value)> panelSlider;
    /// Recolours the three multiplier labels of every tools panel as when the panel was built.
    std::function<void()> recolourMultipliers;
    /// Redraws the strip window and the viewer from the panorama (stamps the logo band first).
    std::function<void()> repaintViews;
    /// Shows the selected Sorvi's position and rotation on the strip window's tools panel.
    std::function<void()> showSelectedValues;
    /// Rebuilds the viewer's lookup tables for a new panorama size.
    std::function<void()> buildViewerTables;
    /// Resets the viewer after a full engine reset: records the panorama's row length (4 W
    /// bytes), W and H, field of view 65, yaw -90, pitch 0, its header, flags and offsets.
    std::function<void()> resetViewer;
    /// Sets the strip window's zoom back to 1.0 (full engine reset).
    std::function<void()> resetStripZoom;
    /// The strip window's private message 3017, sent after every stitching and fixed rotation.
    std::function<void()> stitchDone;
    /// Raise or restore the process priority class; failures are ignored.
    std::function<void(PriorityClass)> setPriority;
};

}  // namespace rr
