#pragma once
// Numeric helpers whose exact behaviour the results depend on.

#include <cmath>
#include <cstdint>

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

/// pi as the program uses it in double precision, and 2 pi held in single precision.
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr float kTwoPiF = static_cast<float>(2.0 * kPi);

}  // namespace rr
