// PLACEHOLDERS until the logo, save and user settings commands land on main (owner: the
// logo/save helper, branch docs).
#include "imagefiles/gui/logo_dialog.h"
#include "imagefiles/gui/save_commands.h"

namespace rr {

void ShowLogoDialog(App&) {}
void StampLogo(App&) {}
void SaveImage(App&) {}
void SaveUserIniCommand(App&) {}
void LoadUserIniCommand(App&) {}

}  // namespace rr
