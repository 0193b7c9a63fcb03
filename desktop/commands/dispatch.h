#pragma once
// The main window's command dispatcher and the commands' shared steps.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

/// Runs the command of that identifier (menu entry, accelerator or toolbar button). Ignored
/// entirely while the busy flag is set; otherwise plays MOUSE first. Unknown identifiers do
/// nothing.
void Dispatch(App& app, int32_t command);
/// The main window's close box: unless busy or already asking, asks "Are you sure?" and on
/// Yes runs ExitSequence.
void SystemClose(App& app);
/// The viewer picture size of a `viewerSize` index 1..6 (false outside).
bool ViewerSizeOf(int32_t index, int32_t& width, int32_t& height);
void RefreshCheckMarks(App& app);
void ApplyViewerSize(App& app);
void EnableLoadedCommands(App& app);
void UpdateAllWindows(App& app);
void ExitSequence(App& app);
/// Runs the engine's deferred recompile (the step still pending for the last kind of
/// adjustment in the automatic compile mode) on the progress label; false when it was
/// cancelled (the engine as it was).
bool RunDeferredRecompile(App& app);

}  // namespace rr
