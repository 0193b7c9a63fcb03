#pragma once
// Words packed for a project file: one byte for the filter (0 none; 1 each byte less the byte
// four before it, the same channel of the pixel to the left), the number of words (u64,
// little-endian), then a zlib stream of the (filtered) bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rr {

/// Packs `count` words, filtered when `filter` (pictures) or not (masks, sparse words).
std::vector<uint8_t> PackWords(const uint32_t* words, size_t count, bool filter);

/// Whether `payload` holds exactly `expected` packed words and is long enough to hold them at
/// deflate's best ratio (so that nothing is allocated for a count the bytes cannot carry);
/// false with the reason, naming the section `what`, otherwise.
bool CheckPackedWords(const std::vector<uint8_t>& payload, size_t expected, const std::string& what,
                      std::string& error);

/// Unpacks the words of a checked `payload` into `out` (`count` words): false with the reason
/// when the stream does not unpack to exactly that many bytes.
bool UnpackPackedWords(const std::vector<uint8_t>& payload, uint8_t* out, size_t count, const std::string& what,
                       std::string& error);

/// CheckPackedWords, then `out` sized to `expected` words and filled.
template <class Words>
bool UnpackWords(const std::vector<uint8_t>& payload, size_t expected, Words& out, const std::string& what,
                 std::string& error) {
    if (!CheckPackedWords(payload, expected, what, error)) return false;
    out.resize(expected);
    return UnpackPackedWords(payload, reinterpret_cast<uint8_t*>(out.data()), expected, what, error);
}

}  // namespace rr
