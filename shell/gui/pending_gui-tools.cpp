// PLACEHOLDERS until the tools panels land on main (owner: gui-tools).
#include "shell/gui/tools_panel.h"

namespace rr {

void SetOnePanelLabel(App&, int32_t, int32_t, const QString&) {}
void RepaintPanel(App&, int32_t) {}

}  // namespace rr
