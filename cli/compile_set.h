#pragma once
// One set compiled from its picture files to a saved panorama, with its own engine: the
// common core of the compile and batch commands.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/align/align.h"
#include "core/align/level.h"
#include "core/image/progress.h"
#include "core/render/render_file.h"
#include "core/settings/settings.h"

namespace rr::cli {

/// Which panorama is saved: the one rendered once from the decoded pictures (the rule), or
/// the engine's own (the same bytes as before the fine render existed).
enum class RenderKind { Fine, Exact };

/// CompileJob::width for the pictures' own resolution (render/render.h NativeWidth).
inline constexpr int32_t kNativeWidth = kNativeRenderWidth;

struct CompileJob {
    std::array<std::string, 3> pictures;  ///< paths of pictures 1, 2, 3
    std::string output;                   ///< .jpg or .bmp
    std::string dumpDir;                  ///< when not empty: the intermediate pictures as BMP files
    Settings settings;                    ///< this set's own copy
    bool metadata = true;                 ///< a JPEG output gets the 360 description and picture 1's EXIF
    bool autoAlign = false;               ///< align the Sorvis from their overlaps at the stitching
    RenderKind render = RenderKind::Fine;
    bool levelScene = false;  ///< turn the panorama level by the scene's upright and level edges
    int32_t width = 0;        ///< of the fine panorama: 0 = the engine's 2 N, kNativeWidth, or an even width
};

struct CompileOutcome {
    bool ok = false;
    bool cancelled = false;  ///< the progress answered stop: no file was written or changed
    std::string subject;     ///< the file concerned when not ok
    std::string reason;
    std::string warning;   ///< when ok: why picture 1's camera data is missing from the output, if it is
    bool aligned = false;  ///< the automatic alignment ran; `align` holds what it found
    AlignOutcome align;
    /// The lens picture 1's EXIF names, as the lens database knows it, when the database gave
    /// the alignment its start (projection and field); empty otherwise.
    std::string lensFromDatabase;
    bool levelled = false;  ///< the levelling from the scene ran; `level` holds what it found
    LevelOutcome level;
};

/// "lens from the database: NAME" and a line end, or nothing when the database gave no start.
std::string LensReport(const CompileOutcome& outcome);

/// The levelling's outcome in a line for a person.
std::string LevelReport(const LevelOutcome& level);

/// Opens the set, compiles it and writes the output. `progress` hears the fraction of the set
/// done (0 to 1) on the compiling thread, and its stop answer ends the compile with
/// `cancelled`, the output untouched. Independent jobs may run on several threads at once:
/// each has its own engine, settings and decoded pictures.
CompileOutcome CompileSetToFile(CompileJob& job, Progress& progress = NoProgress());

}  // namespace rr::cli
