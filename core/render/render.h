#pragma once
// The saved panorama, rendered once from the decoded pictures: every output pixel is mapped
// through the chains of the Sorvis it shows (camera, distances, turns; sub-pixel positions
// included) straight to its shot's picture, sampled once (render/picture_sampler.h), kept in
// floating point, and only then given what the user set, as the engine defines it: the seams
// with their width, morph and Gaussian switches and the painted masks, the brightness and
// normalisation steps of each Sorvi, the colour adjustment, sharpening. The logo is stamped
// by the caller (StampLogoOnto).
//
// The engine's own panorama stays what the user works on; this one has the same geometry
// (each Sorvi read where the placement puts it) without the engine's repeated resampling and
// rounding. Two mends of the engine's chain: a seam reads each Sorvi where the placement put
// it (the engine's seam blends read some of them one column off), and the start values of
// the colour adjustment and brightness (127) change nothing (the engine adds 1 to every
// channel there).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/logo.h"
#include "core/engine/set_plan.h"
#include "core/engine/sorvi_chain.h"
#include "core/image/pixel_image.h"
#include "core/image/progress.h"
#include "core/render/sorvi_grid.h"

namespace rr {

/// The decoded pictures of a set and the window that cuts them.
struct RenderSource {
    std::array<const PixelImage*, 3> pictures{};  ///< by slot (picture 1, 2, 3), rows bottom-up as stored
    SquareFrame frame;
};

/// The values of the engine the render follows.
struct RenderValues {
    int32_t N = 0;
    std::array<SorviChain, 3> chains;  ///< by Sorvi: what each placed copy holds
    int32_t X2 = 0, Y2 = 1, X3 = 0, Y3 = 1;
    int32_t seamIndex = kDefaultSeamIndex;  ///< entry of the seam list: s and the ramp slope
    int32_t morph = 0, gaussian = 0, clearLogic = 0;
    const PixelImage* mask = nullptr;  ///< the engine's imposition mask (W x H words), or none
    int32_t colourRed = 127, colourGreen = 127, colourBlue = 127;
    int32_t sharpenCount = 0;
};

/// The engine's values as they stand (the mask by reference: keep the engine alive).
RenderValues RenderValuesOf(const Engine& e);

/// The values of a planned compile (core/engine/set_plan.h): nothing painted, the colour and
/// brightness at their start.
RenderValues RenderValuesOf(const SetPlan& plan, int32_t N);

struct RenderOptions {
    /// Width of the panorama in pixels (even; height = width / 2); 0 = the engine's 2 N.
    int32_t width = 0;
    /// Also fill `deep` with 16 bits per channel (R, G, B, rows top-down) for a 16-bit file.
    bool deep = false;
    /// Grid step of the places (render/sorvi_grid.h); 0 = from the square's side, so that the
    /// places between the nodes stay within a hundredth of a pixel of the exact ones.
    int32_t gridStep = 0;
    /// When set, the panorama is not kept: each block of rows is handed on as soon as it is
    /// made, from the top: rows `top` to `top + count - 1` counted from the top, `count` rows
    /// of `width` words one after the other, in a buffer that the next block reuses (blocks of
    /// a multiple of 8 rows but the last). A false answer stops the render (cancelled). Not with
    /// `deep` or sharpening, which need the whole panorama.
    std::function<bool(int32_t top, int32_t count, int32_t width, int32_t height, const uint32_t* rows)> bands;
};

struct RenderResult {
    bool ok = false;
    bool cancelled = false;
    std::string reason;          ///< when not ok
    PixelImage image;            ///< the panorama, 8 bits a channel, rows bottom-up
    std::vector<uint16_t> deep;  ///< with RenderOptions::deep: R, G, B of each pixel, rows top-down
};

/// The width of a panorama that keeps the pictures' own resolution at the lens's axis:
/// 2 pi times the pixels per radian there, even, at least 16.
int32_t NativeWidth(const RenderSource& src, const RenderValues& v);

/// Renders the panorama. Rows run in blocks on the worker threads; the bytes equal a serial
/// run's. Fails (ok false, with the reason) on pictures missing or of other sizes than the
/// frame's, or a width that is odd or out of range; throws std::bad_alloc when memory runs out.
/// Reports the fraction of rows done to `progress`; a stop answer ends the render with
/// `cancelled` and nothing kept.
RenderResult RenderPanorama(const RenderSource& src, const RenderValues& v, const RenderOptions& options,
                            Progress& progress = NoProgress());

/// The logo band made for a panorama `width` wide: `height` rows of `width` words, row 0 the
/// panorama's bottom row (rows bottom-up, as the panorama's); none (height 0) when no logo is
/// applied.
struct LogoRows {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> words;
    const uint32_t* Row(int32_t y) const { return words.data() + size_t(y) * size_t(width); }
};
LogoRows LogoRowsFor(const LogoState& logo, int32_t width);

/// Stamps the logo band onto a panorama of any width (the band made for that width).
void StampLogoOnto(PixelImage& panorama, const LogoState& logo, std::vector<uint16_t>* deep = nullptr);

}  // namespace rr
