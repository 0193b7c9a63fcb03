#include "core/formats/jpeg_tables.h"

#include "core/image/numerics.h"

namespace rr::jpeg {

const uint8_t kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// ITU T.81 Table K.1 (luminance) and Table K.2 (chrominance), natural order.
const uint8_t kLuminance[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
const uint8_t kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The AAN scale factors a(i) = 1 / (sqrt(8) s(i)), s(0) = 1, s(i) = sqrt(2) cos(i pi / 16);
// single precision. a(4) equals a(0) since s(4) = 1.
const float kAanScale[8] = {
    0.353553390593273f, 0.25489778955208f,  0.270598050073098f, 0.300672443467523f,
    0.353553390593273f, 0.449988111568207f, 0.653281482438186f, 1.28145772387074f,
};

}  // namespace

int32_t ClampQuality(int32_t quality) { return (quality < 50 || quality > 100) ? 75 : quality; }

QuantTables ScaleQuantTables(int32_t quality) {
    QuantTables t{};
    const int32_t s = 200 - 2 * ClampQuality(quality);  // 0..100
    for (int table = 0; table < 2; ++table) {
        const uint8_t* base = table == 0 ? kLuminance : kChrominance;
        for (int k = 0; k < 64; ++k) {
            const int n = kZigZag[k];
            int32_t q = nint((double(s) * base[n] + 50.0) / 100.0);  // halves to even
            q = q <= 0 ? 1 : (q > 255 ? 255 : q);
            t.q[table][k] = static_cast<uint8_t>(q);
            // Divisor formed in extended precision, stored in single precision.
            t.divisor[table][k] = static_cast<float>(static_cast<long double>(kAanScale[n / 8]) * kAanScale[n % 8] / q);
        }
    }
    return t;
}

}  // namespace rr::jpeg
