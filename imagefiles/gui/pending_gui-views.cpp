// PLACEHOLDERS until gui-views lands the real definitions (weak: the real ones take over).
// Delete this file once strip_window.cpp defines them.
#include "shell/gui/app.h"
#include "views/gui/strip_window.h"

namespace rr {

__attribute__((weak)) void FitStripZoom(App&) {}

}  // namespace rr
