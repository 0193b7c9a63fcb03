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
    /// A phase of work starts: its caption (e.g. " Stitching") with the background and text
    /// colours that mark it.
    std::function<void(Rgb background, Rgb text, const std::string& caption)> progressLabel;
    /// Progress of a running transform: the fraction of its rows done (0 to 1). Called every
    /// 64 rows on the thread that called the transform, then processPending is called.
    std::function<void(double fractionDone)> progress;
    /// A transform ended: nothing is in progress any more.
    std::function<void()> progressEnded;
    /// Let pending user-interface events be processed (every 64 rows of a transform).
    std::function<void()> processPending;
    /// The vertical and horizontal distances in force changed (or were confirmed).
    std::function<void(float vert, float horz)> distancesChanged;
    /// The stitching became ready (`ready`: the distances were accepted and previewed) or was
    /// reset to its start (`ready` false: the stitching runs from scratch next time).
    std::function<void(bool ready)> stitchReady;
    /// The rotations were reset to 0 (after a stitching or a fixed rotation).
    std::function<void()> rotationReset;
    /// Single (false) or multi (true) Sorvi mode was set by the engine.
    std::function<void(bool multi)> multiModeChanged;
    /// The brightness values of the three Sorvis changed (`values` holds them in Sorvi order).
    std::function<void(const int32_t (&values)[3])> brightnessChanged;
    /// The colour adjustment values (red, green, blue) changed.
    std::function<void(int32_t red, int32_t green, int32_t blue)> colourChanged;
    /// A new working size: every value shown for the set starts again (rotation 0, view zoom
    /// 1, the step multiplier's marks as at the start). Only while views exist.
    std::function<void()> valuesReset;
    /// Redraws the strip window and the viewer from the panorama (stamps the logo band first).
    std::function<void()> repaintViews;
    /// Shows the selected Sorvi's position and rotation where the user sees them.
    std::function<void()> showSelectedValues;
    /// Rebuilds the viewer's lookup tables for a new panorama size.
    std::function<void()> buildViewerTables;
    /// Resets the viewer after a full engine reset: records the panorama's row length (4 W
    /// bytes), W and H, field of view 65, yaw -90, pitch 0, its header, flags and offsets.
    std::function<void()> resetViewer;
    /// Sets the strip window's zoom back to 1.0 (full engine reset).
    std::function<void()> resetStripZoom;
    /// A stitching or a fixed rotation ended: the views may follow the new panorama.
    std::function<void()> stitchDone;
    /// Raise or restore the process priority class; failures are ignored.
    std::function<void(PriorityClass)> setPriority;
};

}  // namespace rr
