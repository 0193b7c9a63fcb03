#pragma once
// Laying the square window over the fisheye circle and cutting the source square.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Positions the fisheye circle of slot 1..3 (the dialog for slot 1) and cuts the source square;
/// returns 0 when the user abandoned the positioning.
int32_t PositionFisheye(App& app, int32_t slot);

}  // namespace rr
