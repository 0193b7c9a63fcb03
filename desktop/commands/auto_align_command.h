#pragma once
// Tools > Auto align: the Sorvis aligned from their overlaps, taken back by one Undo.

namespace rr {

struct App;

/// Runs any pending full step, then the automatic alignment of the loaded set, with
/// " Auto align" in the progress label while it searches and its outcome there afterwards.
/// The values found land where the hand-made ones do (positions, rotations and distances
/// fixed into the Sorvis, brightness fixed); the positions are captured into the live
/// settings as the tools panel's save button does.
void AutoAlignCommand(App& app);

/// The Undo command: takes the last automatic alignment back when nothing has changed the
/// Sorvis since; otherwise the engine's own undo of the previews. Returns true when it took
/// an alignment back.
bool UndoAutoAlign(App& app);

}  // namespace rr
