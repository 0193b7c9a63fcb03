#pragma once
// Automatic alignment: the positions of Sorvi 2 and 3, the three rotations, the two lens
// distances and the brightness of each Sorvi, found from the three overlaps of the panorama
// (the wrap-around seam at the panorama's edges included); on loaded squares also what the
// stitching takes back of each shot: its fisheye circle off the square's middle (fitted to
// the black beyond the rim) and its pitch and roll.
//
// The search simulates the very steps a user takes by hand — the stitching with the two
// distances, then a fixed rotation of each Sorvi, the placement at (X, Y) — on luminance
// copies of the masters, coarse to fine: reduced copies first, the full-size masters last.
// Its measure is robust: per overlap, the mean absolute difference of relative luminance
// (logarithms, in per cent, so that another exposure is a mere offset) after each overlap's
// mean difference is taken away, over the pixels both Sorvis show (black, clipped and
// painted pixels left out).
// On stitched Sorvis it walks the positions, rotations and distances one line at a time.
// On loaded squares it fits the values of a camera (align_fit.h): the headings and the lens
// field from the overlaps' displacements, then robust least squares over the headings, the
// distances and the pitch and roll of shots 2 and 3 (the Sorvis unturned, at height 0), then
// the whole rig levelled by the scene's upright and flat edges, then the seam blends'
// one-column reads spread over the Sorvis.
// The brightness offsets follow in closed form from the overlaps' mean differences, on top
// of a common level that takes the engine's own brightness bias away (the panorama keeps the
// pictures' brightness). The result is applied with the engine's own operations
// (AcceptDistances, RunStitching, PreviewRotation + FixRotation, PreviewBrightness +
// FixBrightness), so the panorama is what the same values give by hand.

#include <cstdint>
#include <string>

#include "core/engine/engine.h"

namespace rr {

/// The values the alignment searches. `brightnessOffset` is what the brightness fix adds to
/// blue, green and red of each Sorvi (brightness value = 128 - offset); 0 leaves a Sorvi.
/// Applied, it holds the common level too (about -2 on loaded squares: the rounding of the
/// loading and the stitching and the colour adjustment at 127 each brighten the panorama).
struct AlignValues {
    int32_t X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
    float rotation[3] = {0.0f, 0.0f, 0.0f};  ///< degrees, Sorvi 1..3
    float distHorz = 1.0f, distVert = 1.0f;
    int32_t brightnessOffset[3] = {0, 0, 0};
    /// Sub-pixel shifts of Sorvi 2 and 3 (indices 1, 2; right, up) given to their stitching;
    /// found only while the masters are loaded squares (the stitching is part of the
    /// alignment then), 0 otherwise.
    float subPixelX[3] = {0.0f, 0.0f, 0.0f};
    float subPixelY[3] = {0.0f, 0.0f, 0.0f};
    /// What the stitching takes back of each shot (Sorvi 1..3): its fisheye circle off the
    /// square's middle (right, up, pixels) and its tilt (pitch up, roll counter-clockwise,
    /// degrees); found only while the masters are loaded squares, 0 otherwise.
    float centreX[3] = {0.0f, 0.0f, 0.0f};
    float centreY[3] = {0.0f, 0.0f, 0.0f};
    float pitch[3] = {0.0f, 0.0f, 0.0f};
    float roll[3] = {0.0f, 0.0f, 0.0f};
};

/// The values of the engine as they stand (no brightness offset).
AlignValues CurrentAlignValues(const Engine& e);

struct AlignResult {
    AlignValues start;   ///< the engine's values before
    AlignValues found;   ///< the best values of the search
    AlignValues chosen;  ///< what is applied: the found parts that lowered their measure, else the start
    /// On loaded squares: the values that match the overlaps best, before the seam blends'
    /// columns are spread over the Sorvis (`found` holds them spread); else as `found`.
    AlignValues matched;
    /// Overlap mismatch (mean absolute difference of relative luminance in per cent, each
    /// overlap's mean difference taken away) of the start values and of the chosen ones.
    double mismatchBefore = 0.0, mismatchAfter = 0.0;
    /// Mean absolute difference of the overlaps' mean luminances (levels 0..255), before
    /// and after the brightness offsets.
    double levelBefore = 0.0, levelAfter = 0.0;
    bool geometryImproved = false;    ///< positions, rotations or distances changed
    bool brightnessImproved = false;  ///< brightness offsets applied
    int64_t samples = 0;              ///< overlap pixels measured at the finest step
    int32_t evaluations = 0;          ///< measures computed by the search
    bool Improved() const { return geometryImproved || brightnessImproved; }
};

/// Whether the masters still hold the loaded fisheye squares (angular span above 1.0, as
/// after opening a set without the automatic compile): then the stitching is part of the
/// alignment.
bool AlignOnLoadedSquares(const Engine& e);

/// Searches the values; the engine is left unchanged. Needs a set of N >= 16.
AlignResult FindAlignment(const Engine& e);

/// The overlap mismatch of `v` measured on the full-size masters with every `step`-th
/// panorama row and column (0: the grid of FindAlignment's verdict, about 150 rows). A
/// negative value means the overlaps hold too few comparable pixels.
double OverlapMismatch(const Engine& e, const AlignValues& v, int32_t step = 0);

/// Applies `v` with the engine's own operations: positions; on loaded squares, or when a
/// distance changes, AcceptDistances, AssemblePanorama and RunStitching; each non-zero
/// rotation by PreviewRotation and FixRotation of that Sorvi; the brightness offsets by
/// PreviewBrightness and FixBrightness, after which the brightness values read 127 again.
/// Ends with AssemblePanorama; the selected Sorvi and the multi mode are kept.
void ApplyAlignment(Engine& e, const AlignValues& v);

/// FindAlignment, then ApplyAlignment of the chosen values when they differ from the start
/// or the masters are still loaded squares (which always need their stitching).
AlignResult AutoAlign(Engine& e);

/// What an automatic alignment changes in the engine, kept so that one undo step takes it
/// back (the engine's own undo reaches only the placed copies, and the alignment fixes its
/// values into the masters).
struct AlignUndo {
    bool valid = false;
    PixelImage master[3];
    AlignValues values;
    double angularSpan = 1.0;
    int32_t brightness[3] = {127, 127, 127};
    uint64_t afterFingerprint = 0;  ///< the masters right after the alignment
};

/// The engine's masters and values before an alignment.
AlignUndo TakeAlignUndo(const Engine& e);
/// To be called right after the alignment: notes the masters it left.
void NoteAlignmentDone(AlignUndo& u, const Engine& e);
/// Whether `u` still applies: taken, and the masters are those the alignment left.
bool AlignUndoApplies(const AlignUndo& u, const Engine& e);
/// Puts back the masters and the values, placed copies := masters, AssemblePanorama.
void RestoreAlignUndo(Engine& e, const AlignUndo& u);

/// The values in one line: "X2 1001 Y2 0 X3 201 Y3 0 rot 0.00 0.12 -0.30 horz 1.000
/// vert 0.998 brightness +0 -3 +2".
std::string FormatAlignValues(const AlignValues& v);

}  // namespace rr
