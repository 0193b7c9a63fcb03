#pragma once
// Reading one picture file of a set into a decoded picture, by its name.

#include <string>

#include "core/formats/decoded_picture.h"

namespace rr {

/// Reads the picture `name` names (matched on disk without regard to case): by the TIFF
/// reader when the name ends in ".tif" in any case, else its bytes as JPEG. On success the
/// decoded picture holds it, `real` is the name on disk and the result is true; otherwise the
/// decoded picture is as the decoder leaves a failed read, `real` names the file concerned
/// and `reason` says why ("no such file", "cannot be read", "not a JPEG picture that can be
/// decoded", ...).
bool ReadPictureFile(const std::string& name, DecodedPicture& picture, std::string& real, std::string& reason);

}  // namespace rr
