// The JPEG encoder: file layout, quality scaling, canvas fill, Huffman tables, stuffing, and
// that libjpeg and djpeg read every output with the expected fidelity.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/formats/bmp_to_jpeg.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/jpeg_forward.h"
#include "core/formats/jpeg_huffman.h"
#include "core/formats/jpeg_tables.h"
#include "core/image/parallel.h"
#include "test_pictures.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

// Checks the JPEG encoder from the outside: its files are split into marker segments and compared
// with fixed byte layouts, decoded by libjpeg-turbo and the djpeg tool, and scored by PSNR against
// libjpeg-turbo's own encoding of the same black-padded canvas. Pictures are PixelImage values
// with rows stored bottom-up, so BlackCanvas and TopLeft pad and crop from the top rows. Noise
// gives repeatable pseudo-random pictures from a seed. The forward-pass tests turn
// ScopedWideKernels off or on for a scope and require the vectorised path to give the same
// quantised coefficients, and the same files, as the plain per-pixel and extended-precision
// routines. The row-encoder test feeds bands of rows and expects either the whole picture's file
// or an empty result.
struct Segment {
    uint8_t marker;
    // The stored length counts its own two bytes, so this holds length - 2 bytes.
    std::vector<uint8_t> payload;  // without the length field
};

// Splits a file into its segments up to SOS; `scan` receives the bytes between SOS and EOI.
std::vector<Segment> Segments(const std::vector<uint8_t>& f, std::vector<uint8_t>* scan = nullptr) {
    std::vector<Segment> out;
    EXPECT_GE(f.size(), 4u);
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0xD8);
    size_t p = 2;
    // Each header is FF, the marker byte and a big-endian 16-bit length, so four bytes must
    // remain.
    while (p + 4 <= f.size()) {
        EXPECT_EQ(f[p], 0xFF);
        const uint8_t marker = f[p + 1];
        // A DQT whose length field reads 67 spans 2 + 67 bytes from the FF and leaves 65 payload
        // bytes: one table-id byte plus 64 entries.
        const size_t length = size_t(f[p + 2]) << 8 | f[p + 3];
        out.push_back({marker, std::vector<uint8_t>(f.begin() + p + 4, f.begin() + p + 2 + length)});
        p += 2 + length;
        // Entropy-coded data after SOS has no length field, so parsing stops here with p on the
        // first scan byte.
        if (marker == 0xDA) break;
    }
    EXPECT_GE(f.size(), p + 2);
    EXPECT_EQ(f[f.size() - 2], 0xFF);
    EXPECT_EQ(f[f.size() - 1], 0xD9);
    // The last two bytes are the EOI marker and are left out of the scan.
    if (scan != nullptr) scan->assign(f.begin() + p, f.end() - 2);
    return out;
}

std::vector<uint8_t> Encode(const PixelImage& image, int32_t quality) {
    // The fourth argument is bits per pixel; PixelImage pixels are 32-bit words.
    return EncodeJpeg(image.pixels.data(), image.width, image.height, 32, quality);
}

// Decodes with libjpeg-turbo; returns false when it reports any error or warning.
bool LibjpegDecode(const std::vector<uint8_t>& file, PixelImage& out) {
    // BGRX with the bottom-up flag writes straight into PixelImage's layout. STOPONWARNING turns a
    // warning into a failure, and ACCURATEDCT selects libjpeg-turbo's accurate inverse DCT.
    tjhandle h = tjInitDecompress();
    int w = 0, hh = 0, sub = 0, cs = 0;
    bool ok = tjDecompressHeader3(h, file.data(), file.size(), &w, &hh, &sub, &cs) == 0;
    if (ok) {
        out.Allocate(w, hh);
        ok = tjDecompress2(h, file.data(), file.size(), reinterpret_cast<unsigned char*>(out.pixels.data()), w, w * 4,
                           hh, TJPF_BGRX, TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_ACCURATEDCT) == 0;
    }
    // The handle is destroyed whether the header or the decode failed.
    tjDestroy(h);
    return ok;
}

double Psnr(const PixelImage& a, const PixelImage& b) {
    double sum = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            uint32_t p = a.At(x, y), q = b.At(x, y);
            // Only the three low bytes, the colour channels, are compared; the top byte is
            // ignored.
            for (int s = 0; s < 24; s += 8) {
                double d = double((p >> s) & 255) - double((q >> s) & 255);
                sum += d * d;
            }
        }
    const double mse = sum / (3.0 * a.width * a.height);
    // Identical pictures have no finite PSNR, so 99 dB stands for a perfect match.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

PixelImage Noise(int32_t w, int32_t h, uint32_t seed) {
    PixelImage image;
    image.Allocate(w, h);
    for (uint32_t& p : image.pixels) {
        // Each pixel advances a 32-bit linear congruential state and keeps its bits 8 to 31 as the
        // colour, so one seed always gives the same picture.
        seed = seed * 1664525u + 1013904223u;
        p = (seed >> 8) & 0xffffffu;
    }
    return image;
}

// The picture in the top-left corner of a black canvas of multiples of 8 (rows bottom-up).
PixelImage BlackCanvas(const PixelImage& picture) {
    PixelImage canvas;
    // Rounds each side up to a multiple of 8, e.g. 20 x 10 becomes 24 x 16.
    canvas.Allocate((picture.width + 7) & ~7, (picture.height + 7) & ~7);
    // Rows are bottom-up, so shifting by lift (6 for that example) puts the picture in the top
    // rows and leaves black below and to the right.
    const int32_t lift = canvas.height - picture.height;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) canvas.At(x, y + lift) = picture.At(x, y);
    return canvas;
}

PixelImage TopLeft(const PixelImage& canvas, int32_t w, int32_t h) {
    PixelImage out;
    out.Allocate(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out.At(x, y) = canvas.At(x, y + canvas.height - h);
    return out;
}

TEST(JpegEncoder, SegmentOrderAndFixedFields) {
    const std::vector<uint8_t> f = Encode(testing::GradientPicture(20, 10), 95);
    const std::vector<Segment> s = Segments(f);
    // APP0, COM, two DQT, SOF0, four DHT, then SOS.
    const std::vector<uint8_t> order = {0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
    ASSERT_EQ(s.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(s[i].marker, order[i]) << "segment " << i;
    // JFIF identifier with its zero, version bytes 1 and 1, units 0, densities 1 and 1, and no
    // thumbnail.
    EXPECT_EQ(s[0].payload, (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(std::string(s[1].payload.begin(), s[1].payload.end()), kJpegComment);
    // One id byte plus 64 one-byte entries; id 0 is the luminance table and id 1 the chrominance
    // table.
    EXPECT_EQ(s[2].payload.size(), 65u);
    EXPECT_EQ(s[2].payload[0], 0);
    EXPECT_EQ(s[3].payload[0], 1);
    // SOF0 carries the picture's own size, not the canvas size.
    EXPECT_EQ(s[4].payload, (std::vector<uint8_t>{8, 0, 10, 0, 20, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
    // High nibble is the class (0 DC, 1 AC) and low nibble the table id: DC0, AC0, DC1, AC1.
    const uint8_t ids[4] = {0x00, 0x10, 0x01, 0x11};
    for (int t = 0; t < 4; ++t) {
        const auto& p = s[5 + t].payload;
        EXPECT_EQ(p[0], ids[t]);
        size_t symbols = 0;
        // Sixteen count bytes give how many codes have each length from 1 to 16, and the symbols
        // follow.
        for (int i = 1; i <= 16; ++i) symbols += p[i];
        EXPECT_EQ(p.size(), 17 + symbols) << "DHT length is 19 plus the symbols";
    }
    // Three components, the first with tables 0/0 and the others 1/1, spectral range 0 to 63 and
    // approximation 0: a single baseline scan.
    EXPECT_EQ(s[9].payload, (std::vector<uint8_t>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST(JpegEncoder, QualityScalingAndClamping) {
    auto dqt = [](int32_t quality) {
        const std::vector<Segment> s = Segments(Encode(testing::GradientPicture(8, 8), quality));
        return std::make_pair(s[2].payload, s[3].payload);
    };
    // At quality 100 every entry is 1; index 0 is the table-id byte, so entries start at 1.
    const auto q100 = dqt(100);
    for (int k = 1; k <= 64; ++k) {
        ASSERT_EQ(q100.first[k], 1);
        ASSERT_EQ(q100.second[k], 1);
    }
    // Qualities outside the accepted range encode as 75: both 120 and 10 give the tables of 75,
    // while 50 is kept.
    EXPECT_EQ(dqt(120), dqt(75));
    EXPECT_EQ(dqt(10), dqt(75));
    EXPECT_EQ(jpeg::ClampQuality(49), 75);
    EXPECT_EQ(jpeg::ClampQuality(50), 50);
    // Halves go to the even neighbour: quality 75 (S = 50) makes 16 -> 8.5 -> 8 and the
    // chrominance 18 -> 9.5 -> 10; quality 95 (S = 10) makes 16 -> 2.1 -> 2.
    const jpeg::QuantTables t75 = jpeg::ScaleQuantTables(75), t95 = jpeg::ScaleQuantTables(95);
    EXPECT_EQ(t75.q[0][0], 8);
    EXPECT_EQ(t75.q[1][1], 10);
    EXPECT_EQ(t95.q[0][0], 2);
    EXPECT_EQ(jpeg::ScaleQuantTables(50).q[0][1], 12);  // 11 + 0.5 -> 12
    // Divisor of the DC position: a(0) a(0) / Q.
    const float a0 = 0.353553390593273f;
    // With Q = 2 at quality 95 the divisor is about 0.125 / 2 = 0.0625, formed in long double and
    // rounded once to float.
    EXPECT_EQ(t95.divisor[0][0], float(static_cast<long double>(a0) * a0 / 2));
}

TEST(JpegEncoder, CanvasIsFilledWithBlackToMultiplesOfEight) {
    // A 20 x 10 picture encodes like its 24 x 16 canvas with black fill, apart from SOF0's size.
    const PixelImage picture = testing::GradientPicture(20, 10);
    const PixelImage canvas = BlackCanvas(picture);
    std::vector<uint8_t> small = Encode(picture, 90), big = Encode(canvas, 90);
    // Black fill must produce exactly the blocks of the explicit canvas, so only the size fields
    // may differ.
    ASSERT_EQ(small.size(), big.size());
    std::vector<Segment> s = Segments(small);
    size_t sof = 0;
    while (!(small[sof] == 0xFF && small[sof + 1] == 0xC0)) ++sof;
    EXPECT_EQ(big[sof + 6], 16);
    EXPECT_EQ(big[sof + 8], 24);
    big[sof + 6] = 10, big[sof + 8] = 20;
    EXPECT_EQ(small, big);

    // 1 x 1: one block per component, SOF0 says 1 x 1, and the colour survives.
    PixelImage dot;
    dot.Allocate(1, 1);
    dot.At(0, 0) = PackBGR(30, 120, 200);
    const std::vector<uint8_t> one = Encode(dot, 100);
    s = Segments(one);
    // Precision 8, height 1, width 1.
    EXPECT_EQ(std::vector<uint8_t>(s[4].payload.begin(), s[4].payload.begin() + 5),
              (std::vector<uint8_t>{8, 0, 1, 0, 1}));
    PixelImage back;
    ASSERT_TRUE(LibjpegDecode(one, back));
    ASSERT_EQ(back.width, 1);
    // PackBGR takes blue first, so red 200, green 120 and blue 30 must come back within 2 at
    // quality 100.
    EXPECT_NEAR(RedOf(back.At(0, 0)), 200, 2);
    EXPECT_NEAR(GreenOf(back.At(0, 0)), 120, 2);
    EXPECT_NEAR(BlueOf(back.At(0, 0)), 30, 2);

    jpeg::CoefficientPlanes planes;
    // Row stride 80 is 20 pixels of 4 bytes; 20 x 10 needs 3 x 2 blocks, the edge blocks partly
    // padding.
    jpeg::SourceRows rows{reinterpret_cast<const uint8_t*>(picture.pixels.data()), 80, 4, 20, 10};
    ASSERT_TRUE(jpeg::ForwardPass(rows, jpeg::ScaleQuantTables(90), planes));
    EXPECT_EQ(planes.blocksWide, 3);
    EXPECT_EQ(planes.blocksHigh, 2);
}

TEST(JpegEncoder, GreyPictureHasOnlyEndOfBlockInItsAcTables) {
    PixelImage grey;
    grey.Allocate(16, 24);
    // A flat mid-grey makes every AC coefficient zero, so each block's AC part is only end of
    // block and the AC tables carry that one symbol.
    for (uint32_t& p : grey.pixels) p = PackBGR(128, 128, 128);
    std::vector<uint8_t> scan;
    const std::vector<Segment> s = Segments(Encode(grey, 85), &scan);
    // Indices 6 and 8 are the AC tables in the segment order checked above.
    for (int t : {6, 8}) {  // AC table 0 and AC table 1
        const auto& p = s[t].payload;
        // 18 bytes: the id, sixteen counts and one symbol.
        ASSERT_EQ(p.size(), 18u);
        EXPECT_EQ(p[1], 1) << "one code of length 1";
        for (int i = 2; i <= 16; ++i) EXPECT_EQ(p[i], 0);
        EXPECT_EQ(p[17], 0x00) << "the symbol is end of block";
    }
    PixelImage back;
    ASSERT_TRUE(LibjpegDecode(Encode(grey, 85), back));
    for (uint32_t p : back.pixels) EXPECT_NEAR(GreenOf(p), 128, 1);
}

TEST(JpegEncoder, EveryFfInTheScanIsFollowedByZero) {
    std::vector<uint8_t> scan;
    Segments(Encode(Noise(64, 48, 7), 100), &scan);
    int ff = 0;
    for (size_t i = 0; i < scan.size(); ++i)
        if (scan[i] == 0xFF) {
            ASSERT_LT(i + 1, scan.size());
            EXPECT_EQ(scan[i + 1], 0x00) << "at " << i;
            ++ff, ++i;
        }
    EXPECT_GT(ff, 10);  // noise at quality 100 does produce FF bytes
}

TEST(JpegEncoder, LibjpegReadsEveryOutputWithExpectedFidelity) {
    // Our round trip is as faithful as libjpeg-turbo's own 4:4:4 encoding at the same quality
    // of the same black-filled canvas (the float DCT and the rounding differ only slightly).
    const struct {
        int32_t w, h, quality;
        bool noise;
    } cases[] = {{1, 1, 75, false},   {7, 9, 60, false},   {20, 10, 95, false}, {64, 40, 100, false},
                 {33, 65, 75, false}, {48, 32, 100, true}, {40, 24, 65, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality));
        const PixelImage picture = c.noise ? Noise(c.w, c.h, 3) : testing::GradientPicture(c.w, c.h);
        PixelImage back, reference;
        ASSERT_TRUE(LibjpegDecode(Encode(picture, c.quality), back));
        ASSERT_EQ(back.width, c.w);
        ASSERT_EQ(back.height, c.h);
        const PixelImage canvas = BlackCanvas(picture);
        // The reference is libjpeg-turbo's encoding of the black-padded canvas at the same
        // quality, decoded and cropped to the picture.
        ASSERT_TRUE(LibjpegDecode(testing::TurboJpeg(canvas, c.quality), reference));
        // The encoder may be at most 0.3 dB worse than that reference on the same picture.
        EXPECT_GT(Psnr(picture, back), Psnr(picture, TopLeft(reference, c.w, c.h)) - 0.3);
        if (c.quality == 100) {
            EXPECT_GT(Psnr(picture, back), 40);
        }
    }
}

TEST(JpegEncoder, DjpegAcceptsTheOutput) {
    testing::TempDir dir;
    const std::string jpg = dir.File("out.jpg"), ppm = dir.File("out.ppm");
    const PixelImage picture = testing::GradientPicture(45, 29);
    std::string error;
    EXPECT_TRUE(SaveJpeg(picture, jpg, 95, &error)) << error;
    // Paths are single-quoted for the shell and stderr is merged, so any warning djpeg prints
    // makes the test fail.
    const std::string command = "djpeg -outfile '" + ppm + "' '" + jpg + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string messages;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) messages += buffer;
    EXPECT_EQ(pclose(p), 0) << messages;
    EXPECT_EQ(messages, "");
    const std::vector<uint8_t> out = testing::ReadBytes(ppm);
    // A binary PPM header with 45 x 29 shows djpeg decoded the full size.
    EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "P6\n45 29\n");
}

TEST(JpegEncoder, TwentyFourBitRowsGiveTheSameFile) {
    const PixelImage picture = testing::GradientPicture(13, 6);
    // 13 pixels of 3 bytes are 39 bytes, padded to 40.
    const int stride = (13 * 3 + 3) / 4 * 4;
    // If the encoder read any padding byte, the file would differ from the 32-bit encoding.
    std::vector<uint8_t> rows(stride * 6, 0xEE);  // padding bytes must be ignored
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) {
            uint32_t p = picture.At(x, y);
            rows[y * stride + x * 3] = BlueOf(p), rows[y * stride + x * 3 + 1] = GreenOf(p),
                                  rows[y * stride + x * 3 + 2] = RedOf(p);
        }
    EXPECT_EQ(EncodeJpeg(rows.data(), 13, 6, 24, 80), Encode(picture, 80));
    // 8 bits per pixel and a zero width both give an empty result.
    EXPECT_TRUE(EncodeJpeg(rows.data(), 13, 6, 8, 80).empty());
    EXPECT_TRUE(EncodeJpeg(rows.data(), 0, 6, 32, 80).empty());
}

// The vectorised colour conversion and DCT against the plain per-pixel conversion and the
// extended-precision DCT, block by block, on noise and on smooth pictures.
void ExpectForwardPassMatchesThePlainReference() {
    // Noise puts energy in the high frequencies; the gradient is smooth.
    for (int picture = 0; picture < 2; ++picture) {
        const PixelImage image = picture == 0 ? Noise(83, 45, 11) : testing::GradientPicture(83, 45);
        const jpeg::QuantTables q = jpeg::ScaleQuantTables(100);
        jpeg::CoefficientPlanes planes;
        const jpeg::SourceRows rows{reinterpret_cast<const uint8_t*>(image.pixels.data()), 83 * 4, 4, 83, 45};
        ASSERT_TRUE(jpeg::ForwardPass(rows, q, planes));
        for (int32_t by = 0; by < planes.blocksHigh; ++by)
            for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
                float s[3][64];
                for (int n = 0; n < 64; ++n) {
                    // Blocks are counted from the top, so the pixel is read from bottom-up row 44
                    // - yTop; pixels past the 83 x 45 picture are black, as in the encoder's fill.
                    const int32_t x = bx * 8 + n % 8, yTop = by * 8 + n / 8;
                    const uint32_t p = (x < 83 && yTop < 45) ? image.At(x, 44 - yTop) : 0u;
                    jpeg::ConvertPixel(RedOf(p), GreenOf(p), BlueOf(p), s[0][n], s[1][n], s[2][n]);
                }
                for (int c = 0; c < 3; ++c) {
                    jpeg::ForwardDct(s[c]);
                    int16_t want[64];
                    // Component 0 uses the luminance divisors, components 1 and 2 the chrominance
                    // ones.
                    jpeg::Quantise(s[c], q.divisor[c == 0 ? 0 : 1], want);
                    const int16_t* got = planes.Block(c, bx, by);
                    for (int k = 0; k < 64; ++k)
                        ASSERT_EQ(got[k], want[k]) << "picture " << picture << " component " << c << " block " << bx
                                                   << "," << by << " k " << k;
                }
            }
    }
}

TEST(JpegEncoder, NarrowForwardPassMatchesThePlainReference) {
    // Holds the narrow kernels for the rest of this test.
    const testing::ScopedWideKernels narrow(false);
    ExpectForwardPassMatchesThePlainReference();
}

TEST(JpegEncoder, WideForwardPassMatchesThePlainReference) {
    SKIP_WITHOUT_AVX2();
    const testing::ScopedWideKernels wide(true);
    ExpectForwardPassMatchesThePlainReference();
}

TEST(JpegEncoder, WideAndNarrowKernelsGiveTheSameFile) {
    SKIP_WITHOUT_AVX2();
    for (int quality : {50, 95, 100}) {
        // Quality 95 encodes an odd-sized 203 x 101 gradient; 50 and 100 encode noise seeded by
        // the quality.
        const PixelImage picture =
            quality == 95 ? testing::GradientPicture(203, 101) : Noise(96, 64, uint32_t(quality));
        std::vector<uint8_t> narrow;
        {
            const testing::ScopedWideKernels off(false);
            narrow = Encode(picture, quality);
        }
        const testing::ScopedWideKernels on(true);
        EXPECT_EQ(Encode(picture, quality), narrow) << "quality " << quality;
    }
}

TEST(JpegEncoder, FastDctIsBitIdenticalToTheExtendedPrecisionPass) {
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int trial = 0; trial < 20000; ++trial) {
        alignas(16) float a[64], b[64];
        // Four kinds of block, by trial: whole samples from -128 to 127, quarter steps from -2 to
        // 1.75, plus or minus 127.5 in alternating halves and rows, and fractions from -80 to
        // about 87.8.
        const int kind = trial % 4;
        for (int n = 0; n < 64; ++n) {
            float v = float(int(next() >> 24) - 128);                                  // level-shifted samples
            if (kind == 1) v = float(int(next() >> 28)) * 0.25f - 2.0f;                // small, many cancellations
            if (kind == 2) v = (n % 8 < 4 ? 127.5f : -127.5f) * (n / 8 % 2 ? 1 : -1);  // extremes
            if (kind == 3) v = float(next() >> 8) * 1e-5f - 80.0f;                     // fine fractions
            a[n] = b[n] = v;
        }
        jpeg::ForwardDct(a);
        jpeg::ForwardDctFast(b);
        // memcmp compares bit patterns, so a last-bit rounding difference or a zero of the other
        // sign fails.
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "trial " << trial;
    }
}

TEST(JpegEncoder, BmpFilesEncodeStraightFromTheirRows) {
    const PixelImage picture = testing::GradientPicture(21, 11);
    // A 24-bit top-down file, rows padded to four bytes.
    const int stride = (21 * 3 + 3) / 4 * 4;
    // 54 bytes are the 14-byte file header and the 40-byte information header.
    std::vector<uint8_t> topDown(54 + stride * 11, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) topDown[at + i] = uint8_t(v >> (8 * i));
    };
    topDown[0] = 'B', topDown[1] = 'M';
    // Height -11 marks the rows as stored from the top.
    put32(2, uint32_t(topDown.size())), put32(10, 54), put32(14, 40), put32(18, 21), put32(22, uint32_t(-11));
    // One plane and 24 bits per pixel.
    topDown[26] = 1, topDown[28] = 24;
    for (int row = 0; row < 11; ++row)
        for (int x = 0; x < 21; ++x) {
            // File row 0 is the top row, bottom-up row 10 of the picture.
            const uint32_t p = picture.At(x, 10 - row);
            uint8_t* q = topDown.data() + 54 + row * stride + x * 3;
            q[0] = BlueOf(p), q[1] = GreenOf(p), q[2] = RedOf(p);
        }
    testing::TempDir dir;
    testing::WriteBytes(dir.File("top.bmp"), topDown);
    testing::WriteBytes(dir.File("bottom.bmp"), BmpFileBytes(picture));
    const std::vector<uint8_t> want = Encode(picture, 88);
    for (const char* name : {"top", "bottom"}) {
        std::string error;
        // Both row orders must give the same bytes as encoding the picture in memory.
        ASSERT_TRUE(EncodeBmpFile(dir.File(std::string(name) + ".bmp"), dir.File("out.jpg"), 88, &error)) << error;
        EXPECT_EQ(testing::ReadBytes(dir.File("out.jpg")), want) << name;
    }
    std::string error;
    bool inputFailed = false;
    // inputFailed tells a failed read (true for a missing input) apart from a failed write (false
    // for a folder that does not exist).
    EXPECT_FALSE(EncodeBmpFile(dir.File("missing.bmp"), dir.File("out.jpg"), 88, &error, &inputFailed));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(inputFailed);
    EXPECT_FALSE(EncodeBmpFile(dir.File("top.bmp"), "/nonexistent-folder/out.jpg", 88, &error, &inputFailed));
    EXPECT_FALSE(inputFailed);
}

TEST(JpegEncoder, FailedSaveKeepsTheExistingFile) {
    testing::TempDir dir;
    const std::string file = dir.File("keep.jpg");
    testing::WriteBytes(file, {9, 9, 9});
    std::string error;
    // A picture with neither size nor pixels is refused with a message.
    EXPECT_FALSE(SaveJpeg(PixelImage{}, file, 90, &error));
    EXPECT_FALSE(error.empty());
    PixelImage noPixels;  // a size without the pixels behind it
    noPixels.width = 10;
    noPixels.height = 10;
    error.clear();
    EXPECT_FALSE(SaveJpeg(noPixels, file, 90, &error));
    EXPECT_EQ(error, "no picture to write");
    // Neither refusal touched the file already there.
    EXPECT_EQ(testing::ReadBytes(file), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_FALSE(SaveJpeg(testing::GradientPicture(8, 8), "/nonexistent-folder/x.jpg", 90, &error));
    // A good save replaces the old bytes with exactly the in-memory encoding.
    EXPECT_TRUE(SaveJpeg(testing::GradientPicture(8, 8), file, 90, &error));
    EXPECT_EQ(testing::ReadBytes(file), Encode(testing::GradientPicture(8, 8), 90));
}

// Rows fed in bands as they are made give the file of the whole picture; bands out of order,
// a middle band that is not a whole number of 8-row blocks, or rows missing give no file.
TEST(JpegRowEncoder, BandsGiveTheWholePicturesFileAndMisuseGivesNone) {
    const PixelImage picture = Noise(37, 29, 11);  // 29 rows: the last block row is partial
    const std::vector<uint8_t> whole = EncodeJpeg(picture.pixels.data(), picture.width, picture.height, 32, 90);
    ASSERT_FALSE(whole.empty());
    // Rows from the top, one after the other (the picture's rows are bottom-up).
    std::vector<uint32_t> topDown;
    // Rows are copied from the top down, the order AddRows expects.
    for (int32_t y = picture.height - 1; y >= 0; --y)
        topDown.insert(topDown.end(), picture.Row(y), picture.Row(y) + picture.width);
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> bands;  // (top, count)
        bool file;
    } const cases[] = {
        {"one band", {{0, 29}}, true},
        {"blocks of 8", {{0, 8}, {8, 8}, {16, 8}, {24, 5}}, true},
        {"16 then the rest", {{0, 16}, {16, 13}}, true},
        {"a middle band of 12", {{0, 12}, {12, 17}}, false},
        {"out of order", {{8, 8}, {0, 8}, {16, 13}}, false},
        {"rows missing", {{0, 16}}, false},
        {"past the foot", {{0, 24}, {24, 8}}, false},
    };
    // The failing cases split a block row mid-file, go back to earlier rows, stop 13 rows short,
    // or run to row 32 of a 29-row picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh encoder for each case, so one case's misuse cannot affect the next.
        JpegRowEncoder encoder(picture.width, picture.height, 90);
        ASSERT_TRUE(encoder.ok());
        for (const auto& [top, count] : c.bands)
            encoder.AddRows(top, count, topDown.data() + size_t(top) * size_t(picture.width));
        // Finish gives an empty vector whenever the bands were wrong or incomplete.
        const std::vector<uint8_t> file = encoder.Finish();
        if (c.file)
            EXPECT_TRUE(file == whole);
        else
            EXPECT_TRUE(file.empty());
    }
    // 70000 does not fit SOF0's 16-bit width field, and the constructor already reports it as not
    // ok.
    EXPECT_FALSE(JpegRowEncoder(70000, 10, 90).ok());
}

}  // namespace
}  // namespace rr
