// PLACEHOLDERS until the tools panels and the options dialog land on main (owner: gui-tools).
#include "shell/gui/options_dialog.h"
#include "shell/gui/tools_panel.h"

namespace rr {

void InstallWindowHook(App&, int32_t) {}
void DeferredRecompile(App&) {}
void SetPanelLabel(App&, int32_t, const QString&) {}
void SetPanelSlider(App&, int32_t, int32_t) {}
void RecolourMultipliers(App&) {}
void RunOptionsDialog(App&) {}

}  // namespace rr
