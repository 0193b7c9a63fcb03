#pragma once
// The SETS section of a project file: the pictures, the square window, the engine's values
// and chains, the logo's sizes, as "key = value" lines (docs/project-file.md).

#include <cstdint>
#include <string>

#include "core/project/project_file.h"

namespace rr {

/// The text for `src`: picture names inside `baseDir` or below it relative to it, others in full;
/// numbers in their shortest form that reads back to the same value.
std::string ProjectSetsText(const ProjectSource& src, const std::string& baseDir);

/// Reads the text into `p` (pictures joined to `baseDir`, the frame, the values) and the logo's
/// six sizes (picture width, height, band width, height, source width, height). False with the
/// reason ("the SETS section's rotation is not 3 number(s)") when a key is missing, given twice,
/// or does not read, or a value is out of range.
bool ParseProjectSets(const std::string& text, const std::string& baseDir, Project& p, int32_t logoDims[6],
                      std::string& error);

}  // namespace rr
