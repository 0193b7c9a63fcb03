/*
 * Turns a picked banner picture into a band as wide as the panorama and copies it over the
 * panorama's first stored rows, which are its bottom rows because rows run bottom-up. PickLogo
 * copies the picture in. BuildLogoBand keeps a copy of it as the source and scales it with the
 * uniform-scale transform. StampLogo then overwrites the panorama with the band. The kept source
 * lets StampLogo make the band again when W has changed, even after ForgetLogo. StampLogo does
 * nothing until a band has been built.
 */
#include "core/engine/logo.h"

#include <algorithm>
#include <cstring>

#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"

namespace rr {

// Example: 601 x 300 is a banner and 600 x 300 is not. The int64 product keeps 2 * height from
// overflowing.
bool IsBannerLogo(int32_t width, int32_t height) {
    // width / height > 2, decided exactly in integers.
    return height > 0 && static_cast<int64_t>(width) > 2 * static_cast<int64_t>(height);
}

namespace {

// Logo pixels per panorama pixel, e.g. logo 800 wide on W 2000 gives 0.4; callers keep
// panoramaWidth above 0.
float LogoScale(int32_t logoWidth, int32_t panoramaWidth) {
    return static_cast<float>(logoWidth) / static_cast<float>(panoramaWidth);
}

// Makes a band panoramaWidth wide from a logo picture (width x (height + 2) words).
void MakeBand(Engine& e, const std::vector<uint32_t>& logoPixels, int32_t logoWidth, int32_t logoHeight,
              std::vector<uint32_t>& band, int32_t& bandWidth, int32_t& bandHeight) {
    band.clear();
    bandWidth = bandHeight = 0;
    const int32_t W = e.W;
    if (logoWidth <= 0 || logoHeight <= 0 || W <= 0) return;
    const float s = LogoScale(logoWidth, W);
    // Example: logo height 200 with s 0.4 gives 500 band rows.
    const double rows = static_cast<double>(logoHeight) / static_cast<double>(s);
    const int32_t hb = nint(rows);
    if (hb <= 0) return;
    // Five bytes of room per band pixel: the rows of the transform run a little past the band.
    const int64_t bufferBytes = nint(rows * static_cast<double>(W) * 5.0);
    // Rounds the byte count up to whole words.
    const size_t bufferWords = static_cast<size_t>(std::max<int64_t>(bufferBytes, 0) + 3) / 4;
    // At least W x hb words, so the transform's target always holds the full band; e.g. 500 rows,
    // W 2000: 1,250,000 words.
    std::vector<uint32_t> buffer(std::max(bufferWords, static_cast<size_t>(W) * static_cast<size_t>(hb)), 0u);

    TransformRequest req = LogoBandRequest(logoPixels.data(), logoPixels.size(), logoWidth, logoHeight, buffer.data(),
                                           buffer.size(), W, hb, s);
    req.model = kModelUniformScale;
    TransformImage(e, req);

    // Only 4 bytes per band pixel are kept, e.g. 1,000,000 words, never more than the buffer
    // holds.
    const int64_t bandBytes = nint(rows * static_cast<double>(W) * 4.0);
    const size_t words = std::min(buffer.size(), static_cast<size_t>(std::max<int64_t>(bandBytes, 0)) / 4);
    band.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(words));
    bandWidth = W;
    bandHeight = static_cast<int32_t>(words / static_cast<size_t>(W));
}

}  // namespace

// Uses the same formula as MakeBand's row count, so the height is known before a band is built.
int32_t LogoBandHeight(int32_t logoWidth, int32_t logoHeight, int32_t panoramaWidth) {
    if (logoWidth <= 0 || panoramaWidth <= 0) return 0;
    return nint(static_cast<double>(logoHeight) / static_cast<double>(LogoScale(logoWidth, panoramaWidth)));
}

void PickLogo(LogoState& logo, const PixelImage& picture) {
    logo.width = picture.width;
    logo.height = picture.height;
    // Two rows of room after the nominal height; a shorter picture leaves the rest zero.
    const size_t words =
        static_cast<size_t>(std::max(0, picture.width)) * static_cast<size_t>(std::max(0, picture.height) + 2);
    logo.pixels.assign(words, 0u);
    std::memcpy(logo.pixels.data(), picture.pixels.data(), std::min(words, picture.pixels.size()) * 4);
}

// Band and source stay, so StampLogo goes on stamping.
void ForgetLogo(LogoState& logo) {
    logo.width = logo.height = 0;
    logo.pixels.clear();
}

// After this, StampLogo does nothing until a new band is built.
void ClearLogo(LogoState& logo) {
    ForgetLogo(logo);
    logo.band.clear();
    logo.bandWidth = logo.bandHeight = 0;
    logo.source.clear();
    logo.sourceWidth = logo.sourceHeight = 0;
}

void BuildLogoBand(Engine& e, LogoState& logo) {
    if (logo.pixels.empty() || logo.width <= 0 || logo.height <= 0) return;
    // Copied, so that the band can still be made again after ForgetLogo clears pixels.
    logo.source = logo.pixels;
    logo.sourceWidth = logo.width;
    logo.sourceHeight = logo.height;
    MakeBand(e, logo.source, logo.sourceWidth, logo.sourceHeight, logo.band, logo.bandWidth, logo.bandHeight);
}

// Assembly rewrites the whole panorama, so the band is stamped after it to stay on top.
void ApplyLogo(Engine& e, LogoState& logo) {
    if (logo.pixels.empty()) return;
    BuildLogoBand(e, logo);
    AssemblePanorama(e);
    StampLogo(e, logo);
    e.events->PanoramaChanged();
}

void StampLogo(Engine& e, LogoState& logo) {
    if (logo.band.empty()) return;
    // Example: a later set of another picture size changes W, and the stale band is made again.
    if (logo.bandWidth != e.W) {
        MakeBand(e, logo.source, logo.sourceWidth, logo.sourceHeight, logo.band, logo.bandWidth, logo.bandHeight);
        if (logo.band.empty()) return;
    }
    const int32_t rows = std::min(logo.bandHeight, e.panorama.height);
    const size_t words = static_cast<size_t>(rows) * static_cast<size_t>(e.W);
    // When either buffer is too short, nothing is stamped.
    if (words > e.panorama.pixels.size() || words > logo.band.size()) return;
    std::memcpy(e.panorama.pixels.data(), logo.band.data(), words * 4);
}

void StampHeldLogo(Engine& e) {
    if (e.logo) StampLogo(e, *e.logo);
}

}  // namespace rr
