// The general (JPEG) decoder and the quarter turn of the decoded picture.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/formats/decoded_picture.h"
#include "test_pictures.h"

namespace rr {
namespace {

using testing::GradientPicture;
using testing::TurboJpeg;

// Every word after the first W x H is zero and there are at least W x (H + 2) words.
void ExpectInvariant(const DecodedPicture& p) {
    const size_t n = size_t(p.image.width) * p.image.height;
    ASSERT_GE(p.image.pixels.size(), size_t(p.image.width) * (p.image.height + 2));
    for (size_t i = n; i < p.image.pixels.size(); ++i) ASSERT_EQ(p.image.pixels[i], 0u) << "word " << i;
}

TEST(DecodePicture, DecodesJpegBottomUpWithZeroSpareByteAndRoomAfter) {
    PixelImage source = GradientPicture(37, 21);
    DecodedPicture picture;
    ASSERT_TRUE(DecodePicture(picture, TurboJpeg(source, 100)));
    EXPECT_EQ(picture.image.width, 37);
    EXPECT_EQ(picture.image.height, 21);
    EXPECT_GE(picture.image.pixels.size(), size_t(38) * 24);
    ExpectInvariant(picture);
    int worst = 0;
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 37; ++x) {
            uint32_t a = source.At(x, y), b = picture.image.At(x, y);
            EXPECT_EQ(XOf(b), 0);
            worst = std::max({worst, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                              std::abs(BlueOf(a) - BlueOf(b))});
        }
    EXPECT_LE(worst, 8);  // quality 100: only rounding and colour conversion differ
}

std::vector<uint8_t> WithHugeSize(std::vector<uint8_t> jpeg) {
    // Patch the frame header's height and width to 60000 x 60000.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
            break;
        }
    return jpeg;
}

TEST(DecodePicture, BytesThatCannotBeDecodedLeaveThePictureExactlyAsItWas) {
    const std::vector<uint8_t> good = TurboJpeg(GradientPicture(40, 24));
    std::vector<uint8_t> corruptHeader = good;
    corruptHeader[3] ^= 0xFF;  // first marker after SOI destroyed
    std::vector<uint8_t> noScan(good.begin(), good.begin() + good.size() / 8);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a picture", std::vector<uint8_t>(500, 0x5A)},
        {"TIFF header", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}},
        {"truncated in the scan", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3)},
        {"truncated in the headers", noScan},
        {"corrupt marker", corruptHeader},
        {"declared size too large", WithHugeSize(good)},
    };
    DecodedPicture picture;
    ASSERT_TRUE(DecodePicture(picture, TurboJpeg(GradientPicture(9, 5))));
    const PixelImage before = picture.image;
    for (const auto& c : cases) {
        EXPECT_FALSE(DecodePicture(picture, c.bytes)) << c.name;
        EXPECT_EQ(picture.image.width, before.width) << c.name;
        EXPECT_EQ(picture.image.height, before.height) << c.name;
        EXPECT_EQ(picture.image.pixels, before.pixels) << c.name;
    }
    DecodedPicture fresh;
    EXPECT_FALSE(DecodePicture(fresh, cases[1].bytes));
    EXPECT_EQ(fresh.image.width, 0);
    EXPECT_EQ(fresh.image.height, 0);
}

TEST(TurnQuarter, TurnsCounterClockwise) {
    DecodedPicture picture;
    picture.image.width = 4;
    picture.image.height = 2;
    picture.image.pixels.assign(4 * 7, 0u);
    for (uint32_t i = 0; i < 8; ++i) picture.image.pixels[i] = i + 1;  // bottom row 1..4, top row 5..8
    TurnQuarter(picture);
    ASSERT_EQ(picture.image.width, 2);
    ASSERT_EQ(picture.image.height, 4);
    // Old top edge (5 6 7 8, left to right) becomes the left edge, read from the bottom.
    EXPECT_EQ(picture.image.At(0, 0), 5u);  // old top-left is the new bottom-left
    EXPECT_EQ(picture.image.At(0, 3), 8u);
    EXPECT_EQ(picture.image.At(1, 0), 1u);  // old bottom-left
    EXPECT_EQ(picture.image.At(1, 3), 4u);
    ExpectInvariant(picture);
}

TEST(TurnQuarter, TallPictureKeepsTwoZeroRowsAfterTheTurn) {
    // A 1 x 10 picture with the TIFF decoder's room (W x (H + 5) = 15 words) would need
    // 10 x 3 words once turned.
    DecodedPicture picture;
    picture.image.width = 1;
    picture.image.height = 10;
    picture.image.spareRows = 5;
    picture.image.pixels.assign(15, 0u);
    for (uint32_t i = 0; i < 10; ++i) picture.image.pixels[i] = 100 + i;
    TurnQuarter(picture);
    EXPECT_EQ(picture.image.width, 10);
    EXPECT_EQ(picture.image.height, 1);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(picture.image.At(x, 0), 109u - x);
    ExpectInvariant(picture);
}

}  // namespace
}  // namespace rr
