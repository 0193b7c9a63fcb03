/*
 * Decides whether the AVX2 kernels run. The processor is asked once, and a relaxed atomic flag,
 * first set from the environment, can switch them off and on at run time.
 */
#include "core/image/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace rr {

namespace {

bool StartsWithWideKernels() {
    // Only the exact value "1" starts the program with the wide kernels off; any other value, or
    // none, leaves them on.
    const char* plain = std::getenv("RERIRADI_PLAIN_KERNELS");
    return !(plain && std::strcmp(plain, "1") == 0);
}

std::atomic<bool>& UseWide() {
    static std::atomic<bool> use{StartsWithWideKernels()};
    return use;
}

}  // namespace

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool WideKernelsEnabled() { return CpuHasAvx2() && UseWide().load(std::memory_order_relaxed); }

void UseWideKernels(bool use) { UseWide().store(use, std::memory_order_relaxed); }

}  // namespace rr
