#include "core/image/pixel_image.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace rr {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Below this the storage comes from the heap (calloc), above it straight from the system.
constexpr size_t kMappedFrom = size_t(1) << 20;

}  // namespace

template <>
void* ZeroPageAllocator<uint32_t>::AllocateZeroPages(size_t bytes) {
    if (bytes < kMappedFrom) {
        void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    // Fresh anonymous pages read as zero and cost nothing until written. The mapping is
    // rounded up to whole huge pages and starts on one, so the kernel can back it with them.
    const size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    const size_t used = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Give back the parts before and after the aligned run.
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + used) ::munmap(reinterpret_cast<void*>(aligned + used), end - (aligned + used));
    ::madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

template <>
void ZeroPageAllocator<uint32_t>::FreeZeroPages(void* p, size_t bytes) noexcept {
    if (p == nullptr) return;
    if (bytes < kMappedFrom) {
        std::free(p);
        return;
    }
    ::munmap(p, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

void AssignZeroWords(PixelWords& words, size_t n) {
    if (words.size() == n) {  // the same size again: the storage is kept
        words.assign(n, 0u);
        return;
    }
    PixelWords().swap(words);
    words.resize(n);  // new storage: zero already, nothing is written
}

}  // namespace rr
