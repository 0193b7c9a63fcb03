#include "core/project/packed_words.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace rr {

namespace {

// Deflate packs at most 1032 bytes into one (RFC 1951's longest match run).
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

// Payload: u8 filter (0 none, 1 each byte less the byte four before it: the same channel of
// the pixel to the left), u64 word count, then a zlib stream of the (filtered) bytes.
std::vector<uint8_t> PackWords(const uint32_t* words, size_t count, bool filter) {
    std::vector<uint8_t> bytes(count * 4);
    if (count) std::memcpy(bytes.data(), words, count * 4);
    if (filter)
        for (size_t i = bytes.size(); i-- > 4;) bytes[i] = uint8_t(bytes[i] - bytes[i - 4]);
    uLongf packedSize = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(9 + packedSize);
    out[0] = filter ? 1 : 0;
    for (int i = 0; i < 8; ++i) out[size_t(1 + i)] = uint8_t(uint64_t(count) >> (8 * i));
    compress2(out.data() + 9, &packedSize, bytes.data(), uLong(bytes.size()), 3);
    out.resize(9 + packedSize);
    return out;
}

bool CheckPackedWords(const std::vector<uint8_t>& payload, size_t expected, const std::string& what,
                      std::string& error) {
    if (payload.size() < 9 || payload[0] > 1) {
        error = "the " + what + " section is damaged (no word count)";
        return false;
    }
    uint64_t count = 0;
    for (int i = 0; i < 8; ++i) count |= uint64_t(payload[size_t(1 + i)]) << (8 * i);
    if (count != expected) {
        error = "the " + what + " section holds " + std::to_string(count) + " words where " + std::to_string(expected) +
                " belong";
        return false;
    }
    if (count * 4 > (payload.size() - 9) * kMaxDeflateRatio + 64) {
        error = "the " + what + " section is damaged (too short for its words)";
        return false;
    }
    return true;
}

bool UnpackPackedWords(const std::vector<uint8_t>& payload, uint8_t* out, size_t count, const std::string& what,
                       std::string& error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "the " + what + " section cannot be unpacked";
        return false;
    }
    z.next_in = const_cast<Bytef*>(payload.data() + 9);
    z.avail_in = uInt(payload.size() - 9);
    Bytef* dst = out;
    uint64_t left = count * 4;
    int rc = Z_OK;
    for (;;) {
        // Once every word is there, one spare byte shows whether the stream holds more.
        Bytef spare = 0;
        const bool full = left == 0;
        const uInt room = full ? 1u : uInt(std::min<uint64_t>(left, 1u << 30));
        z.next_out = full ? &spare : dst;
        z.avail_out = room;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t made = room - z.avail_out;
        if (full && made > 0) {
            rc = Z_DATA_ERROR;
            break;
        }
        dst += made;
        left -= made;
        if (rc != Z_OK || (made == 0 && z.avail_in == 0)) break;
    }
    const bool complete = rc == Z_STREAM_END && left == 0 && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete) {
        error = "the " + what + " section is damaged (its packed words do not unpack to " + std::to_string(count) + ")";
        return false;
    }
    if (payload[0] == 1) {
        for (size_t i = 4; i < count * 4; ++i) out[i] = uint8_t(out[i] + out[i - 4]);
    }
    return true;
}

}  // namespace rr
