#pragma once
// Whether a set's panorama is already made from what the set is now: the test behind
// `batch --skip-existing`, which lets a rerun of a job do only the sets that are left.

#include <array>
#include <string>

namespace rr::cli {

/// True when `output` is a regular file whose last change is strictly later than that of
/// every one of `pictures` and of `settingsFile` (when not empty). Outputs are written whole
/// and renamed into place, so an existing one is complete. Anything that cannot be read
/// (a missing picture, a time that cannot be had) counts as not up to date: the set is then
/// compiled and reports what is wrong itself. Equal times count as not up to date too, since
/// a file system with coarse times cannot tell which came first.
bool OutputIsUpToDate(const std::string& output, const std::array<std::string, 3>& pictures,
                      const std::string& settingsFile);

}  // namespace rr::cli
