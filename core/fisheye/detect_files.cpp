/*
 * Reads and decodes a set's three pictures, then detects the fisheye circle in them, reporting a
 * detection that runs out of memory as the set being too large.
 */
#include "core/fisheye/detect.h"

#include <new>

#include "core/fisheye/read_set.h"

namespace rr {

bool DetectFisheyeCircleInFiles(const std::array<std::string, 3>& files, int32_t fisheyeMode, CircleDetection& out,
                                std::string& file, std::string& reason) {
    std::array<DecodedPicture, 3> pictures;
    if (!ReadPictureSet(files, pictures, file, reason)) return false;
    try {
        // out is assigned only after the detection returns, so a thrown bad_alloc leaves it
        // unchanged.
        out = DetectFisheyeCircle(pictures[0].image, pictures[1].image, pictures[2].image, fisheyeMode);
    } catch (const std::bad_alloc&) {
        reason = kSetTooLargeForMemory;
        return false;
    }
    return true;
}

}  // namespace rr
