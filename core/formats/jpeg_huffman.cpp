#include "core/formats/jpeg_huffman.h"

#include <emmintrin.h>

namespace rr::jpeg {

uint64_t NonZeroMask(const int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
        const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(eq)) & 0xFFFFu) << i;
    }
    return ~zeros;
}

void SymbolCounts::Add(const SymbolCounts& other) {
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < 256; ++s) count[t][s] += other.count[t][s];
}

namespace {

// The AC symbols of one block (T.81 F.1.2.2): run/size symbols, 0xF0 for every 16 zeros
// before a non-zero coefficient, 0x00 (end of block) when the block ends in zeros. The
// non-zero coefficients are visited through a bit mask.
inline void CountAc(const int16_t* block, int64_t* ac) {
    uint64_t nonZero = NonZeroMask(block) & ~uint64_t(1);
    int previous = 0;
    while (nonZero != 0) {
        const int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - previous - 1;
        previous = k;
        for (; run > 15; run -= 16) ++ac[0xF0];
        ++ac[run * 16 + Category(block[k])];
    }
    if (previous != 63) ++ac[0x00];
}

}  // namespace

void CountSymbols(const CoefficientPlanes& planes, int32_t by0, int32_t by1, SymbolCounts& counts) {
    for (int c = 0; c < 3; ++c) {
        int64_t* dc = counts.count[c == 0 ? kDcLuma : kDcChroma];
        int64_t* ac = counts.count[c == 0 ? kAcLuma : kAcChroma];
        int32_t prediction = by0 > 0 ? planes.Block(c, planes.blocksWide - 1, by0 - 1)[0] : 0;
        for (int32_t by = by0; by < by1; ++by) {
            const int16_t* block = planes.Block(c, 0, by);
            for (int32_t bx = 0; bx < planes.blocksWide; ++bx, block += 64) {
                ++dc[Category(block[0] - prediction)];
                prediction = block[0];
                CountAc(block, ac);
            }
        }
    }
}

HuffmanTable BuildOptimalTable(const int64_t counts[256]) {
    // Figure K.1: code sizes. Symbol 256 is reserved with count 1 so that no code consists of
    // ones only; its code is removed again after the limiting.
    int64_t freq[257];
    int codesize[257] = {};
    int others[257];
    for (int i = 0; i < 256; ++i) freq[i] = counts[i];
    freq[256] = 1;
    for (int& o : others) o = -1;
    for (;;) {
        // V1: least count, the largest symbol number among equal counts; V2 likewise among the rest.
        int c1 = -1, c2 = -1;
        int64_t v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] > 0 && freq[i] <= v) v = freq[i], c1 = i;
        v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] > 0 && freq[i] <= v && i != c1) v = freq[i], c2 = i;
        if (c2 < 0) break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        ++codesize[c1];
        while (others[c1] >= 0) ++codesize[c1 = others[c1]];
        others[c1] = c2;
        ++codesize[c2];
        while (others[c2] >= 0) ++codesize[c2 = others[c2]];
    }
    // Figure K.2: number of codes of each size (sizes can exceed 32 for extreme counts; the
    // array covers every possible size).
    int64_t bits[258] = {};
    int longest = 0;
    for (int i = 0; i <= 256; ++i)
        if (codesize[i] > 0) {
            ++bits[codesize[i]];
            if (codesize[i] > longest) longest = codesize[i];
        }
    // Figure K.3: limit the lengths to 16 bits, moving pairs of long codes up.
    for (int i = longest; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    int i = 16;
    while (i > 0 && bits[i] == 0) --i;
    if (i > 0) bits[i] -= 1;  // the reserved symbol's code, one of the longest

    HuffmanTable table;
    for (int len = 1; len <= 16; ++len) table.bits[len] = static_cast<uint8_t>(bits[len]);
    // Figure K.4: symbols by increasing size found in K.1, then by symbol number.
    for (int len = 1; len <= longest; ++len)
        for (int s = 0; s < 256; ++s)
            if (codesize[s] == len) table.huffval.push_back(static_cast<uint8_t>(s));
    // Annex C (Figures C.1 to C.3): lengths from the limited BITS, codes counting up.
    uint32_t code = 0;
    size_t p = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int n = 0; n < table.bits[len] && p < table.huffval.size(); ++n, ++p) {
            table.code[table.huffval[p]] = static_cast<uint16_t>(code);
            table.length[table.huffval[p]] = static_cast<uint8_t>(len);
            ++code;
        }
        code <<= 1;
    }
    return table;
}

int64_t EncodedBits(const SymbolCounts& counts, const HuffmanTable tables[4]) {
    int64_t total = 0;
    for (int t = 0; t < 4; ++t) {
        const bool ac = t == kAcLuma || t == kAcChroma;
        for (int s = 0; s < 256; ++s) {
            if (counts.count[t][s] == 0) continue;
            const int extra = ac ? (s & 15) : s;
            total += counts.count[t][s] * (tables[t].length[s] + extra);
        }
    }
    return total;
}

}  // namespace rr::jpeg
