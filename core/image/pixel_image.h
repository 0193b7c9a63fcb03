#pragma once
// The one picture type of the program: width x height 32-bit pixels whose bytes in memory
// are blue, green, red and a spare byte X; rows bottom-up (row 0 is the bottom row), no gap
// between rows, optionally followed by zero-filled spare rows above the nominal height.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace rr {

/// The storage of a picture's words. New storage comes zero-filled from the system, and
/// words beyond the size are kept zero (a removed word is zeroed), so growing a picture's
/// words writes nothing: the pages of a large picture are only touched where the picture is
/// drawn on, and pages never drawn on cost no memory. Storage of a few MiB and more is
/// offered to the kernel for huge pages (a few dozen page faults instead of tens of thousands).
template <class T>
struct ZeroPageAllocator {
    using value_type = T;
    ZeroPageAllocator() = default;
    template <class U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateZeroPages(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeZeroPages(p, n * sizeof(T)); }
    /// A new word is zero already.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    /// A removed word goes back to zero, so that growing again finds zeros.
    template <class U>
    void destroy(U* p) noexcept {
        if (*p != U{}) *p = U{};
    }
    template <class U>
    bool operator==(const ZeroPageAllocator<U>&) const noexcept {
        return true;
    }

    static void* AllocateZeroPages(size_t bytes);
    static void FreeZeroPages(void* p, size_t bytes) noexcept;
};

using PixelWords = std::vector<uint32_t, ZeroPageAllocator<uint32_t>>;

/// Makes `words` n zero words: in its own storage when it already holds n words, else in
/// new storage, which is not written at all.
void AssignZeroWords(PixelWords& words, size_t n);

/// A picture of `width` x `height` pixels (B, G, R, X bytes per 32-bit word), rows bottom-up,
/// pixel (x, y) at word y * width + x. `spareRows` zero rows follow the top row inside the
/// same allocation, so an operation may touch one row above the picture without leaving it.
struct PixelImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t spareRows = 0;
    PixelWords pixels;  ///< width * (height + spareRows) words, zero-filled at creation

    /// Discards the old content and allocates a zero-filled picture.
    void Allocate(int32_t w, int32_t h, int32_t spare = 0) {
        width = w;
        height = h;
        spareRows = spare;
        AssignZeroWords(pixels, static_cast<size_t>(w) * static_cast<size_t>(h + spare));
    }
    bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    /// Bytes of the nominal picture plus spare rows.
    size_t ByteSize() const { return pixels.size() * 4; }
};

/// Packs a pixel word from its channels (X byte = 0).
inline constexpr uint32_t PackBGR(uint8_t b, uint8_t g, uint8_t r, uint8_t x = 0) {
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(x) << 24);
}
inline constexpr uint8_t BlueOf(uint32_t p) { return uint8_t(p); }
inline constexpr uint8_t GreenOf(uint32_t p) { return uint8_t(p >> 8); }
inline constexpr uint8_t RedOf(uint32_t p) { return uint8_t(p >> 16); }
inline constexpr uint8_t XOf(uint32_t p) { return uint8_t(p >> 24); }

}  // namespace rr
