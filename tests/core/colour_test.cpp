/*
 * Tests the colour adjustments: per-pixel brightness offsets with saturation, brightness preview
 * against fix, the colour reset, the mapping from slider identifiers to engine fields, and
 * normalization, which scales each channel of each Sorvi so that its mean over a fixed band
 * reaches a common target. Preview writes only the placed copy and fix writes the master. Undo
 * restores the placed copy after a preview but does nothing after a fix. Normalization needs N
 * above 400 and nonzero band means; otherwise it leaves the pictures alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/engine/colour.h"
#include "core/engine/sharpen.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"
#include "tests/core/listeners.h"

namespace rr {
namespace {

using testing::Fill;
using testing::FillNoise;
using testing::Grey;
using testing::MakeEngine;

TEST(Brightness, OffsetIs128MinusValueWithSaturation) {
    struct Case {
        int32_t value;
        uint32_t pixel, expected;
    };
    const Case cases[] = {
        {127, PackBGR(0, 100, 255, 9), PackBGR(1, 101, 255, 9)},
        {128, PackBGR(0, 100, 255, 9), PackBGR(0, 100, 255, 9)},
        {0, PackBGR(0, 100, 200, 9), PackBGR(128, 228, 255, 9)},
        {255, PackBGR(0, 100, 200, 9), PackBGR(0, 0, 73, 9)},
        {300, PackBGR(171, 172, 255, 9), PackBGR(0, 0, 83, 9)},
        {100000, PackBGR(255, 255, 255, 9), PackBGR(0, 0, 0, 9)},
        {-100000, PackBGR(0, 0, 0, 9), PackBGR(255, 255, 255, 9)},
    };
    // Each colour byte gets 128 minus the slider value, clamped to 0..255, while the X byte 9
    // passes through. For example, value 255 gives -127, so 200 becomes 73 and 0 stays 0; value
    // 300 gives -172, taking 255 to 83.
    for (const Case& c : cases) EXPECT_EQ(AddBrightness(c.pixel, 128 - c.value), c.expected) << c.value;
}

TEST(Brightness, PreviewWritesOnlyThePlacedCopyAndSetsSliders) {
    Engine e = MakeEngine(60);
    for (int k = 0; k < 3; ++k) {
        FillNoise(e.master[k], uint32_t(k + 1));
        // The placed copies start equal to the masters, so any difference found later comes from
        // the preview.
        e.placed[k] = e.master[k];
    }
    const PixelWords master2 = e.master[1].pixels;
    e.brightness[0] = 90;
    e.brightness[1] = 100;
    testing::RecordingEvents events;
    e.events = &events;
    // Slot 2 reads brightness[1] = 100, so every pixel of placed[1] gets the offset 128 - 100 =
    // 28.
    PreviewBrightness(e, 2);
    EXPECT_EQ(e.master[1].pixels, master2);
    EXPECT_EQ(e.placed[0].pixels, e.master[0].pixels);  // Sorvi 1 not previewed
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(e.placed[1].At(x, y), AddBrightness(e.master[1].At(x, y), 28));
    // All three slider values are reported in Sorvi order, including those of the Sorvis that were
    // not previewed.
    EXPECT_EQ(events.brightness, (std::vector<int32_t>{90, 100, 127}));
    EXPECT_GE(events.Count("panorama"), 1);  // the panorama was assembled

    // Undo after a preview restores the placed copy; after a fix it changes nothing.
    Undo(e);
    EXPECT_EQ(e.placed[1].pixels, e.master[1].pixels);
    PreviewBrightness(e, 2);
    const PixelWords previewed = e.placed[1].pixels;
    // The fix commits the previewed pixels to master[1], which leaves the following Undo nothing
    // to restore.
    FixBrightness(e);
    EXPECT_EQ(e.placed[1].pixels, previewed);  // fixing leaves the placed copies alone
    EXPECT_EQ(e.master[1].pixels, previewed);
    Undo(e);
    EXPECT_EQ(e.placed[1].pixels, previewed);

    const PixelWords before = e.placed[2].pixels;
    // Slot numbers outside 1..3 change no placed copy.
    PreviewBrightness(e, 0);
    PreviewBrightness(e, 4);
    EXPECT_EQ(e.placed[2].pixels, before);
}

TEST(ColourAdjustment, ResetSetsValuesAndSliders) {
    Engine e = MakeEngine(8);
    e.colourRed = 3;
    e.colourGreen = 200;
    e.colourBlue = 0;
    testing::RecordingEvents events;
    e.events = &events;
    // The reset value is 127, not the fixture's 128, and each of the three sliders is reported
    // once.
    ResetColourAdjustment(e);
    EXPECT_EQ(e.colourRed, 127);
    EXPECT_EQ(e.colourGreen, 127);
    EXPECT_EQ(e.colourBlue, 127);
    EXPECT_EQ(events.colour, (std::vector<int32_t>{127, 127, 127}));
}

// The values the sliders adjust are the engine's brightness and colour values.
TEST(ColourAdjustment, AdjustedValuesAreTheEngines) {
    Engine e = MakeEngine(8);
    const struct {
        AdjustedValue v;
        int32_t* field;
        bool brightness;
    } cases[] = {
        {AdjustedValue::Brightness1, &e.brightness[0], true}, {AdjustedValue::Brightness2, &e.brightness[1], true},
        {AdjustedValue::Brightness3, &e.brightness[2], true}, {AdjustedValue::Red, &e.colourRed, false},
        {AdjustedValue::Green, &e.colourGreen, false},        {AdjustedValue::Blue, &e.colourBlue, false},
    };
    for (const auto& c : cases) {
        // ValueOf returns a reference to the engine's own field, so the addresses must match.
        EXPECT_EQ(&ValueOf(e, c.v), c.field);
        EXPECT_EQ(IsBrightness(c.v), c.brightness);
    }
}

// N = 401: the band is rows 200..400 and columns 199..200 of every Sorvi.
Engine NormalizeEngine(const uint32_t band[3], uint32_t outside) {
    Engine e = MakeEngine(401);
    for (int k = 0; k < 3; ++k) {
        Fill(e.master[k], outside);
        for (int32_t y = 200; y <= 400; ++y)
            for (int32_t x = 199; x <= 200; ++x) e.master[k].At(x, y) = band[k];
        // The placed copy starts as the master, so preview and fix begin from the same pixels.
        e.placed[k] = e.master[k];
    }
    return e;
}

TEST(Normalize, GainsDrawEachChannelToTheCommonTarget) {
    // Identical Sorvis with band means 100: every gain is 1.11.
    {
        const uint32_t band[3] = {Grey(100), Grey(100), Grey(100)};
        Engine e = NormalizeEngine(band, PackBGR(240, 50, 0, 7));
        Normalize(e, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(e.placed[k].At(199, 300), Grey(111));
            EXPECT_EQ(e.placed[k].At(0, 0), PackBGR(255, 56, 0, 7));  // 240 -> 255, 55.5 -> 56, X kept
        }
    }
    // Different means per Sorvi and channel: every band ends at 1.11 x the channel average.
    {
        const uint32_t band[3] = {PackBGR(50, 10, 200), PackBGR(100, 10, 100), PackBGR(150, 10, 0)};
        Engine e = NormalizeEngine(band, Grey(1));
        // Sorvi 3's red band is otherwise all 0. A single red byte of 3 over the 402 band pixels
        // gives a mean near 0.0075, so the gain towards 111 saturates that pixel.
        e.master[2].At(199, 400) = PackBGR(150, 10, 3);  // red mean of Sorvi 3 not zero
        e.placed[2] = e.master[2];
        Normalize(e, 0);
        // Blue aims at 1.11 times the average of 50, 100 and 150, which is 111. Green 10 times
        // 1.11 is 11.1, which rounds to 11.
        EXPECT_EQ(e.placed[0].At(200, 300), PackBGR(111, 11, 111));
        EXPECT_EQ(e.placed[1].At(200, 300), PackBGR(111, 11, 111));
        EXPECT_EQ(BlueOf(e.placed[2].At(200, 300)), 111);
        EXPECT_EQ(RedOf(e.placed[2].At(199, 400)), 255);  // a tiny red mean, a huge gain
    }
}

TEST(Normalize, PreviewAndFix) {
    const uint32_t band[3] = {Grey(80), Grey(100), Grey(120)};
    Engine e = NormalizeEngine(band, Grey(60));
    const PixelWords master0 = e.master[0].pixels;
    Normalize(e, 0);
    EXPECT_EQ(e.master[0].pixels, master0);
    EXPECT_NE(e.placed[0].pixels, master0);
    Undo(e);
    EXPECT_EQ(e.placed[0].pixels, master0);

    // The fix must overwrite this word too, because it copies each master's whole buffer, spare
    // rows included.
    e.placed[1].pixels.back() = 77;  // a spare-row word: fix copies whole masters back
    Normalize(e, 1);
    EXPECT_NE(e.master[0].pixels, master0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(e.placed[k].pixels, e.master[k].pixels);
    EXPECT_EQ(e.master[0].At(199, 300), Grey(111));
}

// No band (N <= 400) or a band mean of 0: the pictures stay as they are.
TEST(Normalize, NoBandOrZeroMeanLeavesPicturesAlone) {
    struct Case {
        int32_t n;
        uint32_t band0;
    };
    // PackBGR(0, 90, 90) has a blue band mean of 0 while green and red are 90, and one zero
    // channel is enough to leave the picture alone.
    const Case cases[] = {{400, Grey(90)}, {300, Grey(90)}, {401, PackBGR(0, 90, 90)}, {401, Grey(0)}};
    for (const Case& c : cases) {
        Engine e = MakeEngine(c.n);
        for (int k = 0; k < 3; ++k) {
            Fill(e.master[k], Grey(120));
            // Placed (130) differs from master (120), so a fix that copied the masters back would
            // show in placed0.
            Fill(e.placed[k], Grey(130));
        }
        // For n = 401 this marks the same band as NormalizeEngine. For n = 400 it is one column
        // wide, and for n = 300 the column range is empty.
        for (int32_t y = c.n - 201; y < c.n; ++y)
            for (int32_t x = 199; x <= c.n - 201; ++x) e.placed[0].At(x, y) = e.master[0].At(x, y) = c.band0;
        const PixelWords master0 = e.master[0].pixels, placed0 = e.placed[0].pixels;
        Normalize(e, 0);
        Normalize(e, 1);
        EXPECT_EQ(e.master[0].pixels, master0) << c.n;
        EXPECT_EQ(e.placed[0].pixels, placed0) << c.n;
    }
}

}  // namespace
}  // namespace rr
