#pragma once
// Brightness per Sorvi, the normalisation of the three Sorvis against each other, and the
// reset of the global colour adjustment (which the placement and the seams add).

#include <cstdint>

#include "core/engine/engine.h"

namespace rr {

/// Tools panel trackbar identifiers the colour operations set through EngineHooks::panelSlider.
inline constexpr int32_t kSliderBrightness1 = 599;  ///< 600 and 601 follow for Sorvi 2 and 3
inline constexpr int32_t kSliderRed = 490;
inline constexpr int32_t kSliderGreen = 491;
inline constexpr int32_t kSliderBlue = 492;

/// Gain constant of the normalisation: each channel is drawn to 0.37 x the sum of the three
/// Sorvis' band means (1.11 x their average).
inline constexpr float kNormalizeGain = 0.37f;

/// Adds the brightness offset d (128 - brightness value) to blue, green and red of a pixel
/// word with signed 16-bit saturation, narrowed with unsigned saturation; X is kept.
uint32_t AddBrightness(uint32_t pixel, int32_t d);

/// Placed copy of Sorvi i (1..3) := its master with the offset 128 - brightness[i - 1];
/// sets the brightness sliders 599..601 to the three values; AssemblePanorama.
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

/// Colour adjustment red, green, blue := 127 and the sliders 490..492 with them.
void ResetColourAdjustment(Engine& e);

}  // namespace rr
