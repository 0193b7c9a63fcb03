#pragma once
// Tools > Auto align: the camera values of the open set found from its three overlaps, on the
// decoded pictures, by the same search as the command line's --auto-align; taken back by one
// Undo (commands/camera_step.h).

#include <QString>

#include <string>

namespace rr {

struct App;
struct AlignOutcome;

/// Runs any pending full step, then the search (started from the lens picture 1's EXIF names
/// where the lens database knows it and the set has no camera values of the user's) on a
/// worker thread, its progress in the main window's progress bar with Cancel (and Esc). A
/// better match is applied as one camera step (values, distances, the set compiled again);
/// anything else changes nothing. The outcome is said in a notice box; a cancelled search
/// only in the progress bar.
void AutoAlignCommand(App& app);

/// The notice's words for an outcome: what happened, the lens the database named as the
/// search's start (`lensFromDatabase`, when not empty), the overlap mismatch before and after,
/// and, when applied, the brightness difference, the whole panorama's turn, the lens.
QString AlignmentNotice(const AlignOutcome& outcome, bool applied, const std::string& lensFromDatabase = {});

}  // namespace rr
