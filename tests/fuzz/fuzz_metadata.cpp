// The compile's metadata carry-over on a shot of arbitrary segments: the input is the bytes
// after the shot's SOI (any APP1 EXIF or XMP, APP2 colour profile chunks, anything), followed
// by a small picture's own segments and scan. Contract: the metadata built from it is a row
// of complete APP1 / APP2 segments; put into an encoded panorama it leaves a file that still
// decodes to the panorama's size, whose colour profile (if any) is sound, and whose showing
// can be read back.

#include <cstring>
#include <vector>

#include "contract.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"

using namespace rr;

namespace {

// A 16 x 8 panorama as the encoder writes it, once.
const std::vector<uint8_t>& Panorama() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint32_t> pixels(16 * 8);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 0x010203u);
        return EncodeJpeg(pixels.data(), 16, 8, 32, 90);
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    const std::vector<uint8_t>& pano = Panorama();
    CONTRACT(pano.size() > 20);
    // SOI, the fuzz bytes, then the panorama's own segments from its APP0 on (so that a shot
    // whose fuzz bytes end cleanly is a complete JPEG file).
    std::vector<uint8_t> shot = {0xFF, 0xD8};
    shot.insert(shot.end(), data, data + size);
    shot.insert(shot.end(), pano.begin() + 2, pano.end());

    const std::vector<uint8_t> profile = ShotIccProfile(shot.data(), shot.size());
    CONTRACT(profile.empty() || IsSoundIccProfile(profile.data(), profile.size()));

    PanoDescription description;
    description.width = 16;
    description.height = 8;
    const PanoMetadata metadata = BuildPanoMetadata(description, file.Hold(shot.data(), shot.size()));
    // Complete segments, one after the other, APP1 or APP2 only.
    size_t at = 0;
    while (at < metadata.segments.size()) {
        CONTRACT(at + 4 <= metadata.segments.size());
        CONTRACT(metadata.segments[at] == 0xFF);
        CONTRACT(metadata.segments[at + 1] == 0xE1 || metadata.segments[at + 1] == 0xE2);
        const size_t length = (size_t(metadata.segments[at + 2]) << 8) | metadata.segments[at + 3];
        CONTRACT(length >= 2);
        at += 2 + length;
    }
    CONTRACT(at == metadata.segments.size());

    const size_t insertAt = MetadataInsertOffset(pano.data(), pano.size());
    CONTRACT(insertAt > 0);
    std::vector<uint8_t> out(pano.begin(), pano.begin() + std::ptrdiff_t(insertAt));
    out.insert(out.end(), metadata.segments.begin(), metadata.segments.end());
    out.insert(out.end(), pano.begin() + std::ptrdiff_t(insertAt), pano.end());
    DecodedPicture decoded;
    CONTRACT(DecodePicture(decoded, out));
    CONTRACT(decoded.image.width == 16 && decoded.image.height == 8);
    const std::vector<uint8_t> carried = ShotIccProfile(out.data(), out.size());
    CONTRACT(carried == profile || carried.empty());
    ReadPanoShowing(out.data(), out.size());
    return 0;
}
