// PLACEHOLDER until cli lands the real definition (weak: the real one takes over).
// Delete this file once views/detect_files.cpp is on main.
#include "views/detect.h"

namespace rr {

__attribute__((weak)) bool DetectFisheyeCircleInFiles(const std::array<std::string, 3>&, int32_t, CircleDetection&,
                                                      std::string& error) {
    error = "detection not available";
    return false;
}

}  // namespace rr
