#pragma once
// Automatic alignment: the camera values of a set found from its three overlaps, on the
// decoded pictures themselves, through the one camera model (core/engine/camera_model.h):
// the headings, pitches and rolls of shots 2 and 3 against shot 1, the lens's projection,
// distances and circle centre, each shot's exposure and the lens's darkening towards the rim.
//
// The steps (align.cpp): the logarithm of each picture's luminance, halved level by level;
// the headings of shots 2 and 3 searched on the coarsest level, for each lens projection and a
// range of fields; then, level by level down to the pictures' own size (or a level of at most
// 1600 rows), robust least squares over the samples of most detail in each overlap (the lens's
// projection chosen among the four on the way); the overlap mismatch of
// the start and of the fit compared at the end — a fit that does not lower it is not taken.
//
// The alignment is a client of the engine: it reads pictures and settings and returns camera
// values; applying them is an ordinary compile with those values.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/engine/square_frame.h"
#include "core/image/pixel_image.h"
#include "core/image/progress.h"
#include "core/settings/settings.h"

namespace rr {

struct AlignInput {
    std::array<const PixelImage*, 3> pictures{};  ///< the decoded pictures by slot, as stored
    SquareFrame frame;                            ///< the square window of the set
    Settings settings;                            ///< the start: live record and camera values
    /// Fit the lens's projection too (else the start's stays).
    bool fitProjection = true;
};

struct AlignOutcome {
    bool ran = false;        ///< the search ran to its end (not cancelled, pictures usable)
    bool cancelled = false;  ///< stopped by the progress answer
    bool improved = false;   ///< the fit matches the overlaps better than the start
    Settings start;          ///< the start's record and camera values
    /// What to compile with: the fitted values when they match better, else the start's values
    /// with every shot placed by the camera model (its heading and tilt, not the engine's start
    /// places); the start unchanged when the search is doubtful or did not run.
    Settings found;
    /// Overlap mismatch: mean absolute difference of log luminance over the overlaps' samples,
    /// per cent (each overlap's mean difference taken away), of the start and of the fit.
    double mismatchBefore = 0.0, mismatchAfter = 0.0;
    /// Mean absolute difference of the overlaps' mean luminance, per cent, before and after
    /// (what exposure and darkening take back).
    double levelBefore = 0.0, levelAfter = 0.0;
    /// The whole panorama's turn from the start to the fit (the turn of its frame, shot 1's:
    /// rig.h WholeTurn) and the tilt of its up direction, degrees.
    double turnDegrees = 0.0, tiltDegrees = 0.0;
    /// How far each shot turned from the start to the fit, degrees (shot 1: the panorama's turn).
    double shotTurnDegrees[3] = {0.0, 0.0, 0.0};
    int64_t samples = 0;                      ///< comparable samples on the finest level
    bool fewSamples = false;                  ///< the overlaps hold too few comparable pixels to say much
    bool doubtful = false;                    ///< the result is suspect (see `doubt`)
    std::string doubt;                        ///< why, in words
    double projectionCost[4] = {0, 0, 0, 0};  ///< robust cost of each projection tried (0: not tried)
};

/// Searches the camera values (stage "Aligning"). Nothing is changed but the outcome. Needs
/// pictures of the frame's size and a square of at least 64 pixels; otherwise `ran` is false
/// with `doubt` set. A stop answered by `progress` ends the search with `cancelled` (the start
/// stays).
AlignOutcome FindCameraAlignment(const AlignInput& input, Progress& progress = NoProgress());

/// The outcome in lines for a person: what changed, the whole panorama's turn, the mismatch
/// and the level difference before and after, and any warning.
std::string AlignmentReport(const AlignOutcome& outcome);

}  // namespace rr
