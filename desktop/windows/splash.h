#pragma once
// The splash screen shown once at start-up: the sea picture stirred by a timer, sparks on the
// water, the sound of the sea and now and then a breaking wave. "Enter" goes on to the
// program; the close box ends it.

#include <cstdint>
#include <random>

#include "core/image/pixel_image.h"

namespace rr {

struct App;

/// Shows the splash and returns when it has closed: 0 when the user pressed "Enter", 1 when
/// the user closed it with its close box (the program then ends).
int32_t ShowSplash(App& app);

/// One step of the water animation over the display picture (rows bottom-up): rows of the
/// source copy shifted by a random row, and five short red glints on the sea.
/// `display` and `source` have the same size.
void SplashWaterStep(PixelImage& display, const PixelImage& source, std::mt19937& rng);

}  // namespace rr
