#pragma once
// Emptying the working images when a new set starts loading.

namespace rr {

struct App;

/// Once the views exist: fills the masters and placed copies of the three Sorvis, the
/// panorama and the imposition mask with zero bytes, then repaints the strip window, the
/// viewer and the main window, letting pending events be processed after each.
void ClearWorkingImages(App& app);

}  // namespace rr
