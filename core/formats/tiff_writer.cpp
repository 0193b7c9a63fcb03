/*
 * Builds a 16-bit RGB TIFF entirely in memory with libtiff, then writes it to disk in one
 * replacing write. The callbacks make a MemoryFile look like a seekable, write-only file to
 * TIFFClientOpen. Widen16 supplies top-down 16-bit samples from an 8-bit PixelImage whose rows run
 * bottom-up.
 */
#include "core/formats/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "core/formats/file_io.h"

namespace rr {

namespace {

// A growing block of memory that libtiff writes into as if it were a file.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    toff_t at = 0;
};

// Reads always return nothing, because the memory file is only opened for writing.
tsize_t ReadNothing(thandle_t, tdata_t, tsize_t) { return 0; }

tsize_t WriteBytes(thandle_t h, tdata_t data, tsize_t size) {
    MemoryFile& f = *static_cast<MemoryFile*>(h);
    if (size < 0) return -1;
    // A write past the current end grows the buffer; after a seek beyond the end, resize fills the
    // gap with zeros.
    const size_t end = size_t(f.at) + size_t(size);
    if (end > f.bytes.size()) f.bytes.resize(end);
    std::memcpy(f.bytes.data() + f.at, data, size_t(size));
    f.at = end;
    return size;
}

toff_t Seek(thandle_t h, toff_t offset, int whence) {
    MemoryFile& f = *static_cast<MemoryFile*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = f.at;
    if (whence == SEEK_END) base = f.bytes.size();
    // With SEEK_SET the base stays 0; a position past the end takes up space only once a later
    // write reaches it.
    f.at = base + offset;
    return f.at;
}

int CloseNothing(thandle_t) { return 0; }
toff_t SizeOf(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int MapNothing(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapNothing(thandle_t, tdata_t, toff_t) {}

}  // namespace

std::vector<uint16_t> Widen16(const PixelImage& picture) {
    std::vector<uint16_t> rgb(size_t(picture.width) * size_t(picture.height) * 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        // Output row y comes from image row height-1-y, which turns the bottom-up rows into the
        // top-down order declared by ORIENTATION_TOPLEFT.
        const uint32_t* row = picture.Row(picture.height - 1 - y);
        uint16_t* out = rgb.data() + size_t(y) * size_t(picture.width) * 3;
        for (int32_t x = 0; x < picture.width; ++x) {
            // Multiplying by 257 maps 0..255 onto the full 0..65535 range: 255 becomes 65535 and
            // 128 becomes 32896.
            out[3 * x] = uint16_t(((row[x] >> 16) & 255u) * 257u);
            out[3 * x + 1] = uint16_t(((row[x] >> 8) & 255u) * 257u);
            out[3 * x + 2] = uint16_t((row[x] & 255u) * 257u);
        }
    }
    return rgb;
}

bool WriteTiff16(const std::vector<uint16_t>& rgb, int32_t width, int32_t height, const std::string& path,
                 std::string* error) {
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) {
        if (error) *error = "no picture to write";
        return false;
    }
    MemoryFile file;
    // Null handlers silence libtiff's messages, so failures show up only through return values.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFClientOpen("panorama", "w", &file, ReadNothing, WriteBytes, Seek, CloseNothing, SizeOf, MapNothing,
                             UnmapNothing);
    if (!t) {
        if (error) *error = "the TIFF cannot be made";
        return false;
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Each strip holds about 64 KiB. A row is width*6 bytes, so an image 4000 pixels wide gives
    // 65536/24000 = 2 rows per strip, and rows wider than 64 KiB get one row each.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max(1, 65536 / (width * 6))));
    bool ok = true;
    for (int32_t y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<uint16_t*>(rgb.data() + size_t(y) * size_t(width) * 3), uint32_t(y), 0) ==
             1;
    // The file is closed even after a failed scanline, so libtiff's handle is released on every
    // path.
    TIFFClose(t);
    if (!ok) {
        if (error) *error = "the TIFF cannot be made";
        return false;
    }
    // Only the finished buffer reaches disk, so a failed encode leaves any existing file
    // untouched.
    return WriteFileReplacing(path, file.bytes.data(), file.bytes.size(), error);
}

}  // namespace rr
