#pragma once
// The resampling engine (four projection models, 4 x 4 cubic Lagrange sampling) and the two
// nearest-neighbour previews of the projection and the rotation.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/engine/engine.h"
#include "core/engine/sorvi_turn.h"
#include "core/image/progress.h"
#include "core/settings/camera_values.h"

namespace rr {

/// One resampling job. Pixels are 32-bit words (B, G, R, X), rows bottom-up. Row lengths are
/// in bytes and may be shorter than 4 x width: then a row's last pixels are those of the
/// next row (the logo overlay asks for that). `dstWords` / `srcWords` are the words that may
/// be touched from `dst` / `src`; nothing outside them is ever read or written.
struct TransformRequest {
    int32_t dstWidth = 0, dstHeight = 0, dstRowBytes = 0;
    uint32_t* dst = nullptr;
    size_t dstWords = 0;
    int32_t srcWidth = 0, srcHeight = 0, srcRowBytes = 0;
    const uint32_t* src = nullptr;
    size_t srcWords = 0;
    /// The projection model: 0 projection, 1 rotation by `degrees`, 2 the engine's loading
    /// scale, 4 the uniform `scale`.
    int32_t model = kModelProjection;
    float degrees = 0.0f;  ///< rotation of model 1, degrees counter-clockwise
    float scale = 1.0f;    ///< uniform scale of model 4
    /// Sub-pixel shift of the destination picture (right, up), in pixels: the result shows
    /// the source moved by this much. 0 (the rule) leaves every step as it is.
    float shiftX = 0.0f, shiftY = 0.0f;
    /// Where the centre of the source's picture lies off the source's middle (right, up), in
    /// pixels: model 0 maps about this point (a fisheye circle cut off-centre). 0 (the rule)
    /// leaves every step as it is.
    float centreX = 0.0f, centreY = 0.0f;
    /// Tilt of the shot for model 0, degrees: `pitch` up about its right-hand axis, then
    /// `roll` counter-clockwise about its axis as seen in the picture (the shot is taken
    /// back: each ray is turned into the shot's own frame before it meets the fisheye). 0 (the
    /// rule) leaves every step as it is.
    float pitch = 0.0f, roll = 0.0f;
    /// The lens's projection for model 0 (core/engine/camera_model.h: the normalised radius
    /// g(alpha) takes the angle's place). Equidistant (the rule) leaves every step as it is.
    LensProjection projection = LensProjection::kEquidistant;
    /// The shot's exposure and the lens's darkening for model 0, taken back by multiplying
    /// each sample by its photometric factor before it is rounded. 1 and 0 (the rule) leave
    /// every step as it is.
    float exposure = 1.0f;
    float vignetting[2] = {0.0f, 0.0f};
};

/// A request covering two whole pictures (the spare rows count as touchable room).
TransformRequest WholeImageRequest(const PixelImage& src, PixelImage& dst);

/// The logo band request: the destination is `panoramaWidth` + 4 wide and `bandHeight`
/// rows of 4 x panoramaWidth bytes in `buffer`; the source is logoWidth + 4 wide and
/// `logoHeight` rows of 4 x logoWidth bytes in `logo` (which carries two zero rows behind
/// the picture); scale = logoWidth / panoramaWidth. Rows read and write on into the next
/// row, so TransformImage runs it serially.
TransformRequest LogoBandRequest(const uint32_t* logo, size_t logoWords, int32_t logoWidth, int32_t logoHeight,
                                 uint32_t* buffer, size_t bufferWords, int32_t panoramaWidth, int32_t bandHeight,
                                 float scale);

/// Resamples the source into the destination through the request's projection model.
/// Pixels whose 4 x 4 source neighbourhood is not inside the source keep their value;
/// otherwise B, G, R are written and X is kept. Reports the fraction of rows done every 64
/// rows to `progress` on the calling thread; returns false when it answered stop (the
/// destination then holds some rows written and must be thrown away). Rows run on several
/// threads when they do not overlap; the result is the same as the serial one.
bool TransformImage(Engine& e, const TransformRequest& req, Progress& progress = NoProgress());

/// TransformImage for `count` pairs of the same sizes (each source and destination apart from
/// every other pair's): each row's mapping is computed once and sampled from every pair's
/// source, the same bytes as one TransformImage per pair in turn. Progress is reported over
/// the rows once. Pairs of different sizes run one after the other. False when stopped.
bool TransformImages(Engine& e, const TransformRequest* reqs, int32_t count, Progress& progress = NoProgress());

/// The cubic Lagrange weights for a fraction t in [-0.5, 0.5], for the columns (or rows)
/// x0 .. x0 + 3 of the neighbourhood: {w0, w1, w2, w3}.
std::array<float, 4> LagrangeWeights(float t);

/// The channel byte for a weighted sum `total`: k = nint(total); 0 below 0 (and for k = 0),
/// 255 from 255 up, otherwise the even one of k and k + 1 (through the clamp table).
uint8_t ClampChannel(float total);

/// Model 0 mapping of a destination offset (dx, dy) in pixels to a source offset (u, v).
void ProjectOffset(const Engine& e, float dx, float dy, float& u, float& v);

/// Nearest-neighbour projection preview of all three Sorvis (master -> placed copy), then
/// AssemblePanorama.
void PreviewProjection(Engine& e);

/// The turn the user set up: the selected Sorvi (all three in multi mode) by its angle.
SorviTurn SelectedTurn(const Engine& e);

/// Nearest-neighbour rotation preview of `turn`, master -> placed copy; then AssemblePanorama.
/// Raised as EngineWork::RotationPreview.
void PreviewRotation(Engine& e, const SorviTurn& turn);

}  // namespace rr
