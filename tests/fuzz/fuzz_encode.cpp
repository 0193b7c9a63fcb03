// BMP bytes through our JPEG encoder and back through the decoder. Contract: every picture the
// BMP reader accepts (up to 256 x 256 here, to keep the search fast) encodes to a JPEG that
// decodes, to the same size.

#include "contract.h"
#include "core/formats/bmp_reader.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/jpeg_encoder.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t quality = 1 + data[0] % 100;
    PixelImage image;
    if (!ReadBmp(data + 1, size - 1, image)) return 0;
    if (image.width > 256 || image.height > 256) return 0;
    const std::vector<uint8_t> jpeg = EncodeJpeg(image.pixels.data(), image.width, image.height, 32, quality);
    CONTRACT(!jpeg.empty());
    DecodedPicture decoded;
    CONTRACT(DecodePicture(decoded, jpeg));
    CONTRACT(decoded.image.width == image.width && decoded.image.height == image.height);
    return 0;
}
