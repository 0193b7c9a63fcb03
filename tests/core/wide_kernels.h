#pragma once
// Tests that compare the wide kernels with the plain ones: switch them for one scope, and
// skip the wide half on a processor without AVX2 instead of passing without running it.

#include "core/image/cpu_features.h"

namespace rr::testing {

/// Turns the wide kernels on or off until the end of the scope, then back to what they were.
class ScopedWideKernels {
public:
    explicit ScopedWideKernels(bool use) : before_(WideKernelsEnabled()) { UseWideKernels(use); }
    ~ScopedWideKernels() { UseWideKernels(before_ || !CpuHasAvx2()); }
    ScopedWideKernels(const ScopedWideKernels&) = delete;
    ScopedWideKernels& operator=(const ScopedWideKernels&) = delete;

private:
    bool before_;
};

}  // namespace rr::testing

/// The first statement of a test about a wide kernel.
#define SKIP_WITHOUT_AVX2()                                                                    \
    do {                                                                                       \
        if (!::rr::CpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2: no wide kernel"; \
    } while (0)
