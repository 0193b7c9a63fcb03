#include "core/formats/jpeg_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/formats/file_io.h"
#include "core/formats/jpeg_entropy.h"
#include "core/formats/jpeg_forward.h"
#include "core/formats/jpeg_huffman.h"
#include "core/formats/jpeg_tables.h"
#include "core/image/parallel.h"

namespace rr {

namespace {

using namespace jpeg;

struct Writer {
    std::vector<uint8_t>& out;
    void Byte(uint32_t b) { out.push_back(static_cast<uint8_t>(b)); }
    void Word(uint32_t w) {  // two-byte numbers are big-endian
        Byte(w >> 8);
        Byte(w);
    }
    void Marker(uint32_t m) {
        Byte(0xFF);
        Byte(m);
    }
};

// The segments before the scan (T.81 Annex B; JFIF APP0), in the order SOI, APP0, COM, DQT x 2,
// SOF0, DHT x 4, SOS.
void WriteHeaders(Writer& w, int32_t width, int32_t height, const QuantTables& q, const HuffmanTable tables[4]) {
    w.Marker(0xD8);  // SOI
    w.Marker(0xE0);  // APP0: JFIF 1.1, no density units, 1:1, no thumbnail
    w.Word(16);
    for (char c : {'J', 'F', 'I', 'F', '\0'}) w.Byte(static_cast<uint8_t>(c));
    w.Byte(1), w.Byte(1), w.Byte(0), w.Word(1), w.Word(1), w.Byte(0), w.Byte(0);
    const size_t commentLength = sizeof(kJpegComment) - 1;
    w.Marker(0xFE);  // COM
    w.Word(static_cast<uint32_t>(commentLength + 2));
    for (size_t i = 0; i < commentLength; ++i) w.Byte(static_cast<uint8_t>(kJpegComment[i]));
    for (int t = 0; t < 2; ++t) {  // DQT, 8-bit entries in zig-zag order
        w.Marker(0xDB);
        w.Word(67);
        w.Byte(t);
        for (int k = 0; k < 64; ++k) w.Byte(q.q[t][k]);
    }
    w.Marker(0xC0);  // SOF0: the picture's own size, three components sampled 1 x 1
    w.Word(17);
    w.Byte(8);
    w.Word(static_cast<uint32_t>(height));
    w.Word(static_cast<uint32_t>(width));
    w.Byte(3);
    w.Byte(1), w.Byte(0x11), w.Byte(0);
    w.Byte(2), w.Byte(0x11), w.Byte(1);
    w.Byte(3), w.Byte(0x11), w.Byte(1);
    const uint8_t classAndId[4] = {0x00, 0x10, 0x01, 0x11};
    for (int t = 0; t < 4; ++t) {  // DHT
        w.Marker(0xC4);
        w.Word(static_cast<uint32_t>(19 + tables[t].huffval.size()));
        w.Byte(classAndId[t]);
        for (int len = 1; len <= 16; ++len) w.Byte(tables[t].bits[len]);
        for (uint8_t v : tables[t].huffval) w.Byte(v);
    }
    w.Marker(0xDA);  // SOS: one interleaved scan of Y (tables 0), Cb and Cr (tables 1)
    w.Word(12);
    w.Byte(3);
    w.Byte(1), w.Byte(0x00);
    w.Byte(2), w.Byte(0x11);
    w.Byte(3), w.Byte(0x11);
    w.Byte(0), w.Byte(63), w.Byte(0);
}

// The statistics pass, the tables and the scan of filled planes: the complete file.
std::vector<uint8_t> EncodePlanes(const CoefficientPlanes& planes, int32_t width, int32_t height,
                                  const QuantTables& q) {
    // Statistics pass: block rows counted in pieces on several threads, then summed.
    const int32_t pieces = std::max<int32_t>(1, std::min<int32_t>(planes.blocksHigh, ThreadCount()));
    std::vector<SymbolCounts> partial(static_cast<size_t>(pieces));
    auto firstRow = [&](int32_t p) { return static_cast<int32_t>(int64_t(planes.blocksHigh) * p / pieces); };
    ForEachRowBlock(
        0, pieces,
        [&](int32_t p0, int32_t p1) {
            for (int32_t p = p0; p < p1; ++p) CountSymbols(planes, firstRow(p), firstRow(p + 1), partial[p]);
        },
        1);
    SymbolCounts counts;
    for (const SymbolCounts& c : partial) counts.Add(c);
    HuffmanTable tables[4];
    for (int t = 0; t < 4; ++t) tables[t] = BuildOptimalTable(counts.count[t]);

    // Room for the estimate with a margin for stuffing and headers; the buffer grows if needed.
    const int64_t estimate = (EncodedBits(counts, tables) + 7) / 8;
    std::vector<uint8_t> file;
    file.reserve(static_cast<size_t>(1.3 * double(estimate) + 1000.0 + 0.5));
    Writer w{file};
    WriteHeaders(w, width, height, q, tables);
    EncodeScan(planes, tables, file);
    w.Marker(0xD9);  // EOI
    return file;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                                int32_t quality) {
    if (bitsPerPixel == 0) bitsPerPixel = 32;
    if (pixels == nullptr || (bitsPerPixel != 32 && bitsPerPixel != 24)) return {};
    SourceRows source;
    source.bottomRow = static_cast<const uint8_t*>(pixels);
    source.bytesPerPixel = bitsPerPixel / 8;
    // Device-independent bitmap rows: 32-bit rows follow one another, 24-bit rows are padded
    // to a multiple of four bytes.
    source.stride = bitsPerPixel == 32 ? ptrdiff_t(width) * 4 : (ptrdiff_t(width) * 24 + 31) / 32 * 4;
    source.width = width;
    source.height = height;
    return EncodeJpegRows(source, quality);
}

std::vector<uint8_t> EncodeJpegRows(const jpeg::SourceRows& source, int32_t quality) {
    const int32_t width = source.width, height = source.height;
    if (source.bottomRow == nullptr || width < 1 || height < 1 || width > 65535 || height > 65535 ||
        (source.bytesPerPixel != 3 && source.bytesPerPixel != 4))
        return {};
    try {
        const QuantTables q = ScaleQuantTables(quality);
        CoefficientPlanes planes;
        if (!ForwardPass(source, q, planes)) return {};
        return EncodePlanes(planes, width, height, q);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

JpegRowEncoder::JpegRowEncoder(int32_t width, int32_t height, int32_t quality)
    : width_(width), height_(height), tables_(ScaleQuantTables(quality)) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return;
    try {
        ok_ = AllocatePlanes(width, height, planes_);
    } catch (const std::bad_alloc&) {
        ok_ = false;
    }
}

bool JpegRowEncoder::AddRows(int32_t top, int32_t count, const uint32_t* rows) {
    // Bands in order, each starting on a block row and all but the last a whole number of them.
    if (!ok_ || rows == nullptr || top != added_ || count < 1 || top + count > height_ ||
        (top + count < height_ && count % 8 != 0)) {
        ok_ = false;
        return false;
    }
    SourceRows band;
    band.bytesPerPixel = 4;
    band.width = width_;
    band.height = count;
    // Rows arrive top-down: the band's bottom row is its last, and the stride walks upwards.
    band.stride = -ptrdiff_t(width_) * 4;
    band.bottomRow = reinterpret_cast<const uint8_t*>(rows + size_t(count - 1) * size_t(width_));
    try {
        ForwardBand(band, top / 8, tables_, planes_);
    } catch (const std::bad_alloc&) {
        ok_ = false;
        throw;
    }
    added_ += count;
    return true;
}

std::vector<uint8_t> JpegRowEncoder::Finish() {
    if (!ok_ || added_ != height_) return {};
    try {
        return EncodePlanes(planes_, width_, height_, tables_);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::string JpegEncodeFailure(int32_t width, int32_t height) {
    if (width > 65535 || height > 65535) return "too large for a JPEG file (at most 65535 pixels a side)";
    return kNotEnoughMemory;
}

bool SaveJpeg(const PixelImage& image, const std::string& fileName, int32_t quality, std::string* error) {
    if (image.Empty() || image.pixels.size() < size_t(image.width) * size_t(image.height)) {
        if (error != nullptr) *error = "no picture to write";
        return false;
    }
    const std::vector<uint8_t> file = EncodeJpeg(image.pixels.data(), image.width, image.height, 32, quality);
    if (file.empty()) {
        if (error != nullptr) *error = JpegEncodeFailure(image.width, image.height);
        return false;
    }
    return WriteFileReplacing(fileName, file.data(), file.size(), error);
}

}  // namespace rr
