/*
 * Moves Rgb8 pictures to and from disk: a name ending in .png goes through libpng's simplified
 * API, other names through the program's picture reader, and JPEGs are written with TurboJPEG.
 * Each writer encodes into memory first and hands the bytes to WriteBytes. WriteBytes writes a
 * .part file beside the target, renames it over the target, and removes the .part file on failure.
 */
#include "tools/truth_cases/picture_io.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/formats/decoded_picture.h"
#include "core/formats/picture_file.h"

namespace truth {

namespace {

// The check ignores case, so photo.PNG counts; a name shorter than four characters never does.
bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// Writes `size` bytes to a temporary file beside `path` and renames it over `path`.
bool WriteBytes(const void* data, size_t size, const std::string& path, std::string& error) {
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot be created";
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose is checked as well, since buffered data may fail only when it is flushed.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        error = "cannot be written";
        return false;
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing target; the error_code form reports failure
    // instead of throwing.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        error = "cannot be replaced (" + ec.message() + ")";
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Rgb8& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = std::string("not a PNG that can be read (") + image.message + ")";
        return false;
    }
    // Pictures over 65536 on a side are refused before the decode buffer is allocated; begin_read
    // already holds state, so it is freed here.
    if (image.width > 65536 || image.height > 65536) {
        png_image_free(&image);
        error = "too large";
        return false;
    }
    // Asking for RGBA has libpng convert any colour type, palette or grey to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("cannot be decoded (") + image.message + ")";
        return false;
    }
    out.Allocate(int32_t(image.width), int32_t(image.height));
    const size_t n = size_t(image.width) * image.height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = rgba[4 * i + 3];
        // Each colour is multiplied by alpha with rounding: value 200 at alpha 128 gives (25600 +
        // 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) out.bytes[3 * i + c] = uint8_t((rgba[4 * i + c] * a + 127) / 255);
    }
    return true;
}

}  // namespace

bool ReadPicture(const std::string& path, Rgb8& out, std::string& error) {
    if (EndsWithPng(path)) return ReadPng(path, out, error);
    rr::DecodedPicture decoded;
    std::string real;
    if (!rr::ReadPictureFile(path, decoded, real, error)) return false;
    const rr::PixelImage& im = decoded.image;
    out.Allocate(im.width, im.height);
    for (int32_t t = 0; t < im.height; ++t) {
        // PixelImage rows are taken from last to first, so out row t is image row height - 1 - t;
        // each 32-bit pixel gives its bits 16-23, 8-15 and 0-7, in that order.
        const uint32_t* row = im.Row(im.height - 1 - t);
        uint8_t* dst = out.Pixel(0, t);
        for (int32_t x = 0; x < im.width; ++x) {
            dst[3 * x + 0] = uint8_t(row[x] >> 16);
            dst[3 * x + 1] = uint8_t(row[x] >> 8);
            dst[3 * x + 2] = uint8_t(row[x]);
        }
    }
    return true;
}

bool WritePng(const Rgb8& picture, const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed; the second encodes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.bytes.data(), 0, nullptr)) {
        error = std::string("cannot be encoded (") + image.message + ")";
        return false;
    }
    std::vector<uint8_t> buffer(size);
    if (!png_image_write_to_memory(&image, buffer.data(), &size, 0, picture.bytes.data(), 0, nullptr)) {
        error = std::string("cannot be encoded (") + image.message + ")";
        return false;
    }
    return WriteBytes(buffer.data(), size, path, error);
}

bool WriteJpeg(const Rgb8& picture, int quality, const std::string& path, std::string& error) {
    tjhandle handle = tjInitCompress();
    if (!handle) {
        error = "no JPEG compressor";
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 lets TurboJPEG take packed rows of width * 3 bytes; the library allocates jpeg,
    // and tjFree releases it whether or not the write succeeded.
    const int rc = tjCompress2(handle, picture.bytes.data(), picture.width, 0, picture.height, TJPF_RGB, &jpeg, &size,
                               TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    bool ok = rc == 0;
    if (!ok) error = std::string("cannot be encoded (") + tjGetErrorStr2(handle) + ")";
    if (ok) ok = WriteBytes(jpeg, size, path, error);
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

bool WriteText(const std::string& text, const std::string& path, std::string& error) {
    return WriteBytes(text.data(), text.size(), path, error);
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // A read that runs to the end of the file sets eofbit, which counts as success here.
    return bool(in) || in.eof();
}

}  // namespace truth
