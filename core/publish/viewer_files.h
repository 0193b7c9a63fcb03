#pragma once
// The web viewer's files that every published folder carries, with its licence: taken at build
// time from the viewer package the project installs (web/package.json pins its version) and
// built into the program, so that publishing needs nothing beside the program itself.

#include <cstddef>
#include <cstdint>

namespace rr {

struct ViewerFile {
    const char* path;  ///< relative to the published folder, '/' between folders
    const uint8_t* data;
    size_t size;
};

/// The viewer's files; `count` receives how many there are.
const ViewerFile* ViewerFiles(size_t& count);

/// The viewer's name and version, e.g. "Pannellum 2.5.7".
const char* ViewerName();

}  // namespace rr
