#pragma once
// The Open Fisheyes command: the fisheye set dialog, the first creation of the strip and
// viewer windows, and the after-load steps that give the first panorama.

namespace rr {

struct App;

/// Command 402.
void OpenFisheyes(App& app);

/// What an opening does around the engine, for the other ways a set comes in (a project):
/// the strip and viewer windows made on the first set, and the size label, strip zoom and
/// views brought to a set of pictures `width` x `height`.
void EnsureViews(App& app);
void ShowSetSize(App& app, int width, int height);

}  // namespace rr
