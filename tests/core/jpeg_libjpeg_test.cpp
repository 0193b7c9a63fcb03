// Our whole JPEG file against libjpeg's: libjpeg is handed our quantised coefficients, our
// quantisation tables and our comment, and asked for optimised Huffman tables. Its file must
// equal ours byte for byte, which checks the segment layout, the Annex K table building with
// its tie rules, the scan coding and the stuffing and padding of the bit writer.

#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "core/formats/jpeg_encoder.h"
#include "core/formats/jpeg_forward.h"
#include "core/formats/jpeg_huffman.h"
#include "core/formats/jpeg_tables.h"
#include "test_pictures.h"

// libjpeg's implementation of ITU T.81 Figures K.1 to K.4 (exported, declared in its
// internal jchuff.h).
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace rr {
namespace {

std::vector<uint8_t> LibjpegFile(const PixelImage& picture, int32_t quality) {
    const jpeg::QuantTables q = jpeg::ScaleQuantTables(quality);
    jpeg::CoefficientPlanes planes;
    const jpeg::SourceRows rows{reinterpret_cast<const uint8_t*>(picture.pixels.data()), picture.width * 4, 4,
                                picture.width, picture.height};
    EXPECT_TRUE(jpeg::ForwardPass(rows, q, planes));

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    for (int t = 0; t < 2; ++t) {
        unsigned int natural[64];
        for (int k = 0; k < 64; ++k) natural[jpeg::kZigZag[k]] = q.q[t][k];
        jpeg_add_quant_table(&cinfo, t, natural, 100, TRUE);  // scale 100 keeps the entries
    }
    cinfo.optimize_coding = TRUE;
    jvirt_barray_ptr arrays[3];
    for (int c = 0; c < 3; ++c)
        arrays[c] = (*cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, FALSE,
                                                      static_cast<JDIMENSION>(planes.blocksWide),
                                                      static_cast<JDIMENSION>(planes.blocksHigh), 1);
    jpeg_write_coefficients(&cinfo, arrays);
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(kJpegComment), sizeof(kJpegComment) - 1);
    for (int c = 0; c < 3; ++c)
        for (int32_t by = 0; by < planes.blocksHigh; ++by) {
            JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                               static_cast<JDIMENSION>(by), 1, TRUE);
            for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
                const int16_t* block = planes.Block(c, bx, by);
                for (int k = 0; k < 64; ++k) row[0][bx][jpeg::kZigZag[k]] = block[k];
            }
        }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return file;
}

TEST(JpegEncoderAgainstLibjpeg, WholeFileIsByteIdentical) {
    PixelImage grey;
    grey.Allocate(16, 8);
    for (uint32_t& p : grey.pixels) p = PackBGR(90, 90, 90);
    PixelImage noise;
    noise.Allocate(72, 40);
    uint32_t seed = 5;
    for (uint32_t& p : noise.pixels) p = (seed = seed * 1664525u + 1013904223u) >> 8;
    const struct {
        const char* name;
        PixelImage picture;
        int32_t quality;
    } cases[] = {
        {"1 x 1", testing::GradientPicture(1, 1), 75},
        {"20 x 10", testing::GradientPicture(20, 10), 95},
        {"uniform grey", grey, 85},
        {"gradient 131 x 77", testing::GradientPicture(131, 77), 65},
        {"noise at quality 100", noise, 100},
        {"noise at quality 50", noise, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> ours =
            EncodeJpeg(c.picture.pixels.data(), c.picture.width, c.picture.height, 32, c.quality);
        const std::vector<uint8_t> theirs = LibjpegFile(c.picture, c.quality);
        ASSERT_EQ(ours.size(), theirs.size());
        size_t first = 0;
        while (first < ours.size() && ours[first] == theirs[first]) ++first;
        EXPECT_EQ(first, ours.size()) << "first difference at byte " << first;
    }
}

// Count tables that stress the tie rules and the limiting to 16 bits, against libjpeg's
// implementation of the same figures.
TEST(JpegEncoderAgainstLibjpeg, OptimalTablesMatchIncludingLengthLimiting) {
    std::vector<std::vector<int64_t>> tables;
    std::vector<int64_t> fibonacci(256, 0);  // code lengths far beyond 16 before limiting
    int64_t a = 1, b = 1;
    for (int s = 0; s < 28; ++s, std::swap(a, b), b += a) fibonacci[s * 9] = a;
    tables.push_back(fibonacci);
    std::vector<int64_t> ties(256, 0);  // many equal counts: order decided by symbol numbers
    for (int s = 0; s < 256; s += 3) ties[s] = 7;
    tables.push_back(ties);
    std::vector<int64_t> single(256, 0);
    single[0] = 12345;
    tables.push_back(single);
    uint32_t seed = 17;
    for (int t = 0; t < 20; ++t) {
        std::vector<int64_t> random(256, 0);
        for (int64_t& c : random) {
            seed = seed * 1664525u + 1013904223u;
            c = (seed >> 29) == 0 ? int64_t(seed >> 12) % (t < 10 ? 5 : 100000) : 0;
        }
        tables.push_back(random);
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        const jpeg::HuffmanTable ours = jpeg::BuildOptimalTable(tables[t].data());
        long freq[257] = {};
        for (int s = 0; s < 256; ++s) freq[s] = static_cast<long>(tables[t][s]);
        JHUFF_TBL* theirs = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&cinfo));
        jpeg_gen_optimal_table(&cinfo, theirs, freq);
        size_t symbols = 0;
        for (int len = 1; len <= 16; ++len) {
            EXPECT_EQ(ours.bits[len], theirs->bits[len]) << "length " << len;
            symbols += theirs->bits[len];
        }
        ASSERT_EQ(ours.huffval.size(), symbols);
        for (size_t i = 0; i < symbols; ++i) EXPECT_EQ(ours.huffval[i], theirs->huffval[i]) << "entry " << i;
    }
    jpeg_destroy_compress(&cinfo);
}

}  // namespace
}  // namespace rr
