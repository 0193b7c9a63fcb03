/*
 * Compares modification times: the output must be a regular file, and every source must be
 * readable and strictly older than it.
 */
#include "cli/up_to_date.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace rr::cli {

bool OutputIsUpToDate(const std::string& output, const std::array<std::string, 3>& pictures,
                      const std::string& settingsFile) {
    std::error_code ec;
    if (!fs::is_regular_file(output, ec)) return false;
    const fs::file_time_type made = fs::last_write_time(output, ec);
    if (ec) return false;
    auto olderThanOutput = [&](const std::string& source) {
        std::error_code sourceError;
        const fs::file_time_type changed = fs::last_write_time(source, sourceError);
        // A source whose time cannot be read counts as not older, and equal times do too.
        return !sourceError && changed < made;
    };
    for (const std::string& picture : pictures)
        if (!olderThanOutput(picture)) return false;
    // An empty settings path skips that check.
    return settingsFile.empty() || olderThanOutput(settingsFile);
}

}  // namespace rr::cli
