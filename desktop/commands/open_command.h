#pragma once
// The Open Fisheyes command: the fisheye set dialog, the first creation of the strip and
// viewer windows, and the after-load steps that give the first panorama.

namespace rr {

struct App;

/// Command 402.
void OpenFisheyes(App& app);

}  // namespace rr
