#include "core/formats/picture_file.h"

#include <vector>

#include "core/formats/file_io.h"
#include "core/fisheye/set_naming.h"

namespace rr {

bool ReadPictureFile(const std::string& name, DecodedPicture& picture, std::string& real, std::string& reason) {
    real = name;
    if (!ResolveOnDisk(name, real)) {
        reason = "no such file";
        return false;
    }
    if (IsTifName(real)) {
        if (DecodeTif(picture, real) == 1) return true;
        reason = "not an uncompressed 8-bit RGB TIFF picture that can be read";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(real, bytes)) {
        reason = "cannot be read";
        return false;
    }
    if (DecodePicture(picture, bytes)) return true;
    reason = "not a JPEG picture that can be decoded";
    return false;
}

}  // namespace rr
