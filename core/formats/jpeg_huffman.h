#pragma once
// Huffman statistics and optimal tables of the JPEG encoder (ITU T.81 Annex K.2, Annex C).

#include <cstdint>
#include <vector>

#include "core/formats/jpeg_forward.h"

namespace rr::jpeg {

/// The four tables in the order the file carries them.
enum TableIndex { kDcLuma = 0, kAcLuma = 1, kDcChroma = 2, kAcChroma = 3 };

/// Occurrences of every symbol 0..255 in each of the four tables.
struct SymbolCounts {
    int64_t count[4][256] = {};
    void Add(const SymbolCounts& other);
};

/// One Huffman table: BITS (bits[1..16], codes of each length), HUFFVAL in code order, and
/// for every symbol its code and code length (0 = no code).
struct HuffmanTable {
    uint8_t bits[17] = {};
    std::vector<uint8_t> huffval;
    uint16_t code[256] = {};
    uint8_t length[256] = {};
};

/// Number of bits of |v| (0 for 0): the category of a DC difference or AC coefficient.
inline int Category(int32_t v) {
    uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
    return a == 0 ? 0 : 32 - __builtin_clz(a);
}

/// Bit k set when coefficient k (zig-zag position) of the block is not zero.
uint64_t NonZeroMask(const int16_t* block);

/// Counts the symbols of block rows [by0, by1) of all three components. The DC predictions at
/// the start of a block row are the DC coefficients of the previous block row's last blocks
/// (0 at the top), so counts of separate row ranges add up to those of the whole picture.
void CountSymbols(const CoefficientPlanes& planes, int32_t by0, int32_t by1, SymbolCounts& counts);

/// Builds the optimal table for the counts (Figure K.1 with a reserved 257th symbol, ties
/// going to the larger symbol number; Figure K.3 length limiting to 16 bits; Figure K.4
/// ordering by the lengths found before limiting), then the codes (Annex C).
HuffmanTable BuildOptimalTable(const int64_t counts[256]);

/// Bits the entropy-coded data takes with these tables: codes plus extra bits, no stuffing.
int64_t EncodedBits(const SymbolCounts& counts, const HuffmanTable tables[4]);

}  // namespace rr::jpeg
