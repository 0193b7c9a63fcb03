#pragma once
// The JPEG encoder: baseline JFIF, three components without subsampling, floating-point AAN
// DCT, quantisation tables scaled from ITU T.81 Annex K, Huffman tables optimised for each
// picture (two passes). Preparation lives in jpeg_forward, tables in jpeg_tables and
// jpeg_huffman, the scan in jpeg_entropy; this file assembles the file.

#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/jpeg_forward.h"
#include "core/image/pixel_image.h"

namespace rr {

/// Text of the COM segment: the product title and an author line.
inline constexpr const char kJpegComment[] =
    "Reriradi\r\nPanorama compiled by Reriradi, encoder by the Reriradi authors";

/// The complete JPEG file for a bottom-up bitmap of `width` x `height` pixels: rows of
/// `bitsPerPixel` 32 (or 0, meaning 32: bytes B, G, R, X, rows one directly after the other) or
/// 24 (bytes B, G, R, rows padded to a multiple of 4 bytes). `quality` 50..100; other values
/// mean 75. Empty when the picture cannot be encoded (no pixels, a size of 0 or over 65535, an
/// unsupported depth, or no memory).
std::vector<uint8_t> EncodeJpeg(const void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                                int32_t quality);

/// Why EncodeJpeg gave nothing for a picture of `width` x `height` pixels that has them: too
/// large for the format, else no memory (kNotEnoughMemory).
std::string JpegEncodeFailure(int32_t width, int32_t height);

/// The same for rows described by `source` (bottom row first; a negative stride walks a
/// top-down picture).
std::vector<uint8_t> EncodeJpegRows(const jpeg::SourceRows& source, int32_t quality);

/// The encoder fed with a picture's rows as they are made, top to bottom, so that the picture
/// need not be held whole: the file is the one EncodeJpeg makes of the same rows.
class JpegRowEncoder {
public:
    /// `quality` as for EncodeJpeg. Not ok() when the size is out of range (1 to 65535 a side)
    /// or there is no memory for the coefficients.
    JpegRowEncoder(int32_t width, int32_t height, int32_t quality);
    bool ok() const { return ok_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    /// Rows `top` to `top + count - 1` counted from the top, `count` rows of `width` words
    /// (B, G, R, X), one directly after the other. Bands come in order, each a multiple of 8
    /// rows except the last; anything else makes the encoder fail for good (false). Throws
    /// std::bad_alloc when memory runs out (the encoder has then failed too).
    bool AddRows(int32_t top, int32_t count, const uint32_t* rows);
    /// The complete file once every row was added; empty when anything failed.
    std::vector<uint8_t> Finish();

private:
    int32_t width_, height_;
    jpeg::QuantTables tables_;
    jpeg::CoefficientPlanes planes_;
    int32_t added_ = 0;
    bool ok_ = false;
};

/// Encodes `image` (its W x H pixels) and writes the file through a temporary file renamed over
/// `fileName`. False, with the reason in `error`, when nothing was written.
bool SaveJpeg(const PixelImage& image, const std::string& fileName, int32_t quality, std::string* error = nullptr);

}  // namespace rr
