#include "core/image/pixel_image.h"

#include <sys/mman.h>

#include <cstdint>

namespace rr {

void AssignZeroWords(std::vector<uint32_t>& words, size_t n) {
    if (words.size() == n) {  // the same size again: the storage is kept
        words.assign(n, 0u);
        return;
    }
    std::vector<uint32_t>().swap(words);
    words.reserve(n);
    // The whole 2 MiB pages inside the new storage.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(words.data());
    const uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (begin + n * sizeof(uint32_t)) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    words.assign(n, 0u);
}

}  // namespace rr
