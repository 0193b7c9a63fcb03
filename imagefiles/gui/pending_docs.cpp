// PLACEHOLDERS until the logo, save and user settings commands land on main (owner: the
// logo/save helper, branch docs).
#include "imagefiles/gui/logo_dialog.h"

namespace rr {

void StampLogo(App&) {}

}  // namespace rr
