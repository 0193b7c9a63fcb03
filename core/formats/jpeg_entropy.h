#pragma once
// Entropy-coding half of the JPEG encoder: the one interleaved baseline scan (ITU T.81
// F.1.2) with byte stuffing.

#include <cstdint>
#include <vector>

#include "core/formats/jpeg_huffman.h"

namespace rr::jpeg {

/// Appends the entropy-coded data of the whole scan to `out`: for each block position in
/// raster order the Y, Cb and Cr blocks, each component with its own DC prediction starting at
/// 0; a 00 byte after every FF byte; the last byte completed with 1 bits. Block rows are coded
/// on several threads into separate bit strings that are then joined; the bytes do not depend
/// on the split.
void EncodeScan(const CoefficientPlanes& planes, const HuffmanTable tables[4], std::vector<uint8_t>& out);

}  // namespace rr::jpeg
