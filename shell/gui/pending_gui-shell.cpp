// PENDING (gui-shell): placeholder definitions of the shell's functions that the tools panel
// and the options dialog call, only so that they link. Delete when the real ones arrive.

#include "platform/gui/sound.h"
#include "shell/gui/app.h"
#include "shell/gui/dispatch.h"

namespace rr {

void PlaySound(App&, const char*, bool, bool) {}
void RefreshCheckMarks(App&) {}
void UpdateAllWindows(App&) {}

}  // namespace rr
