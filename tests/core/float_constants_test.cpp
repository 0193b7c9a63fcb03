// The engine's float32 constants that stand for an exact value (pi / 2, 2 pi) are that value
// rounded once to float32: the nearest float32, not the one a short decimal literal gives.
// The constants written with their own digits (the rotation's 0.01745329, the preview's
// 0.01745154, the sampler's 0.16667 / 0.33333 / 0.5, the mask's 0.003921568, the gain 0.37)
// are those digits and are not listed here.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr {
namespace {

// True when no float32 lies nearer to `exact` than `value`.
bool IsNearestFloat(float value, long double exact) {
    const long double err = std::fabs(static_cast<long double>(value) - exact);
    const float below = std::nextafter(value, -INFINITY), above = std::nextafter(value, INFINITY);
    return err < std::fabs(static_cast<long double>(below) - exact) &&
           err < std::fabs(static_cast<long double>(above) - exact);
}

TEST(FloatConstants, EachIsItsExactValueRoundedOnce) {
    constexpr long double pi = std::numbers::pi_v<long double>;
    Engine started;
    SetWorkingSize(started, 64);
    Engine clamped;
    SetWorkingSize(clamped, 64);
    clamped.angularSpan = 7.0;
    AcceptDistances(clamped);
    struct Case {
        const char* name;
        float value;
        long double exact;
        uint32_t bits;
    };
    const Case cases[] = {
        {"kHalfPiF", kHalfPiF, pi / 2, 0x3FC90FDBu},
        {"half pi of a new engine", Engine{}.halfPi, pi / 2, 0x3FC90FDBu},
        {"half pi after SetWorkingSize", started.halfPi, pi / 2, 0x3FC90FDBu},
        {"kTwoPiF", kTwoPiF, 2 * pi, 0x40C90FDBu},
        {"largest angular span", static_cast<float>(clamped.angularSpan), 2 * pi, 0x40C90FDBu},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsNearestFloat(c.value, c.exact)) << c.name;
        EXPECT_EQ(std::bit_cast<uint32_t>(c.value), c.bits) << c.name;
    }
    // The largest span is exactly the float32 2 pi carried into double.
    EXPECT_EQ(clamped.angularSpan, static_cast<double>(kTwoPiF));
    // The decimal literal the engine once held is one float32 step below.
    EXPECT_FALSE(IsNearestFloat(1.5707963f, pi / 2));
}

}  // namespace
}  // namespace rr
