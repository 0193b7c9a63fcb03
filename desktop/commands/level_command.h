#pragma once
// Levelling the open set: Tools > Level (from the scene's upright and level edges) and a
// person's drag of the horizon, each the whole panorama turned about a horizontal axis as one
// camera step that one Undo takes back.

#include <QString>

namespace rr {

struct App;
struct LevelOutcome;

/// Measures the turn that levels the current panorama (FindLevel) on a worker thread, its
/// progress bar with Cancel (and Esc), and, when the edges agree on one, turns the rig by it
/// (LevelledCamera) and compiles the set again. A notice box says by how much, or why nothing
/// turned; a cancelled measurement changes nothing and is said in the progress bar.
void LevelCommand(App& app);

/// Turns the whole panorama so that the scene at heading `headingDegrees` (0 at the left edge)
/// moves up by `riseDegrees` (negative: down), the other side of the panorama the opposite
/// way: a turn about the horizontal axis at right angles to that heading (TurnedCamera).
void TurnHorizon(App& app, double headingDegrees, double riseDegrees);

/// The notice's words for a level outcome (`applied`: the panorama was turned).
QString LevelNotice(const LevelOutcome& level);

}  // namespace rr
