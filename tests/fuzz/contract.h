#pragma once
// What every fuzz target shares: the contract check (active in every build type, so a broken
// promise is a finding of the fuzzer, not only a crash) and fuzz bytes held as a file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/image/pixel_image.h"

#define CONTRACT(condition)                                                                         \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "contract broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

namespace rr::fuzz {

/// A file in memory that holds the current input, for readers that take a file name.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-input", 0)) { CONTRACT(fd_ >= 0); }
    ~MemoryFile() { ::close(fd_); }
    /// Replaces the contents and returns a name that opens them.
    std::string Hold(const uint8_t* data, size_t size) {
        CONTRACT(::ftruncate(fd_, 0) == 0);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, off_t(done));
            CONTRACT(n > 0);
            done += size_t(n);
        }
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

/// The decoded picture's promise: at least W x (H + 2) words, every word after W x H zero.
inline void CheckDecodedBlock(const PixelImage& image) {
    CONTRACT(image.width >= 1 && image.height >= 1);
    const size_t count = size_t(image.width) * size_t(image.height);
    CONTRACT(image.pixels.size() >= size_t(image.width) * size_t(image.height + 2));
    CONTRACT(image.spareRows >= 2);
    CONTRACT(image.pixels.size() >= size_t(image.width) * size_t(image.height + image.spareRows));
    for (size_t i = count; i < image.pixels.size(); ++i) CONTRACT(image.pixels[i] == 0);
}

/// A picture that stands for "unchanged": any failed read must leave it as it is.
inline PixelImage Sentinel() {
    PixelImage p;
    p.Allocate(3, 2, 2);
    for (size_t i = 0; i < 6; ++i) p.pixels[i] = 0x00123456u + uint32_t(i);
    return p;
}

inline bool Same(const PixelImage& a, const PixelImage& b) {
    return a.width == b.width && a.height == b.height && a.spareRows == b.spareRows && a.pixels == b.pixels;
}

}  // namespace rr::fuzz
