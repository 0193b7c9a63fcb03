/*
 * Brightness and normalisation pass every pixel through per-byte lookup tables built once per
 * call, one table per channel, through MapChannels. Each change made to a Sorvi's pixels appends a
 * matching ChainStep to that Sorvi's master or placed chain, so the chain keeps describing what
 * the image holds. PreviewBrightness writes only the placed copies from the masters, while
 * FixBrightness and Normalize with fix = 1 change the masters. Every operation except ValueOf,
 * AddBrightness and ResetColourAdjustment ends with AssemblePanorama.
 */
#include "core/engine/colour.h"

#include <array>

#include "core/engine/pipeline.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

using ByteTable = std::array<uint8_t, 256>;

/// v + d for every byte value v, with the 16-bit lane saturation and byte narrowing.
ByteTable OffsetTable(int32_t d) {
    ByteTable t{};
    // The offset is clamped to 16 bits first, each sum again, then to a byte. For example, d = 28
    // (brightness 100) maps 240 to 255 and 0 to 28, and d = -100 maps 50 to 0.
    const int32_t d16 = SatS16(d);
    for (int32_t v = 0; v < 256; ++v) t[size_t(v)] = SatU8(SatS16(v + d16));
    return t;
}

/// dst rows 0..N-1 := src rows through the per-channel tables (blue, green, red); X kept.
/// dst may be src.
void MapChannels(const PixelImage& src, PixelImage& dst, const ByteTable& tb, const ByteTable& tg,
                 const ByteTable& tr) {
    const int32_t w = src.width;
    // Row blocks may run in parallel. Writing into src itself works because each pixel word is
    // read before its own word is written, and no other pixel is read.
    ForEachRowBlock(0, src.height, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint32_t* in = src.Row(y);
            uint32_t* out = dst.Row(y);
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = in[x];
                out[x] = PackBGR(tb[BlueOf(p)], tg[GreenOf(p)], tr[RedOf(p)], XOf(p));
            }
        }
    });
}

// Guards against images that are empty or not the working size, so the loops stay within the rows
// and columns they index.
bool IsSorviSized(const Engine& e, const PixelImage& img) { return e.N > 0 && img.width == e.N && img.height == e.N; }

}  // namespace

int32_t& ValueOf(Engine& e, AdjustedValue v) {
    switch (v) {
        case AdjustedValue::Brightness1: return e.brightness[0];
        case AdjustedValue::Brightness2: return e.brightness[1];
        case AdjustedValue::Brightness3: return e.brightness[2];
        case AdjustedValue::Red: return e.colourRed;
        case AdjustedValue::Green: return e.colourGreen;
        case AdjustedValue::Blue: return e.colourBlue;
    }
    // Reached only for a value outside the enumeration; it falls back to blue.
    return e.colourBlue;
}

// The same arithmetic as OffsetTable, for a single pixel.
uint32_t AddBrightness(uint32_t pixel, int32_t d) {
    const int32_t d16 = SatS16(d);
    return PackBGR(SatU8(SatS16(BlueOf(pixel) + d16)), SatU8(SatS16(GreenOf(pixel) + d16)),
                   SatU8(SatS16(RedOf(pixel) + d16)), XOf(pixel));
}

void PreviewBrightness(Engine& e, int32_t i) {
    if (i < 1 || i > 3) return;
    const PixelImage& master = e.master[i - 1];
    PixelImage& placed = e.placed[i - 1];
    // The placed copy and its chain change only when both images have the working size. The event
    // and the assembly still run either way.
    if (IsSorviSized(e, master) && IsSorviSized(e, placed)) {
        // A brightness of 127 gives the offset +1, and 100 gives +28.
        const ByteTable t = OffsetTable(128 - e.brightness[i - 1]);
        MapChannels(master, placed, t, t, t);
        ChainStep step;
        step.kind = ChainStep::kBrightness;
        step.brightness = e.brightness[i - 1];
        // The placed chain is the master's chain plus this one brightness step; repeated previews
        // replace it rather than stack up.
        e.placedChain[i - 1] = e.masterChain[i - 1];
        e.placedChain[i - 1].steps.push_back(step);
    }
    e.events->BrightnessChanged(e.brightness);
    AssemblePanorama(e);
}

void FixBrightness(Engine& e) {
    for (int32_t k = 0; k < 3; ++k) {
        PixelImage& master = e.master[k];
        if (!IsSorviSized(e, master)) continue;
        const ByteTable t = OffsetTable(128 - e.brightness[k]);
        // The offset is baked into the master in place, and the placed copies are not touched
        // here.
        MapChannels(master, master, t, t, t);
        ChainStep step;
        step.kind = ChainStep::kBrightness;
        step.brightness = e.brightness[k];
        e.masterChain[k].steps.push_back(step);
    }
    AssemblePanorama(e);
}

void Normalize(Engine& e, int32_t fix) {
    // fix selects the masters and their chains; otherwise the placed copies and theirs.
    PixelImage* pictures = fix ? e.master : e.placed;
    const int32_t N = e.N;
    // N must exceed 400 so that the column range 199..N-201 is not empty.
    bool usable = N > 400;  // the band is rows N-201..N-1, columns 199..N-201
    for (int32_t k = 0; k < 3; ++k) usable = usable && IsSorviSized(e, pictures[k]);

    if (usable) {
        // Band statistics: running float32 sums, rows upwards, columns left to right.
        float sum[3][3] = {};
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t y = N - 201; y <= N - 1; ++y) {
                const uint32_t* row = pictures[k].Row(y);
                for (int32_t x = 199; x <= N - 201; ++x) {
                    sum[k][0] += float(BlueOf(row[x]));
                    sum[k][1] += float(GreenOf(row[x]));
                    sum[k][2] += float(RedOf(row[x]));
                }
            }
        // 201 rows times N-399 columns; N = 1000 gives 120801 samples.
        const int32_t n = 201 * (N - 399);
        const float g = float(1.0 / double(n));
        float mean[3][3];
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t c = 0; c < 3; ++c) {
                // The mean is the sum times the reciprocal of n, not a division.
                mean[k][c] = float(double(g) * double(sum[k][c]));
                if (mean[k][c] == 0.0f) usable = false;  // a gain would divide by zero
            }
        if (usable) {
            ByteTable table[3][3];
            ChainStep gains[3];
            for (int32_t c = 0; c < 3; ++c) {
                // Means of 100, 110 and 120 give the target 0.37 x 330 = 122.1, so the first
                // Sorvi's gain is 1.221.
                const float target =
                    float(double(kNormalizeGain) * (double(mean[1][c]) + double(mean[0][c]) + double(mean[2][c])));
                for (int32_t k = 0; k < 3; ++k) {
                    const float gain = float(double(target) / double(mean[k][c]));
                    gains[k].kind = ChainStep::kNormalize;
                    gains[k].gains[c] = gain;
                    for (int32_t v = 0; v < 256; ++v) {
                        const float scaled = float(double(gain) * v);
                        // With a gain of 1.221, the value 210 scales to 256.4 and clamps to 255;
                        // smaller results round to the nearest integer.
                        table[k][c][size_t(v)] = scaled > 255.0f ? uint8_t(255) : uint8_t(nintf(scaled));
                    }
                }
            }
            SorviChain* chains = fix ? e.masterChain : e.placedChain;
            for (int32_t k = 0; k < 3; ++k) {
                MapChannels(pictures[k], pictures[k], table[k][0], table[k][1], table[k][2]);
                chains[k].steps.push_back(gains[k]);
            }
            // After a fixed normalisation, the placed copies and their chains restart from the new
            // masters.
            if (fix)
                for (int32_t k = 0; k < 3; ++k) {
                    e.placed[k] = e.master[k];
                    e.placedChain[k] = e.masterChain[k];
                }
        }
    }
    // The panorama is assembled even when the band was unusable and nothing changed.
    AssemblePanorama(e);
}

// Only the values and the event change here; no assembly is run.
void ResetColourAdjustment(Engine& e) {
    e.colourRed = e.colourGreen = e.colourBlue = 127;
    e.events->ColourChanged(e.colourRed, e.colourGreen, e.colourBlue);
}

}  // namespace rr
