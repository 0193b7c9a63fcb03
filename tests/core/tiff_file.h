#pragma once
// Small TIFF files built byte by byte for the tests.

#include <cstdint>
#include <vector>

namespace rr::testing {

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

enum Layout { kDirectoryFirst, kPixelsFirst };

// Builds a TIFF file: header, one directory with `entries` (a StripOffsets value of 0 is filled
// in with the pixel position), and `pixels` (R, G, B bytes, top row first).
inline std::vector<uint8_t> MakeTiff(bool bigEndian, std::vector<Entry> entries, const std::vector<uint8_t>& pixels,
                                     Layout layout = kDirectoryFirst) {
    std::vector<uint8_t> f;
    auto put16 = [&](uint32_t v) {
        if (bigEndian)
            f.push_back(uint8_t(v >> 8)), f.push_back(uint8_t(v));
        else
            f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian)
            put16(v >> 16), put16(v & 0xffff);
        else
            put16(v & 0xffff), put16(v >> 16);
    };
    const uint32_t directorySize = 2 + 12 * uint32_t(entries.size()) + 4;
    const uint32_t directoryAt = layout == kDirectoryFirst ? 8 : 8 + uint32_t(pixels.size());
    const uint32_t pixelsAt = layout == kDirectoryFirst ? 8 + directorySize : 8;
    f.push_back(bigEndian ? 'M' : 'I');
    f.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(directoryAt);
    auto putDirectory = [&] {
        put16(uint32_t(entries.size()));
        for (Entry e : entries) {
            if (e.tag == 273 && e.value == 0) e.value = pixelsAt;
            put16(e.tag);
            put16(e.type);
            put32(e.count);
            if (e.type == 4)
                put32(e.value);
            else
                put16(e.value), put16(0);  // SHORT values sit in the first half of the field
        }
        put32(0);
    };
    if (layout == kDirectoryFirst) putDirectory();
    f.insert(f.end(), pixels.begin(), pixels.end());
    if (layout == kPixelsFirst) putDirectory();
    return f;
}

/// The directory of an uncompressed 8-bit RGB picture in one strip.
inline std::vector<Entry> RgbEntries(uint32_t w, uint32_t h) {
    return {{255, 3, 1, 1}, {256, 3, 1, w}, {257, 4, 1, h}, {258, 3, 3, 8},
            {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, 0}, {284, 3, 1, 1}};
}

}  // namespace rr::testing
