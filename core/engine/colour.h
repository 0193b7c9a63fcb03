#pragma once
// Brightness per Sorvi, the normalisation of the three Sorvis against each other, and the
// reset of the global colour adjustment (which the placement and the seams add).

#include <cstdint>

#include "core/engine/engine.h"

namespace rr {

/// The values the user adjusts with a slider: the brightness of each Sorvi and the colour
/// adjustment of the whole panorama (each 0..255, 127 at the start).
enum class AdjustedValue { Brightness1, Brightness2, Brightness3, Red, Green, Blue };

/// The engine's value behind an adjustment.
int32_t& ValueOf(Engine& e, AdjustedValue v);

/// Whether the value is a Sorvi's brightness (previewed per Sorvi) rather than a colour.
inline constexpr bool IsBrightness(AdjustedValue v) { return v <= AdjustedValue::Brightness3; }

/// Gain constant of the normalisation: each channel is drawn to 0.37 x the sum of the three
/// Sorvis' band means (1.11 x their average).
inline constexpr float kNormalizeGain = 0.37f;

/// Adds the brightness offset d (128 - brightness value) to blue, green and red of a pixel
/// word with signed 16-bit saturation, narrowed with unsigned saturation; X is kept.
uint32_t AddBrightness(uint32_t pixel, int32_t d);

/// Placed copy of Sorvi i (1..3) := its master with the offset 128 - brightness[i - 1];
/// reports the three brightness values (brightnessChanged); AssemblePanorama.
/// Any other i does nothing.
void PreviewBrightness(Engine& e, int32_t i);

/// Adds each Sorvi's brightness offset into its master in place, then AssemblePanorama.
/// The callers reset the brightness values to 127 afterwards.
void FixBrightness(Engine& e);

/// Equalises the three Sorvis channel by channel from the band of their top 201 rows and
/// columns 199..N-201: fix = 0 works on the placed copies, fix = 1 on the masters and then
/// copies them (spare rows included) into the placed copies. Ends with AssemblePanorama.
/// With N <= 400 (no band) or a band mean of 0 the pictures stay as they are.
void Normalize(Engine& e, int32_t fix);

/// Colour adjustment red, green, blue := 127, reported through colourChanged.
void ResetColourAdjustment(Engine& e);

}  // namespace rr
