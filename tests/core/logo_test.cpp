#include <gtest/gtest.h>

#include "core/engine/logo.h"
#include "core/engine/pipeline.h"

namespace rr {
namespace {

PixelImage Picture(int32_t w, int32_t h, uint32_t colour) {
    PixelImage p;
    p.Allocate(w, h, 2);  // two zero rows after the picture, as the decoders leave them
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.At(x, y) = colour;
    return p;
}

TEST(Logo, BannerShapeNeedsMoreThanTwiceTheHeight) {
    struct Case {
        int32_t w, h;
        bool banner;
    };
    const Case cases[] = {{800, 100, true}, {300, 150, false}, {301, 150, true}, {100, 100, false}, {10, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(IsBannerLogo(c.w, c.h), c.banner) << c.w << "x" << c.h;
}

TEST(Logo, BandHeightScalesWithThePanoramaWidth) {
    struct Case {
        int32_t lw, lh, W, hb;
    };
    const Case cases[] = {{800, 100, 4000, 500}, {1600, 200, 4000, 500}, {1000, 300, 2000, 600}, {333, 100, 1000, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(LogoBandHeight(c.lw, c.lh, c.W), c.hb) << c.lw << "x" << c.lh << " on " << c.W;
}

class LogoOnPanorama : public ::testing::Test {
protected:
    void SetUp() override {
        settings.live = DefaultSettings(".");
        settings.defaults = settings.live;
        e.settings = &settings;
        SetWorkingSize(e, 400);  // panorama 800 x 400
        FillPanorama();
    }
    // The nominal picture only: the spare rows above it stay zero.
    void FillPanorama() {
        for (int32_t y = 0; y < e.H; ++y)
            for (int32_t x = 0; x < e.W; ++x) e.panorama.At(x, y) = 0x00102030u;
    }
    Settings settings;
    Engine e;
};

// A 160 x 20 banner on an 800-wide panorama makes a 100-row band that replaces exactly the
// bottom 100 rows; the rows above keep the panorama.
TEST_F(LogoOnPanorama, StampReplacesOnlyTheBottomRows) {
    LogoState logo;
    PickLogo(logo, Picture(160, 20, 0x00C08040u));
    BuildLogoBand(e, logo);
    ASSERT_EQ(logo.bandWidth, 800);
    ASSERT_EQ(logo.bandHeight, 100);
    FillPanorama();
    StampLogo(e, logo);
    // Inside the band (away from its borders, where the sampling reaches outside the logo).
    EXPECT_EQ(e.panorama.At(400, 50) & 0x00FFFFFFu, 0x00C08040u);
    EXPECT_EQ(e.panorama.At(400, 100), 0x00102030u);
    EXPECT_EQ(e.panorama.At(400, 399), 0x00102030u);
}

// Exit forgets the picture but keeps the band; Clear removes both.
TEST_F(LogoOnPanorama, ExitKeepsTheBandClearRemovesIt) {
    LogoState logo;
    PickLogo(logo, Picture(160, 20, 0x00C08040u));
    BuildLogoBand(e, logo);
    ForgetLogo(logo);
    EXPECT_EQ(logo.width, 0);
    EXPECT_FALSE(logo.band.empty());
    ClearLogo(logo);
    EXPECT_TRUE(logo.band.empty());
    StampLogo(e, logo);
    EXPECT_EQ(e.panorama.At(400, 50), 0x00102030u);
}

// A picture that is not a banner makes a band higher than the panorama: it is cut to the
// panorama's height and nothing is written past the pixel block.
TEST_F(LogoOnPanorama, BandHigherThanThePanoramaIsCut) {
    LogoState logo;
    PickLogo(logo, Picture(40, 40, 0x00FFFFFFu));  // band 800 x 800 on an 800 x 400 panorama
    BuildLogoBand(e, logo);
    EXPECT_GT(logo.bandHeight, e.H);
    StampLogo(e, logo);
    EXPECT_EQ(e.panorama.At(400, 399) & 0x00FFFFFFu, 0x00FFFFFFu);
    for (int32_t y = e.H; y < e.H + kSpareRows; ++y) ASSERT_EQ(e.panorama.At(400, y), 0u) << "spare row " << y;
}

// A band made for another panorama width is made again from its picture.
TEST_F(LogoOnPanorama, BandIsRebuiltForANewPanoramaWidth) {
    LogoState logo;
    PickLogo(logo, Picture(160, 20, 0x00C08040u));
    BuildLogoBand(e, logo);
    ForgetLogo(logo);
    SetWorkingSize(e, 300);  // panorama 600 x 300
    StampLogo(e, logo);
    EXPECT_EQ(logo.bandWidth, 600);
    EXPECT_EQ(logo.bandHeight, 75);
    EXPECT_EQ(e.panorama.At(300, 37) & 0x00FFFFFFu, 0x00C08040u);
    EXPECT_EQ(e.panorama.At(300, 75), 0u);
}

}  // namespace
}  // namespace rr
