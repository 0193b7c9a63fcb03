#pragma once
// Pictures of the bench as plain 8-bit RGB, rows top-down: PNG through libpng, JPEG written
// through libjpeg-turbo and read through the program's own file reader.

#include <cstdint>
#include <string>
#include <vector>

namespace truth {

/// width x height pixels, 3 bytes (R, G, B) each, rows top-down.
struct Rgb8 {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    void Allocate(int32_t w, int32_t h) {
        width = w;
        height = h;
        bytes.assign(size_t(w) * size_t(h) * 3, 0);
    }
    uint8_t* Pixel(int32_t x, int32_t y) { return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
};

/// Reads a PNG (any colour type; transparent pixels become black, partly transparent ones
/// darker in proportion) or, by any other name, a JPEG or TIFF the program reads. False with
/// `error` set when the file cannot be read.
bool ReadPicture(const std::string& path, Rgb8& out, std::string& error);
/// Writes a PNG (8-bit RGB) through a temporary file renamed over `path`.
bool WritePng(const Rgb8& picture, const std::string& path, std::string& error);
/// Writes a JPEG through libjpeg-turbo (4:4:4, accurate DCT) through a temporary file.
bool WriteJpeg(const Rgb8& picture, int quality, const std::string& path, std::string& error);
/// Writes `text` to `path` through a temporary file.
bool WriteText(const std::string& text, const std::string& path, std::string& error);
/// The whole file as text; false when it cannot be read.
bool ReadText(const std::string& path, std::string& text);

}  // namespace truth
