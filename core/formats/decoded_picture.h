#pragma once
// The decoded picture: the one picture every decode writes (JPEG bytes, TIFF files) and every
// quarter turn rewrites. Callers copy what they need out of it before the next decode.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// The decoded picture. `image.width` and `image.height` are W and H (both 0 before the first
/// decode); rows are bottom-up, bytes B, G, R, X. Invariant: `image.pixels` holds at least
/// W x (H + 2) words and every word after the first W x H is zero. The block may be longer than
/// width x (height + spareRows) words (the JPEG decoder gives it (W + 1) x (H + 3) words).
struct DecodedPicture {
    PixelImage image;
};

/// Largest width or height any decoder accepts, pixels.
inline constexpr int32_t kMaxDecodeSide = 32767;
/// The pixel budget of one picture: the largest pixel count any decoder accepts (keeps one
/// decode under about 1 GiB). Checked against the size the file declares, before anything
/// is allocated for its pixels.
inline constexpr int64_t kMaxDecodePixels = int64_t(1) << 27;
/// The pixel budget of a whole set: the three pictures together. Their decoded blocks alone
/// take 4 bytes a pixel; the whole compile of a set at this budget peaks (bench/set_peak.sh)
/// at 2.4 GB for the fine render to JPEG, 3.5 GB for the engine's exact render and 4.0 GB for
/// a 16-bit TIFF.
inline constexpr int64_t kMaxSetPixels = int64_t(1) << 28;

/// The size a JPEG file held in memory declares in its header, without decoding it; false
/// when there is no header that can be read. The size may be over the limits above.
bool JpegPictureSize(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height);

/// The size an uncompressed 8-bit RGB TIFF file declares, without reading its pixels; false
/// when DecodeTif would fail before reading them for another reason than a size over the
/// limits above.
bool TifPictureSize(const std::string& fileName, int32_t& width, int32_t& height);

/// Decodes the complete contents of a JPEG file held in memory (`size` bytes at `bytes`).
/// On success the decoded picture is replaced (X bytes 0, block of (W + 1) x (H + 3) words,
/// zero after the picture) and true is returned; bytes that cannot be decoded completely
/// (not a JPEG, truncated, corrupt, too large) leave it exactly as it was and return false.
/// Throws std::bad_alloc (picture unchanged) when there is no memory for the new block.
bool DecodePicture(DecodedPicture& picture, const uint8_t* bytes, size_t size);
inline bool DecodePicture(DecodedPicture& picture, const std::vector<uint8_t>& bytes) {
    return DecodePicture(picture, bytes.data(), bytes.size());
}

/// Reads an uncompressed 8-bit RGB TIFF file (first directory only, "II" or "MM" byte order).
/// Returns 1 when the file was read (also for an unsupported photometric interpretation, which
/// gives a black picture of the declared size) and 0 on failure. A failure found before the
/// pixels are read (bad header or tags, a size over 32767, over the pixel budget or more pixels
/// than the file holds) leaves the decoded picture unchanged, as does std::bad_alloc; a read error among the rows leaves the new size with
/// the rows read so far and black rows after them. The block is W x (H + 5) words.
int32_t DecodeTif(DecodedPicture& picture, const std::string& fileName);

/// Turns the decoded picture a quarter turn counter-clockwise (old top edge becomes the left
/// edge) and swaps W and H. The block is enlarged when needed so that it still holds at least
/// W x (H + 2) words, zero after the picture.
void TurnQuarter(DecodedPicture& picture);

/// Releases the block and sets W and H to 0.
void EmptyDecodedPicture(DecodedPicture& picture);

}  // namespace rr
