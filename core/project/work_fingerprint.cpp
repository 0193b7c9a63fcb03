/*
 * Folds an engine's work into one 64-bit number: the master and placed pictures, the panorama
 * without its logo band rows, the mask, the logo band, a chosen set of ProjectValues including
 * both chains of each Sorvi, and the camera values as text. Hash mixes each 64-bit word into one
 * running state, so the order of words matters and equal inputs give equal results.
 */
#include "core/project/work_fingerprint.h"

#include <algorithm>
#include <cstring>

#include "core/project/project_file.h"

namespace rr {

namespace {

struct Hash {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void Word(uint64_t w) {
        // The state is mixed with shifted copies of itself and then multiplied, so each word's
        // effect spreads through all 64 bits.
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    }
    // The length comes first, so neighbouring arrays cannot run together. Pixels are packed two to
    // a word; with n = 5 the words are (0,1), (2,3), then 4 alone.
    void Words(const uint32_t* p, size_t n) {
        Word(n);
        size_t i = 0;
        for (; i + 1 < n; i += 2) Word(uint64_t(p[i]) | uint64_t(p[i + 1]) << 32);
        if (i < n) Word(p[i]);
    }
    // The bit pattern is hashed, so 0.0f and -0.0f count as different.
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Chain(const SorviChain& c) {
        Word(uint64_t(c.slot));
        Word(c.steps.size());
        for (const ChainStep& s : c.steps) {
            Word(uint64_t(s.kind));
            // Every field is hashed whatever the step's kind.
            for (float f : {s.scaleX, s.scaleY, s.radiansPerPixel, s.halfPi, s.horzLensScale, s.vertLensScale, s.shiftX,
                            s.shiftY, s.centreX, s.centreY, s.pitch, s.roll, s.exposure, s.vignetting[0],
                            s.vignetting[1], s.degrees, s.gains[0], s.gains[1], s.gains[2]})
                Float(f);
            Word(uint64_t(s.projection));
            Word(uint64_t(s.preview));
            Word(uint64_t(uint32_t(s.brightness)));
        }
    }
};

}  // namespace

uint64_t WorkFingerprint(const Engine& e, const LogoState& logo) {
    Hash h;
    for (int k = 0; k < 3; ++k) {
        h.Words(e.master[k].pixels.data(), e.master[k].pixels.size());
        h.Words(e.placed[k].pixels.data(), e.placed[k].pixels.size());
    }
    // For a band height of 40 and a panorama width of 1000, the first 40000 pixels are skipped.
    // The row count is clamped to the panorama's height and the skip to its pixel count, and
    // nothing is skipped when the band is empty; the band itself is hashed below.
    const size_t bandRows = logo.band.empty() ? 0 : size_t(std::clamp(logo.bandHeight, 0, e.panorama.height));
    const size_t skip = std::min(bandRows * size_t(std::max(e.panorama.width, 0)), e.panorama.pixels.size());
    h.Words(e.panorama.pixels.data() + skip, e.panorama.pixels.size() - skip);
    h.Words(e.mask.pixels.data(), e.mask.pixels.size());
    h.Words(logo.band.data(), logo.band.size());
    const ProjectValues v = CaptureProjectValues(e);
    for (int k = 0; k < 3; ++k) {
        for (float f : {v.rotation[k], v.subPixelX[k], v.subPixelY[k], v.centreX[k], v.centreY[k], v.tiltPitch[k],
                        v.tiltRoll[k], v.stitchExposure[k], v.rampSlope[k]})
            h.Float(f);
        h.Word(uint64_t(uint32_t(v.brightness[k])));
        h.Chain(v.masterChain[k]);
        h.Chain(v.placedChain[k]);
    }
    for (float f : {v.distHorz, v.distVert, SeamWidthOfIndex(v.seamIndex), v.loadScaleX, v.loadScaleY}) h.Float(f);
    for (int32_t i : {v.X2, v.Y2, v.X3, v.Y3, v.colourRed, v.colourGreen, v.colourBlue, v.clearLogic, v.gaussian,
                      v.morphMode, v.sharpenCount})
        h.Word(uint64_t(uint32_t(i)));
    // The camera values go in as their formatted text, length first and then one word per byte.
    h.Word(FormatCameraValues(v.camera).size());
    for (char c : FormatCameraValues(v.camera)) h.Word(uint64_t(uint8_t(c)));
    return h.h;
}

}  // namespace rr
