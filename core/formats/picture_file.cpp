/*
 * Opens one picture of a set in two steps. OpenPictureFile resolves the name on disk, reads the
 * whole JPEG or only the TIFF header, and checks the declared size against the decode limits.
 * DecodePictureFile then decodes the picture and drops the held bytes. ReadPictureFile chains both
 * steps and reports the resolved name even when one of them fails.
 */
#include "core/formats/picture_file.h"

#include <unistd.h>

#include <cstdint>
#include <utility>

#include "core/formats/file_io.h"
#include "core/formats/file_names.h"

namespace rr {

namespace {
const char kNotTif[] = "not an uncompressed 8-bit RGB TIFF picture that can be read";
const char kNotJpeg[] = "not a JPEG picture that can be decoded";
}  // namespace

bool OpenPictureFile(const std::string& name, PictureFile& file, std::string& reason) {
    file = PictureFile{};
    file.real = name;
    if (!ResolveOnDisk(name, file.real)) {
        // Only regular files are pictures; anything else by that name is named for what it is.
        uint64_t size = 0;
        const int fd = OpenRegularFile(name, size, &reason);
        if (fd >= 0) ::close(fd);
        // A regular file that opens, or a failure that leaves no text, means the name did not
        // resolve to a picture, so the message becomes "no such file".
        if (fd >= 0 || reason.empty()) reason = "no such file";
        return false;
    }
    file.tif = IsTifName(file.real);
    if (file.tif) {
        if (!TifPictureSize(file.real, file.width, file.height)) {
            reason = kNotTif;
            return false;
        }
    } else {
        if (!ReadWholeFile(file.real, file.bytes, SIZE_MAX, &reason)) {
            if (reason.empty()) reason = "cannot be read";
            return false;
        }
        if (!JpegPictureSize(file.bytes.data(), file.bytes.size(), file.width, file.height)) {
            reason = kNotJpeg;
            return false;
        }
    }
    // The pixel budget of one picture, before its pixels are allocated.
    if (file.width > kMaxDecodeSide || file.height > kMaxDecodeSide ||
        int64_t(file.width) * file.height > kMaxDecodePixels) {
        // The limit is shown in millions by integer division, so a limit that is not a whole
        // number of millions is shown rounded down.
        reason = "too large: " + std::to_string(file.width) + " x " + std::to_string(file.height) +
                 " pixels (at most " + std::to_string(kMaxDecodeSide) + " a side and " +
                 std::to_string(kMaxDecodePixels / 1000000) + " million pixels)";
        // Swapping with an empty vector frees the bytes at once, because a rejected picture is
        // never decoded.
        std::vector<uint8_t>().swap(file.bytes);
        return false;
    }
    return true;
}

bool DecodePictureFile(PictureFile& file, DecodedPicture& picture, std::string& reason) {
    bool ok;
    if (file.tif) {
        // DecodeTif returns 1 on success and reads the file again by its resolved name.
        ok = DecodeTif(picture, file.real) == 1;
    } else {
        ok = DecodePicture(picture, file.bytes);
        // The JPEG bytes are released whether or not decoding succeeded; swapping frees their
        // capacity, which clear would keep.
        std::vector<uint8_t>().swap(file.bytes);
    }
    if (!ok) reason = file.tif ? kNotTif : kNotJpeg;
    return ok;
}

bool ReadPictureFile(const std::string& name, DecodedPicture& picture, std::string& real, std::string& reason) {
    PictureFile file;
    const bool ok = OpenPictureFile(name, file, reason) && DecodePictureFile(file, picture, reason);
    // `real` is copied even when opening failed, so the caller can name the file it tried.
    real = file.real;
    return ok;
}

}  // namespace rr
