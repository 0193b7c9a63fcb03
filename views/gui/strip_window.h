#pragma once
// The strip window: the panorama zoomed and scrolled, with mask painting.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Creates the strip window (window 2 of the table), owned by `owner`.
QWidget* CreateStripWindow(App& app, QWidget* owner);
/// Stamps the logo band into the panorama and redraws the strip window and the viewer.
void RepaintViews(App& app);
void FitStripZoom(App& app);
/// Limits app.stripZoom, recomputes the scroll ranges, resets the scroll positions, shows the
/// zoom value on the strip window's tools panel and repaints (erasing first when `erase`).
void UpdateStripRanges(App& app, bool erase);
/// Scrolls the strip window to the selected Sorvi.
void ScrollToSelectedSorvi(App& app);
/// Shows the selected Sorvi's position and rotation (labels 4001 to 4003) on the tools panel
/// of window `panel` of the window table (2 = the strip window's).
void ShowSelectedValues(App& app, int32_t panel = 2);
/// After every stitching and fixed rotation (engine hook; the strip window's message 3017).
void StripStitchDone(App& app);

}  // namespace rr
