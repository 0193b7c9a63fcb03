#pragma once
// Writing the placed copies of the Sorvis into the panorama, with the colour adjustment; moving
// Sorvis 2 and 3; their places kept in the settings record.

#include <cstdint>
#include <string>

#include "core/engine/engine.h"
#include "core/settings/settings.h"

namespace rr {

/// offsetRed/Green/Blue := 128 - colour value (the start value 127 adds 1).
void ColourOffsets(Engine& e);

/// Adds per-channel offsets to the blue, green and red bytes of a pixel word with signed
/// 16-bit saturation, narrowed with unsigned saturation; the X byte passes unchanged.
uint32_t AddOffsets(uint32_t pixel, int32_t blue, int32_t green, int32_t red);

/// dst[i] := AddOffsets(src[i], blue, green, red) for i in [0, count), four words at a time.
void AddOffsetsToRun(uint32_t* dst, const uint32_t* src, int32_t count, int32_t blue, int32_t green, int32_t red);

/// Sorvi 1 wraps: its columns 0..half-1 go to W-half.., its columns half..N-2 to 0..
/// (column N-1 is not placed). Rows map one to one.
void PlaceSorvi1(Engine& e);
/// Sorvi 2 / 3 at (X, Y): source column xs (1..N-1), row ys go to panorama (X+xs-1, Y+ys)
/// when that lies in columns 2..W-1 and rows 2..H-1; other targets are skipped.
void PlaceSorvi2(Engine& e);
void PlaceSorvi3(Engine& e);

/// Panorama rows [r0, r1) of PlaceSorvi1, PlaceSorvi2 and PlaceSorvi3 in that order, with the
/// offsets as they stand (ColourOffsets first); the three over all rows give the same bytes.
void PlaceSorvisRows(Engine& e, int32_t r0, int32_t r1);

/// Moves the selected Sorvi 2 or 3 sideways by `dx` panorama columns; in multi mode the
/// other one moves along. Sorvi 1 does not move.
void MoveSideways(Engine& e, int32_t dx);
/// Moves the selected Sorvi 2 or 3 by `dy` rows (up for positive dy, rows counting upwards).
void MoveUpDown(Engine& e, int32_t dy);

// ---- the places in the settings record ----

/// Stores the current places of Sorvi 2 and 3 as offsets from their nominal start places:
/// `xPosSorvi3` = nint(X3 - N/6), `xPosSorvi2` = nint(X2 - (N - N/6)), exact divisions.
void CapturePlacement(Settings& settings, const Engine& engine);

/// CapturePlacement, then writes the live record to `path`. Returns false, with the reason in
/// `error` when given, when the file could not be written (the placement is captured all the
/// same). The caller plays the sound MOUSE whatever the result.
bool SaveUserSettings(Settings& settings, const Engine& engine, const std::string& path, std::string* error = nullptr);

}  // namespace rr
