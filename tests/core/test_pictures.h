#pragma once
// Small helpers shared by the picture-file tests.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr::testing {

/// A fresh empty folder under the system's temporary folder, removed by the destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("reriradi_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

/// A character device at `path` that a faulty write may replace without harm: as root a node
/// of its own with the null device's numbers (never a link to the system's /dev/null, which a
/// write as root would replace), otherwise a link to /dev/null (which only root can replace).
/// False when neither can be made.
inline bool MakeDeviceNode(const std::filesystem::path& path) {
    if (::geteuid() == 0) return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::error_code ec;
    std::filesystem::create_symlink("/dev/null", path, ec);
    return !ec;
}

inline void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A picture with smooth colour gradients and some sharp detail, deterministic.
inline PixelImage GradientPicture(int32_t w, int32_t h) {
    PixelImage image;
    image.Allocate(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t r = uint8_t((x * 255) / (w > 1 ? w - 1 : 1));
            uint8_t g = uint8_t((y * 255) / (h > 1 ? h - 1 : 1));
            uint8_t b = uint8_t(((x / 4 + y / 4) % 2) ? 200 : 40);
            image.At(x, y) = PackBGR(b, g, r);
        }
    return image;
}

/// The picture encoded by libjpeg-turbo (for decoder tests); rows bottom-up.
inline std::vector<uint8_t> TurboJpeg(const PixelImage& image, int quality = 95) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width, image.width * 4,
                image.height, TJPF_BGRX, &out, &size, TJSAMP_444, quality, TJFLAG_BOTTOMUP);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return bytes;
}

}  // namespace rr::testing
