// PLACEHOLDER until the fisheye set dialog lands on main (owner: gui-open).
#include "imagefiles/gui/set_dialog.h"

namespace rr {

int32_t LoadFisheyeSet(App&) { return 1; }

}  // namespace rr
