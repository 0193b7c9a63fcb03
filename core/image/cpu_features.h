#pragma once
// The one switch for the wide kernels: the encoder's forward pass, the viewer's row passes
// and the transform's sampler each have a plain kernel (the reference) and a wide one on
// 256-bit vectors (AVX2) beside it, giving the same bytes. The wide ones run when the
// processor has AVX2 and they are not switched off.

namespace rr {

/// True when the processor runs AVX2 instructions (asked once).
bool CpuHasAvx2();

/// True when the wide kernels are to be used: the processor has AVX2 and UseWideKernels has
/// not switched them off. Read at the start of each pass.
bool WideKernelsEnabled();

/// Switches every wide kernel off (false) or back on where the processor has them (true);
/// for tests and benchmarks that compare the two. The environment variable
/// RERIRADI_PLAIN_KERNELS=1 starts the program with them off.
void UseWideKernels(bool use);

}  // namespace rr
