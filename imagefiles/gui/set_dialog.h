#pragma once
// The fisheye set dialog and the loading of a set, slot by slot.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Runs the fisheye set dialog; returns 1 when nothing was loaded (cancelled, or a slot could
/// not be loaded), -1 when a set was loaded.
int32_t LoadFisheyeSet(App& app);

}  // namespace rr
