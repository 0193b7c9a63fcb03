// PENDING (gui-views): placeholder definitions of the views' functions that the tools panel
// calls, only so that it links. Delete when the real definitions arrive.

#include "shell/gui/app.h"
#include "views/gui/strip_window.h"
#include "views/gui/viewer_window.h"

namespace rr {

void RepaintViews(App&) {}
void FitStripZoom(App& app) { app.stripZoom = 1.78f; }
void UpdateStripRanges(App&, bool) {}
void ScrollToSelectedSorvi(App&) {}
void ShowSelectedValues(App&, int32_t) {}
void SetViewerMotion(App&, int32_t) {}
void StopViewerMotion(App&) {}

}  // namespace rr
