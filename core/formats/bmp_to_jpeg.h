#pragma once
// Encoding a BMP file as a JPEG file without an intermediate picture.

#include <cstdint>
#include <string>

namespace rr {

/// Encodes the 24- or 32-bit BMP file `in` (see ReadBmp for what is accepted) as a JPEG file
/// `out` at `quality`, reading the pixels straight from the mapped file. The output replaces
/// `out` only once complete. False, with the reason in `error`, on failure; `inputFailed` then
/// tells whether `in` (unreadable or not a supported BMP) or `out` was at fault.
/// `metadataShot`, when given, asks for a panorama's metadata in the output (see
/// BuildPanoMetadata: the 360 description for the picture's size and the EXIF of the shot it
/// names, which may be empty); `warning` then receives why the shot's camera data was left out.
bool EncodeBmpFile(const std::string& in, const std::string& out, int32_t quality, std::string* error = nullptr,
                   bool* inputFailed = nullptr, const std::string* metadataShot = nullptr,
                   std::string* warning = nullptr);

}  // namespace rr
