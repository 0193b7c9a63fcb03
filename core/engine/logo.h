#pragma once
// The logo band: a banner picture scaled to the panorama's full width that replaces the
// panorama's bottom rows in every view and every saved file.

#include <cstdint>
#include <vector>

#include "core/engine/engine.h"

namespace rr {

struct LogoState {
    int32_t width = 0;  ///< logo picture last picked, pixels; 0 when none
    int32_t height = 0;
    std::vector<uint32_t> pixels;  ///< width x (height + 2) words, rows bottom-up, two zero rows after

    std::vector<uint32_t> band;  ///< the band last applied: bandWidth x bandHeight words, rows bottom-up
    int32_t bandWidth = 0;
    int32_t bandHeight = 0;

    /// The picture the band was made from, kept so that the band can be made again for a
    /// panorama of another width (a later set of another picture size).
    int32_t sourceWidth = 0, sourceHeight = 0;
    std::vector<uint32_t> source;
};

/// A banner logo is more than twice as wide as it is high (width / height > 2).
bool IsBannerLogo(int32_t width, int32_t height);

/// Band height for a logo on a panorama `panoramaWidth` wide: nint(logoHeight / s) with
/// s = logoWidth / panoramaWidth in single precision.
int32_t LogoBandHeight(int32_t logoWidth, int32_t logoHeight, int32_t panoramaWidth);

/// Takes the logo picture: the first width x (height + 2) words of `picture` (which carries
/// at least two zero rows after its nominal height).
void PickLogo(LogoState& logo, const PixelImage& picture);

/// Forgets the picked picture (the band applied before stays).
void ForgetLogo(LogoState& logo);

/// Forgets the picked picture and the band.
void ClearLogo(LogoState& logo);

/// Makes the band from the picked picture for the engine's panorama width (uniform-scale
/// transform), without assembling. Nothing happens when no picture is picked.
void BuildLogoBand(Engine& e, LogoState& logo);

/// Makes the band, assembles the panorama and stamps the band onto it.
void ApplyLogo(Engine& e, LogoState& logo);

/// Copies the band over the panorama's bottom rows. A band made for another panorama
/// width is made again from its picture first; a band higher than the panorama is cut to
/// the panorama's height.
void StampLogo(Engine& e, LogoState& logo);

/// StampLogo with the logo the engine holds (Engine::logo), when it holds one: called where
/// a panorama is finished, so that its bytes never depend on a view being attached.
void StampHeldLogo(Engine& e);

}  // namespace rr
