#pragma once
// Numeric helpers whose exact behaviour the results depend on.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace rr {

/// Nearest integer, halves to the even neighbour (default rounding mode of the FPU).
/// Values beyond the int32 range give the nearest end of the range; not a number gives 0.
inline int32_t nint(double v) {
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return r == r ? static_cast<int32_t>(r) : 0;
}
inline int32_t nintf(float v) { return nint(static_cast<double>(v)); }

/// Signed 16-bit saturation, as the packed 16-bit lane arithmetic does.
inline constexpr int32_t SatS16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
/// Unsigned byte saturation, as the narrowing of 16-bit lanes to bytes does.
inline constexpr uint8_t SatU8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

/// pi in double precision, the one definition every other angle constant derives from.
inline constexpr double kPi = std::numbers::pi;
/// One degree in radians (double; the engine's float32 rotation factors: core/engine/degree_factors.h).
inline constexpr double kDegree = kPi / 180.0;
/// pi / 2 and 2 pi held in single precision: each the float32 nearest to the exact value
/// (pi / 2 is 0x3FC90FDB, not the 1.5707963f a short decimal gives, one step below).
inline constexpr float kHalfPiF = static_cast<float>(kPi / 2.0);
inline constexpr float kTwoPiF = static_cast<float>(2.0 * kPi);

}  // namespace rr
