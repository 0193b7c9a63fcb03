// The 32-bit BMP writer's layout and safe replacing, and the small BMP reader.

#include <gtest/gtest.h>

#include "core/engine/save_bmp.h"
#include "core/formats/bmp_reader.h"
#include "core/formats/bmp_writer.h"
#include "test_pictures.h"

namespace rr {
namespace {

// A 2 x 1 panorama makes a 62-byte file: the 14-byte file header, the 40-byte info header and 2
// pixels of 4 bytes. The 1000-byte file already there must end up exactly 62 bytes long, not keep
// its old tail.
TEST(SaveBmp, TwoByOnePanoramaLayout) {
    Engine engine;
    engine.panorama.Allocate(2, 1, kSpareRows);
    engine.panorama.At(0, 0) = PackBGR(1, 2, 3, 4);
    engine.panorama.At(1, 0) = PackBGR(5, 6, 7, 8);
    engine.panorama.At(0, 1) = 0xdeadbeefu;  // a spare row: not part of the file
    testing::TempDir dir;
    const std::string file = dir.File("pano.bmp");
    testing::WriteBytes(file, std::vector<uint8_t>(1000, 0xAA));  // a longer file is replaced
    // SaveBmp reports success as 1 and leaves busy back at 0.
    ASSERT_EQ(SaveBmp(engine, file), 1);
    EXPECT_EQ(engine.busy, 0);
    const std::vector<uint8_t> b = testing::ReadBytes(file);
    ASSERT_EQ(b.size(), 62u);
    // 'BM', file size 62 little-endian, four reserved zero bytes, pixel offset 54, info header
    // size 40, width 2, a positive height of 1 (rows stored bottom-up), 1 plane, 32 bits.
    const std::vector<uint8_t> header = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                         0,   0,   0,  2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 32, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 30), header);
    // Compression and every later info-header field are zero.
    for (size_t i = 30; i < 54; ++i) EXPECT_EQ(b[i], 0) << "byte " << i;
    // Each pixel's four bytes appear in PackBGR's argument order, 1 2 3 4 then 5 6 7 8. A row of 2
    // x 4 bytes is already a multiple of 4, so there is no padding.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The in-memory builder must give the very bytes SaveBmp put on disk.
    EXPECT_EQ(BmpFileBytes(engine.panorama), b);
}

// The first failure is a folder that does not exist. The second is an engine with nothing to save.
// Both report 0 and clear busy.
TEST(SaveBmp, FailedWriteKeepsTheExistingFileAndReportsZero) {
    Engine engine;
    engine.panorama.Allocate(4, 2, kSpareRows);
    EXPECT_EQ(SaveBmp(engine, "/nonexistent-folder/pano.bmp"), 0);
    EXPECT_EQ(engine.busy, 0);

    testing::TempDir dir;
    const std::string file = dir.File("keep.bmp");
    testing::WriteBytes(file, {1, 2, 3});
    Engine empty;  // no panorama yet: nothing is written, the old file stays
    EXPECT_EQ(SaveBmp(empty, file), 0);
    EXPECT_EQ(testing::ReadBytes(file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);  // no temporary left over
}

// A BMP file of 3 x 2 pixels in the given depth and row order, pixel (x, y) = (x, y, x + y).
std::vector<uint8_t> SmallBmp(int bits, bool topDown) {
    // Rows are padded to whole 32-bit words. 3 pixels at 24 bits are 72 bits, so (72 + 31) / 32 *
    // 4 = 12 bytes, 3 of them padding; at 32 bits they are 96 bits, also 12 bytes.
    const int w = 3, h = 2, stride = (w * bits + 31) / 32 * 4;
    std::vector<uint8_t> b(54 + stride * h, 0);
    // Header fields are stored little-endian, lowest byte first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A negative height marks top-down rows; -2 is stored as 0xFFFFFFFE.
    put32(22, topDown ? uint32_t(-h) : uint32_t(h));
    // Bytes 26 and 28 hold the plane count and bit depth; compression at byte 30 stays 0.
    b[26] = 1, b[28] = uint8_t(bits);
    for (int y = 0; y < h; ++y) {
        // Image row y is file row y in a bottom-up file and file row h-1-y in a top-down one. Both
        // must read back alike, so PixelImage rows follow the bottom-up file's order.
        const int fileRow = topDown ? h - 1 - y : y;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.data() + 54 + fileRow * stride + x * bits / 8;
            // Bytes go blue, green, red, so pixel (2, 1) is 12, 21, 33, which is PackBGR(12, 21,
            // 33).
            p[0] = uint8_t(10 + x), p[1] = uint8_t(20 + y), p[2] = uint8_t(30 + x + y);
            if (bits == 32) p[3] = 0;
        }
    }
    return b;
}

TEST(ReadBmp, DepthsAndRowOrders) {
    for (int bits : {24, 32})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            const std::vector<uint8_t> file = SmallBmp(bits, topDown);
            PixelImage image;
            ASSERT_TRUE(ReadBmp(file.data(), file.size(), image));
            ASSERT_EQ(image.width, 3);
            ASSERT_EQ(image.height, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(image.At(x, y), PackBGR(uint8_t(10 + x), uint8_t(20 + y), uint8_t(30 + x + y)));
        }
    // What the writer writes, the reader reads back.
    PixelImage picture = testing::GradientPicture(7, 5), back;
    // At 7 pixels of 32 bits the rows need no padding, and every pixel must survive the round
    // trip.
    const std::vector<uint8_t> written = BmpFileBytes(picture);
    ASSERT_TRUE(ReadBmp(written.data(), written.size(), back));
    EXPECT_EQ(back.pixels, picture.pixels);
}

// Each case must fail, fill in the error text and leave the 2 x 2 picture it was given untouched.
TEST(ReadBmp, RefusesHostileFilesWithoutTouchingThePicture) {
    std::vector<uint8_t> truncated = SmallBmp(24, false);
    // One byte short of the 54 + 2 * 12 = 78 bytes the header declares.
    truncated.pop_back();
    std::vector<uint8_t> huge = SmallBmp(32, false);
    huge[20] = 0x7f;  // width 0x7f0003
    std::vector<uint8_t> eightBit = SmallBmp(24, false);
    // Byte 28 is the bit depth; only 24 and 32 are read in the cases above.
    eightBit[28] = 8;
    std::vector<uint8_t> compressed = SmallBmp(24, false);
    // Byte 30 is the low byte of the compression field.
    compressed[30] = 1;
    std::vector<uint8_t> zeroWidth = SmallBmp(24, false);
    // Byte 18 is the low byte of the width 3.
    zeroWidth[18] = 0;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}},
                 {"not a BMP", std::vector<uint8_t>(80, 'x')},
                 {"truncated", truncated},
                 {"huge width", huge},
                 {"8-bit", eightBit},
                 {"compressed", compressed},
                 {"zero width", zeroWidth}};
    for (const auto& c : cases) {
        // The destination holds pixels beforehand, so any write by a failed read would show.
        PixelImage image = testing::GradientPicture(2, 2);
        const PixelImage before = image;
        std::string error;
        EXPECT_FALSE(ReadBmp(c.bytes.data(), c.bytes.size(), image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(image.pixels, before.pixels) << c.name;
    }
}

}  // namespace
}  // namespace rr
