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
/// Shows the selected Sorvi's position and rotation on the strip window's tools panel.
void ShowSelectedValues(App& app);
/// After every stitching and fixed rotation (engine hook; the strip window's message 3017).
void StripStitchDone(App& app);

}  // namespace rr
