// The picture words' storage: new words read zero without being written, words removed and
// grown again read zero, and creating a picture again gives zeros whether the storage is
// kept (the same size) or new (small from the heap, large straight from the system).

#include <gtest/gtest.h>

#include <algorithm>

#include "core/image/pixel_image.h"

namespace rr {
namespace {

bool AllZero(const PixelWords& words) {
    return std::all_of(words.begin(), words.end(), [](uint32_t w) { return w == 0u; });
}

TEST(PixelWords, NewAndRegrownWordsReadZero) {
    // Heap-sized and system-sized storage (above 1 MiB), and a size that is no whole number
    // of huge pages.
    for (const size_t n : {size_t(1), size_t(1000), size_t(600000), size_t(3) << 20}) {
        PixelWords words(n);
        ASSERT_TRUE(AllZero(words)) << n;
        std::fill(words.begin(), words.end(), 0xDEADBEEFu);
        words.resize(n / 2);  // the removed half goes back to zero ...
        words.resize(n);      // ... so growing within the storage finds zeros
        EXPECT_TRUE(std::all_of(words.begin() + std::ptrdiff_t(n / 2), words.end(), [](uint32_t w) { return w == 0u; }))
            << n;
        words.clear();
        words.resize(n);
        EXPECT_TRUE(AllZero(words)) << n;
        words.resize(n + n / 3 + 1, 7u);  // a value given is written
        EXPECT_EQ(words.back(), 7u);
    }
}

TEST(PixelImage, AllocateAgainGivesZeros) {
    struct Case {
        int32_t w, h, spare, w2, h2, spare2;
    };
    const Case cases[] = {{64, 32, 0, 64, 32, 0},     // same size: the storage is kept
                          {64, 32, 2, 100, 50, 100},  // another size: new storage
                          {1500, 1000, 100, 1500, 1000, 100},
                          {1500, 1000, 100, 1200, 900, 0}};
    for (const Case& c : cases) {
        PixelImage image;
        image.Allocate(c.w, c.h, c.spare);
        ASSERT_EQ(image.pixels.size(), size_t(c.w) * size_t(c.h + c.spare));
        std::fill(image.pixels.begin(), image.pixels.end(), 0x00ABCDEFu);
        image.Allocate(c.w2, c.h2, c.spare2);
        EXPECT_EQ(image.pixels.size(), size_t(c.w2) * size_t(c.h2 + c.spare2));
        EXPECT_TRUE(AllZero(image.pixels)) << c.w2 << " x " << c.h2;
        image.At(c.w2 - 1, c.h2 - 1) = 1u;  // the last word is writable
        EXPECT_EQ(image.pixels[size_t(c.h2 - 1) * c.w2 + size_t(c.w2 - 1)], 1u);
    }
}

}  // namespace
}  // namespace rr
