#include <gtest/gtest.h>

#include "core/engine/logo.h"
#include "emblemer/banner.h"

namespace rr {
namespace {

// What Emblemer makes is accepted by the logo dialog exactly when it is a banner shape.
TEST(Banner, ShapeAgreesWithTheLogoDialog) {
    const int sizes[][2] = {{1600, 200}, {400, 200}, {401, 200}, {100, 100}};
    for (const auto& s : sizes) EXPECT_EQ(IsBannerShape(s[0], s[1]), IsBannerLogo(s[0], s[1])) << s[0] << "x" << s[1];
}

// The text is drawn in its colour over the background, and the picture handed to the encoder
// has the program's layout: bottom-up rows, X byte zero.
TEST(Banner, RendersTextOverBackgroundInProgramLayout) {
    BannerSpec spec;
    spec.text = QStringLiteral("IIIIIIII");
    spec.textColour = QColor(255, 0, 0);
    spec.background = QColor(0, 0, 255);
    spec.width = 400;
    spec.height = 100;
    const QImage image = RenderBanner(spec);
    ASSERT_EQ(image.width(), 400);
    ASSERT_EQ(image.height(), 100);
    int red = 0;
    for (int x = 0; x < image.width(); ++x)
        if (qRed(image.pixel(x, 50)) > 200 && qBlue(image.pixel(x, 50)) < 50) ++red;
    EXPECT_GT(red, 20);                                   // the letters cross the middle row
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFFu, 0x0000FFu);  // corner: background

    QImage marked = image;
    marked.setPixel(3, 0, qRgb(0, 255, 0));  // top row in the QImage
    const PixelImage p = ToPixelImage(marked);
    EXPECT_EQ(p.At(3, 99), PackBGR(0, 255, 0));  // becomes the last (top) row bottom-up
    EXPECT_EQ(XOf(p.At(0, 0)), 0);
}

}  // namespace
}  // namespace rr
