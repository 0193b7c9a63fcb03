#pragma once
// Reading one picture file of a set into a decoded picture, by its name: first the file and
// the size it declares (checked against the pixel budget before anything is allocated for its
// pixels), then the decode.

#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/decoded_picture.h"

namespace rr {

/// A picture file found and checked, not yet decoded.
struct PictureFile {
    std::string real;            ///< the name on disk
    bool tif = false;            ///< read by the TIFF reader (else JPEG bytes)
    std::vector<uint8_t> bytes;  ///< the whole file, for JPEG
    int32_t width = 0;           ///< the size the file declares
    int32_t height = 0;
};

/// Finds the picture `name` names (matched on disk without regard to case), reads its bytes
/// (JPEG) or its header (TIFF, by a name ending in ".tif" in any case) and the size it
/// declares. False with `reason` ("no such file", "cannot be read", "not a JPEG picture that
/// can be decoded", "too large ...") when it cannot be decoded; `file.real` names the file.
bool OpenPictureFile(const std::string& name, PictureFile& file, std::string& reason);

/// Decodes an opened picture file into `picture` and releases its bytes. False with `reason`
/// when the data cannot be decoded; the decoded picture is then as the decoder leaves a failed
/// read. Throws std::bad_alloc when there is no memory for the picture.
bool DecodePictureFile(PictureFile& file, DecodedPicture& picture, std::string& reason);

/// OpenPictureFile and DecodePictureFile in one: true when `picture` holds the picture; `real`
/// is the name on disk (or the name given when none matches).
bool ReadPictureFile(const std::string& name, DecodedPicture& picture, std::string& real, std::string& reason);

}  // namespace rr
