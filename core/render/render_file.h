#pragma once
// The saved panorama from the values to the file: the fine render of a set (render.h), the
// logo band stamped on it, and the file written by its name's ending (JPEG, BMP or 16-bit
// TIFF, the TIFF from the render's 16-bit values). The command line's compile and the desktop
// program's Save both go through here.

#include <cstdint>
#include <functional>
#include <string>

#include "core/engine/logo.h"
#include "core/formats/panorama_file.h"
#include "core/render/render.h"

namespace rr {

/// A width asking for NativeWidth: the pictures' own resolution at the lens's axis.
inline constexpr int32_t kNativeRenderWidth = -1;

struct RenderFileRequest {
    RenderSource source;
    RenderValues values;
    /// Width of the panorama: 0 = the engine's 2 N, kNativeRenderWidth, or an even width.
    int32_t width = 0;
    const LogoState* logo = nullptr;  ///< stamped when given and a band was applied
    std::string path;                 ///< the file; its ending says the type
    PanoramaFileOptions file;
};

struct RenderFileOutcome {
    bool ok = false;
    bool cancelled = false;
    bool writeFailed = false;  ///< the render was made but the file was not written
    std::string reason;        ///< when not ok: why (of the render, or of the file)
    std::string warning;       ///< a JPEG written without its shot's camera data: why
    int32_t width = 0;         ///< the width rendered
};

/// Renders and writes. Fails without touching the file on a type the name does not give, a
/// render that fails (pictures missing, a bad width) or is cancelled; throws std::bad_alloc
/// when memory runs out, as RenderPanorama does. `progress` hears the render (fractions up to
/// 0.9) and the file (the rest); a stop answer before the file is begun writes nothing.
RenderFileOutcome RenderPanoramaToFile(const RenderFileRequest& request, Progress& progress = NoProgress());

}  // namespace rr
