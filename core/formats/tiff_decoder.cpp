// Our own reader for uncompressed 8-bit RGB TIFF files: the first image file directory only,
// one strip (or several strips, followed through their offset list), samples taken as R, G, B.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"

namespace rr {

namespace {

// A read-only file with the byte order of the TIFF header; every read reports failure
// instead of reading past the end.
struct TiffFile {
    FILE* f = nullptr;
    bool bigEndian = false;
    int64_t length = 0;

    ~TiffFile() {
        if (f != nullptr) std::fclose(f);
    }
    bool Seek(int64_t offset) {
        return offset >= 0 && offset <= length && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
    }
    bool Bytes(uint8_t* out, size_t n) { return std::fread(out, 1, n, f) == n; }
    bool U16(uint32_t& v) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        v = bigEndian ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
    bool U32(uint32_t& v) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                      : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
};

constexpr uint32_t kTypeShort = 3;
constexpr uint32_t kTypeLong = 4;

// Where the strips of the picture start.
struct StripLayout {
    uint32_t first = 0;         // value field of StripOffsets: offset of the first row
    uint32_t count = 0;         // number of strips
    uint32_t type = 0;          // field type of StripOffsets
    uint32_t shortPair[2]{};    // two SHORT offsets held in the value field itself
    uint32_t rowsPerStrip = 0;  // 0 = all rows in one strip
};

// File offset of strip number `strip`, or -1 when it cannot be read.
int64_t StripStart(TiffFile& file, const StripLayout& strips, uint32_t strip) {
    if (strips.count <= 1) return strips.first;
    if (strip >= strips.count) return -1;
    if (strips.type == kTypeShort && strips.count == 2) return strips.shortPair[strip];
    uint32_t v = 0;
    if (strips.type == kTypeShort) {
        if (!file.Seek(int64_t(strips.first) + 2 * int64_t(strip)) || !file.U16(v)) return -1;
    } else if (strips.type == kTypeLong) {
        if (!file.Seek(int64_t(strips.first) + 4 * int64_t(strip)) || !file.U32(v)) return -1;
    } else {
        return strips.first;
    }
    return v;
}

// What the first directory says about the picture.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    bool unsupportedPhotometric = false;
    StripLayout strips;
};

// Opens the file and reads its header and first directory; false when they cannot be read or
// name no picture.
bool ReadTiffLayout(TiffFile& file, const std::string& fileName, TiffLayout& layout) {
    // Only a regular file, opened without waiting (a FIFO by that name is refused).
    uint64_t size = 0;
    const int fd = OpenRegularFile(fileName, size);
    if (fd < 0) return false;
    file.f = ::fdopen(fd, "rb");
    if (file.f == nullptr) {
        ::close(fd);
        return false;
    }
    if (std::fseek(file.f, 0, SEEK_END) != 0) return false;
    file.length = std::ftell(file.f);
    if (file.length < 0 || std::fseek(file.f, 0, SEEK_SET) != 0) return false;

    uint32_t order = 0, magic = 0, directory = 0, entries = 0;
    if (!file.U16(order)) return false;  // read little-endian: "II" = 0x4949, "MM" = 0x4D4D
    if (order == 0x4D4D) {
        file.bigEndian = true;
    } else if (order != 0x4949) {
        return false;
    }
    if (!file.U16(magic) || magic != 42) return false;
    if (!file.U32(directory) || !file.Seek(directory) || !file.U16(entries)) return false;

    uint32_t& width = layout.width;
    uint32_t& height = layout.height;
    StripLayout& strips = layout.strips;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t tag = 0, type = 0, count = 0, value = 0;
        uint8_t field[4];
        if (!file.U16(tag) || !file.U16(type) || !file.U32(count) || !file.Bytes(field, 4)) return false;
        // LONG entries carry a 32-bit value; every other type the first 16 bits of the field.
        auto u16 = [&](int at) {
            return file.bigEndian ? (uint32_t(field[at]) << 8 | field[at + 1])
                                  : (uint32_t(field[at + 1]) << 8 | field[at]);
        };
        if (type == kTypeLong) {
            value = file.bigEndian ? (u16(0) << 16 | u16(2)) : (u16(2) << 16 | u16(0));
        } else {
            value = u16(0);
        }
        switch (tag) {
            case 255:  // SubfileType
                if (value != 1) return false;
                break;
            case 256: width = value; break;
            case 257: height = value; break;
            case 258:  // BitsPerSample: three samples per pixel
                if (count != 3) return false;
                break;
            case 259:  // Compression: none
                if (value != 1) return false;
                break;
            case 262:  // PhotometricInterpretation
                layout.unsupportedPhotometric = !(value == 1 || value == 2 || value == 3);
                break;
            case 273:  // StripOffsets
                strips.first = value;
                strips.count = count;
                strips.type = type;
                strips.shortPair[0] = u16(0);
                strips.shortPair[1] = u16(2);
                break;
            case 278: strips.rowsPerStrip = value; break;  // RowsPerStrip
            case 284:                                      // PlanarConfiguration: interleaved
                if (value != 1) return false;
                break;
            default: break;
        }
    }
    return width != 0 && height != 0;
}

// Hostile sizes fail before anything is allocated: a side over 32767, more pixels than one
// picture may have, or more than the whole file could hold at three bytes a pixel.
bool Acceptable(const TiffLayout& layout, int64_t fileLength) {
    if (layout.width > uint32_t(kMaxDecodeSide) || layout.height > uint32_t(kMaxDecodeSide)) return false;
    const int64_t pixels = int64_t(layout.width) * layout.height;
    return pixels <= kMaxDecodePixels && 3 * pixels <= fileLength;
}

}  // namespace

bool TifPictureSize(const std::string& fileName, int32_t& width, int32_t& height) {
    TiffFile file;
    TiffLayout layout;
    if (!ReadTiffLayout(file, fileName, layout)) return false;
    width = int32_t(std::min<uint32_t>(layout.width, INT32_MAX));
    height = int32_t(std::min<uint32_t>(layout.height, INT32_MAX));
    return Acceptable(layout, file.length) || width > kMaxDecodeSide || height > kMaxDecodeSide ||
           int64_t(width) * height > kMaxDecodePixels;
}

int32_t DecodeTif(DecodedPicture& picture, const std::string& fileName) {
    TiffFile file;
    TiffLayout layout;
    if (!ReadTiffLayout(file, fileName, layout) || !Acceptable(layout, file.length)) return 0;
    const uint32_t width = layout.width, height = layout.height;
    const StripLayout& strips = layout.strips;
    const int64_t rowBytes = 3 * int64_t(width);

    // The new block is made before the picture changes: when it cannot be had, the picture
    // stays as it was.
    PixelWords block;
    AssignZeroWords(block, static_cast<size_t>(width) * (height + 5));
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    PixelImage& image = picture.image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.spareRows = 5;
    image.pixels = std::move(block);
    if (layout.unsupportedPhotometric) return 1;

    const uint32_t rowsPerStrip = (strips.count <= 1 || strips.rowsPerStrip == 0) ? height : strips.rowsPerStrip;
    int64_t position = -1;
    for (uint32_t r = 0; r < height; ++r) {
        // Rows follow one another within a strip; each strip starts at its own offset.
        if (r % rowsPerStrip == 0 || position < 0) {
            int64_t start = StripStart(file, strips, r / rowsPerStrip);
            if (start < 0) return 0;
            position = start + int64_t(r % rowsPerStrip) * rowBytes;
        }
        if (!file.Seek(position) || !file.Bytes(row.data(), row.size())) return 0;
        position += rowBytes;
        uint32_t* out = image.Row(static_cast<int32_t>(height - 1 - r));
        const uint8_t* in = row.data();
        for (uint32_t c = 0; c < width; ++c, in += 3) out[c] = PackBGR(in[2], in[1], in[0]);
    }
    return 1;
}

}  // namespace rr
