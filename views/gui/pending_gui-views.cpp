// PLACEHOLDERS until the strip and viewer windows land on main (owner: gui-views).
#include "views/gui/strip_window.h"
#include "views/gui/viewer_window.h"

namespace rr {

QWidget* CreateStripWindow(App&, QWidget*) { return nullptr; }
void RepaintViews(App&) {}
void FitStripZoom(App&) {}
void ShowSelectedValues(App&, int32_t) {}
void StripStitchDone(App&) {}
QWidget* CreateViewerWindow(App&, QWidget*) { return nullptr; }
void StartViewerTimer(App&) {}
void StopViewerTimer(App&) {}
void BuildViewerTables(App&) {}
void ResetViewer(App&) {}

}  // namespace rr
