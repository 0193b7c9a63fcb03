#include "core/formats/jpeg_entropy.h"

#include <algorithm>
#include <cstring>

#include "core/image/parallel.h"

namespace rr::jpeg {

namespace {

// Collects bits most significant first into bytes, without stuffing (stuffing depends on
// where the bytes fall in the whole scan and is done when the pieces are joined). Bits gather
// in a 64-bit word that is stored whole when full.
struct RawBits {
    std::vector<uint8_t> bytes;
    size_t used = 0;   // bytes stored so far
    uint64_t acc = 0;  // the low 64 - `free` bits are pending
    int free = 64;     // >= 1 between calls

    // Appends the low `len` bits of `bits` (len <= 32; the bits above `len` are zero).
    inline void Put(uint32_t bits, int len) {
        if (len < free) {
            acc = (acc << len) | bits;
            free -= len;
            return;
        }
        const int spill = len - free;
        const uint64_t word = (free == 64 ? 0 : (acc << free)) | (uint64_t(bits) >> spill);
        const uint64_t bigEndian = __builtin_bswap64(word);
        std::memcpy(bytes.data() + used, &bigEndian, 8);
        used += 8;
        acc = bits;
        free = 64 - spill;
    }
    // Room for at least one more block (a block takes fewer than 300 bytes).
    inline void Reserve() {
        if (bytes.size() - used < 512) bytes.resize(bytes.size() * 2 + 4096);
    }
    int Pending() const { return 64 - free; }
};

// Extra bits of a DC difference or AC coefficient: the value itself when positive, the low
// bits of value - 1 when negative (T.81 F.1.2.1).
inline uint32_t ExtraBits(int32_t v, int size) {
    return static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u);
}

inline void EncodeBlock(const int16_t* block, int32_t& prediction, const HuffmanTable& dc, const HuffmanTable& ac,
                        RawBits& out) {
    const int32_t diff = block[0] - prediction;
    prediction = block[0];
    const int dcSize = Category(diff);
    out.Put((uint32_t(dc.code[dcSize]) << dcSize) | (dcSize ? ExtraBits(diff, dcSize) : 0u),
            dc.length[dcSize] + dcSize);
    uint64_t nonZero = NonZeroMask(block) & ~uint64_t(1);
    int previous = 0;
    while (nonZero != 0) {
        const int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - previous - 1;
        previous = k;
        for (; run > 15; run -= 16) out.Put(ac.code[0xF0], ac.length[0xF0]);
        const int32_t v = block[k];
        const int size = Category(v);
        const int symbol = run * 16 + size;
        out.Put((uint32_t(ac.code[symbol]) << size) | ExtraBits(v, size), ac.length[symbol] + size);
    }
    if (previous != 63) out.Put(ac.code[0x00], ac.length[0x00]);
}

void EncodeRows(const CoefficientPlanes& planes, const HuffmanTable tables[4], int32_t by0, int32_t by1, RawBits& out) {
    int32_t prediction[3];
    for (int c = 0; c < 3; ++c) prediction[c] = by0 > 0 ? planes.Block(c, planes.blocksWide - 1, by0 - 1)[0] : 0;
    for (int32_t by = by0; by < by1; ++by)
        for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
            out.Reserve();
            EncodeBlock(planes.Block(0, bx, by), prediction[0], tables[kDcLuma], tables[kAcLuma], out);
            EncodeBlock(planes.Block(1, bx, by), prediction[1], tables[kDcChroma], tables[kAcChroma], out);
            EncodeBlock(planes.Block(2, bx, by), prediction[2], tables[kDcChroma], tables[kAcChroma], out);
        }
}

// Joins bit strings into the scan's bytes, stuffing a 00 after every FF (T.81 B.1.1.5).
// Output goes to a buffer sized for the worst case (every byte stuffed).
struct StuffingJoin {
    uint8_t* out;
    uint32_t acc = 0;  // the low `pending` bits (0..7) wait for the rest of their byte
    int pending = 0;

    inline void Emit(uint8_t b) {
        *out++ = b;
        if (b == 0xFF) *out++ = 0x00;
    }
    void Bytes(const uint8_t* bytes, size_t n) {
        size_t i = 0;
        // Eight bytes at a time while none of them is FF.
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            w = __builtin_bswap64(w);
            const uint64_t shifted = pending == 0 ? w : ((uint64_t(acc) << (64 - pending)) | (w >> pending));
            const uint64_t inverted = ~shifted;  // a byte FF becomes 00
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0) {
                for (int b = 56; b >= 0; b -= 8) Emit(static_cast<uint8_t>(shifted >> b));
            } else {
                const uint64_t bigEndian = __builtin_bswap64(shifted);
                std::memcpy(out, &bigEndian, 8);
                out += 8;
            }
            acc = pending == 0 ? 0 : static_cast<uint32_t>(w & ((1u << pending) - 1u));
        }
        for (; i < n; ++i) {
            const uint32_t v = (acc << 8) | bytes[i];
            Emit(static_cast<uint8_t>(v >> pending));
            acc = v & ((1u << pending) - 1u);
        }
    }
    void Bits(uint64_t bits, int len) {  // len < 64
        for (int i = len - 1; i >= 0; --i) {
            acc = (acc << 1) | static_cast<uint32_t>((bits >> i) & 1u);
            if (++pending == 8) {
                Emit(static_cast<uint8_t>(acc));
                acc = 0;
                pending = 0;
            }
        }
    }
    void Finish() {  // the last byte is completed with 1 bits
        if (pending > 0) Bits((1u << (8 - pending)) - 1u, 8 - pending);
    }
};

}  // namespace

void EncodeScan(const CoefficientPlanes& planes, const HuffmanTable tables[4], std::vector<uint8_t>& out) {
    const int32_t rows = planes.blocksHigh;
    const int32_t pieces = std::max<int32_t>(1, std::min<int32_t>(rows, ThreadCount()));
    std::vector<RawBits> bits(static_cast<size_t>(pieces));
    auto firstRow = [&](int32_t piece) { return static_cast<int32_t>(int64_t(rows) * piece / pieces); };
    ForEachRowBlock(
        0, pieces,
        [&](int32_t p0, int32_t p1) {
            for (int32_t p = p0; p < p1; ++p) EncodeRows(planes, tables, firstRow(p), firstRow(p + 1), bits[p]);
        },
        1);
    size_t raw = 0;
    for (const RawBits& piece : bits) raw += piece.used + 8;
    const size_t start = out.size();
    out.resize(start + 2 * raw + 16);  // worst case: every byte stuffed
    StuffingJoin join{out.data() + start};
    for (RawBits& piece : bits) {
        join.Bytes(piece.bytes.data(), piece.used);
        const int pending = piece.Pending();
        join.Bits(pending == 0 ? 0 : (piece.acc & ((uint64_t(1) << pending) - 1)), pending);
        std::vector<uint8_t>().swap(piece.bytes);
    }
    join.Finish();
    out.resize(static_cast<size_t>(join.out - out.data()));
}

}  // namespace rr::jpeg
