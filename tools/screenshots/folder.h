#pragma once
// The folder the screenshot scenes write their pictures into: RERIRADI_SCREENSHOTS, which
// main() has checked and created before any scene runs.

#include <QString>

namespace rr {

inline QString ShotFolder() { return qEnvironmentVariable("RERIRADI_SCREENSHOTS"); }

}  // namespace rr
