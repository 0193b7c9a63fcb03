#pragma once
// Every number the automatic alignment decides with, in one place, each with its reason.

#include <cstdint>

namespace rr::align {

// ---- what a sample may be ----
/// Luminance (0..255) below which a pixel counts as black: beyond the fisheye circle, or too
/// dark for its noise to say anything.
inline constexpr float kDarkLuma = 6.0f;
/// Luminance above which a pixel counts as clipped: its true value is unknown.
inline constexpr float kClippedLuma = 250.0f;
/// What is added to a luminance before its logarithm: keeps the noise of dark pixels from
/// weighing like the detail of bright ones.
inline constexpr float kLogOffset = 8.0f;
/// Angle (degrees) kept clear of each lens's rim: the rim's falloff and blur are not the scene.
inline constexpr double kRimMarginDegrees = 2.5;
/// Picture pixels kept clear of the picture's edges.
inline constexpr double kEdgeMarginPixels = 3.0;

// ---- where the samples lie ----
/// Spacing of the candidate samples, in pixels of the level they are picked on.
inline constexpr double kCandidateSpacing = 1.6;
/// The samples kept per pair of shots and level: the candidates of most detail.
inline constexpr int32_t kSamplesPerPair = 4000;
/// The coarsest level is about this many pixels high (it must still show the overlaps' shapes).
inline constexpr int32_t kCoarsestHeight = 180;
/// The finest level fitted is the first one at most this many pixels high: on a 4000 x 3000
/// picture the level of 1500 rows (a pixel there is an eighth of a degree), on smaller
/// pictures the picture itself.
inline constexpr int32_t kFinestHeight = 1600;
/// Points per block of the parallel sums (fixed, so the sums are the same on any number of threads).
inline constexpr int32_t kSamplesPerBlock = 256;

// ---- the search ----
/// How far the headings of shots 2 and 3 are searched at the coarsest level, degrees either side.
inline constexpr double kHeadingSearchDegrees = 8.0;
/// The fields (as factors of the start's distances, both alike) the headings are searched with
/// at the coarsest level: real circular fisheyes cover 180 to 200 degrees or so, each lens its
/// own, and the program's start distances (1.0 / 1.02) stand for about 190. From 1 - steps x
/// step to 1 + steps x step: 0.90 to 1.10.
inline constexpr int32_t kFieldSearchSteps = 10;
inline constexpr double kFieldSearchStep = 0.01;
/// Iterations of the robust least squares at each level.
inline constexpr int32_t kIterationsPerLevel = 12;
/// The least squares stop when no value moves by more than this share of its step.
inline constexpr double kConvergedShare = 0.01;
/// Cauchy weights: residuals this many robust deviations out weigh half.
inline constexpr double kCauchyScale = 2.5;
/// A projection other than the start one is taken only when it lowers the robust cost by
/// this share.
inline constexpr double kProjectionGain = 0.03;

// ---- priors (a value the overlaps barely see stays near its start) ----
/// Standard deviation of the circle's centre, picture pixels.
inline constexpr double kCentrePrior = 3.0;
/// Standard deviation of the darkening's coefficients.
inline constexpr double kVignettingPrior = 0.5;

// ---- the verdict ----
/// Fewer comparable samples than this on the finest level, and the overlaps say too little.
inline constexpr int32_t kFewSamples = 1500;
/// A found heading farther than this from its start (degrees) makes the result doubtful.
inline constexpr double kDoubtfulHeadingDegrees = 15.0;
/// A picture whose mean difference between neighbouring pixels of the coarsest level (in the
/// logarithm of luminance) stays below this shows nothing to align on: blank, or a lens cap.
inline constexpr double kBlankDetail = 0.002;
/// Two pictures whose coarsest levels differ by less than this on average (logarithm of
/// luminance) are the same shot twice: pictures taken 120 degrees apart never agree so well.
inline constexpr double kRepeatedDifference = 0.01;
/// A mismatch after the fit above this (per cent) makes the result doubtful: the overlaps do
/// not show the same scene (a blank or repeated shot).
inline constexpr double kDoubtfulMismatch = 12.0;

}  // namespace rr::align
