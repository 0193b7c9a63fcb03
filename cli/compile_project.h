#pragma once
// A project file (core/project/project_file.h) rendered to a panorama without windows.

#include <string>

#include "cli/compile_set.h"

namespace rr::cli {

struct ProjectJob {
    std::string project;  ///< the project file
    std::string output;   ///< .jpg, .bmp or .tif
    bool metadata = true;
    RenderKind render = RenderKind::Fine;
    int32_t width = 0;  ///< of the fine panorama, as CompileJob::width
};

/// Reads the project and its pictures and writes the panorama: the fine render of its values
/// (chains, places, seams, painted mask, colour, sharpening) from the pictures, or with
/// RenderKind::Exact the engine's panorama the project holds; the logo stamped on either.
/// A stop answered by `progress` ends it with `cancelled` and nothing written.
CompileOutcome CompileProjectToFile(const ProjectJob& job, Progress& progress = NoProgress());

}  // namespace rr::cli
