#include "core/formats/picture_file.h"
#include "core/fisheye/detect.h"

namespace rr {

bool DetectFisheyeCircleInFiles(const std::array<std::string, 3>& files, int32_t fisheyeMode,
                                CircleDetection& out, std::string& file, std::string& reason) {
    DecodedPicture pictures[3];
    for (int k = 0; k < 3; ++k) {
        std::string real, why;
        if (!ReadPictureFile(files[size_t(k)], pictures[k], real, why)) {
            file = real;
            reason = why;
            return false;
        }
    }
    out = DetectFisheyeCircle(pictures[0].image, pictures[1].image, pictures[2].image, fisheyeMode);
    return true;
}

}  // namespace rr
