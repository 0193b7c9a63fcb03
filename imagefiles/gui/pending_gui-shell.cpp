// PLACEHOLDERS until gui-shell lands the real definitions (weak: the real ones take over).
// Delete this file once dispatch.cpp defines them.
#include "shell/gui/app.h"
#include "shell/gui/dispatch.h"

namespace rr {

__attribute__((weak)) void UpdateAllWindows(App&) {}

}  // namespace rr
