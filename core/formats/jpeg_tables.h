#pragma once
// Fixed tables of the JPEG encoder and the quality scaling of its quantisation tables.

#include <cstdint>

namespace rr::jpeg {

/// kZigZag[k] is the natural (row x 8 + column) position of zig-zag position k (ITU T.81
/// Figure A.6).
extern const uint8_t kZigZag[64];

/// The quantisation tables of one encode: table 0 for Y, table 1 for Cb and Cr. `q` holds the
/// 64 entries (1..255) in zig-zag order, as written to DQT; `divisor` the matching factors the
/// AAN DCT outputs are multiplied by, in zig-zag order too.
struct QuantTables {
    uint8_t q[2][64];
    float divisor[2][64];
};

/// Quality as the encoder uses it: values below 50 or above 100 become 75.
int32_t ClampQuality(int32_t quality);

/// Scales the example tables of ITU T.81 Annex K (K.1 luminance, K.2 chrominance) by the
/// quality (clamped first) and derives the divisors.
QuantTables ScaleQuantTables(int32_t quality);

}  // namespace rr::jpeg
