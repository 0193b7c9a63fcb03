#include "imagefiles/jpeg_entropy.h"

#include <algorithm>

#include "engine/parallel.h"

namespace rr::jpeg {

namespace {

// Collects bits most significant first into bytes, without stuffing (stuffing depends on
// where the bytes fall in the whole scan and is done when the pieces are joined).
struct RawBits {
    std::vector<uint8_t> bytes;
    uint64_t acc = 0;  // the low `pending` bits are not yet written
    int pending = 0;   // < 32 between calls

    // Appends the low `len` bits of `bits` (len <= 32).
    inline void Put(uint32_t bits, int len) {
        acc = (acc << len) | bits;
        pending += len;
        if (pending >= 32) {
            pending -= 32;
            const uint32_t w = static_cast<uint32_t>(acc >> pending);
            const uint8_t b[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
            bytes.insert(bytes.end(), b, b + 4);
        }
    }
};

// Extra bits of a DC difference or AC coefficient: the value itself when positive, the low
// bits of value - 1 when negative (T.81 F.1.2.1).
inline uint32_t ExtraBits(int32_t v, int size) {
    return static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u);
}

inline void EncodeBlock(const int16_t* block, int32_t& prediction, const HuffmanTable& dc,
                        const HuffmanTable& ac, RawBits& out) {
    const int32_t diff = block[0] - prediction;
    prediction = block[0];
    const int dcSize = Category(diff);
    out.Put((uint32_t(dc.code[dcSize]) << dcSize) | (dcSize ? ExtraBits(diff, dcSize) : 0u),
            dc.length[dcSize] + dcSize);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t v = block[k];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            out.Put(ac.code[0xF0], ac.length[0xF0]);
            run -= 16;
        }
        const int size = Category(v);
        const int symbol = run * 16 + size;
        out.Put((uint32_t(ac.code[symbol]) << size) | ExtraBits(v, size), ac.length[symbol] + size);
        run = 0;
    }
    if (run > 0) out.Put(ac.code[0x00], ac.length[0x00]);
}

void EncodeRows(const CoefficientPlanes& planes, const HuffmanTable tables[4], int32_t by0, int32_t by1,
                RawBits& out) {
    int32_t prediction[3];
    for (int c = 0; c < 3; ++c) prediction[c] = by0 > 0 ? planes.Block(c, planes.blocksWide - 1, by0 - 1)[0] : 0;
    for (int32_t by = by0; by < by1; ++by)
        for (int32_t bx = 0; bx < planes.blocksWide; ++bx) {
            EncodeBlock(planes.Block(0, bx, by), prediction[0], tables[kDcLuma], tables[kAcLuma], out);
            EncodeBlock(planes.Block(1, bx, by), prediction[1], tables[kDcChroma], tables[kAcChroma], out);
            EncodeBlock(planes.Block(2, bx, by), prediction[2], tables[kDcChroma], tables[kAcChroma], out);
        }
}

// Joins bit strings into the scan's bytes, stuffing a 00 after every FF (T.81 B.1.1.5).
struct StuffingJoin {
    std::vector<uint8_t>& out;
    uint32_t acc = 0;  // the low `pending` bits (0..7) wait for the rest of their byte
    int pending = 0;

    inline void Emit(uint8_t b) {
        out.push_back(b);
        if (b == 0xFF) out.push_back(0x00);
    }
    void Bytes(const std::vector<uint8_t>& bytes) {
        if (pending == 0) {
            for (uint8_t b : bytes) Emit(b);
            return;
        }
        for (uint8_t b : bytes) {
            const uint32_t v = (acc << 8) | b;
            Emit(static_cast<uint8_t>(v >> pending));
            acc = v & ((1u << pending) - 1u);
        }
    }
    void Bits(uint32_t bits, int len) {  // len < 32
        for (int i = len - 1; i >= 0; --i) {
            acc = (acc << 1) | ((bits >> i) & 1u);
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
    StuffingJoin join{out};
    for (RawBits& piece : bits) {
        join.Bytes(piece.bytes);
        join.Bits(static_cast<uint32_t>(piece.acc) & ((piece.pending ? (1u << piece.pending) : 1u) - 1u),
                  piece.pending);
        std::vector<uint8_t>().swap(piece.bytes);
    }
    join.Finish();
}

}  // namespace rr::jpeg
