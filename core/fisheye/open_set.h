#pragma once
// Opening a fisheye set without windows: the three pictures are read, the square window is
// laid over the circle (from the saved window, the detection, or the caller's positioning
// dialog), each picture is cut and loaded into its Sorvi, and the steps after loading give a
// first panorama: the deferred recompilation of the distances, the distances and angular
// span of a new set, the automatic compile, rotation and normalisation.
// The desktop program and the command-line tool both open sets through OpenFisheyeSet.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/square_frame.h"
#include "core/fisheye/cutout.h"
#include "core/fisheye/detect.h"
#include "core/formats/decoded_picture.h"
#include "core/image/pixel_image.h"
#include "core/image/progress.h"
#include "core/settings/settings.h"

namespace rr {

/// What the caller adds to an opening. Every member is optional.
struct OpenSetCalls {
    /// After the working images were sized for the set's square (SetWorkingSize), once the
    /// window is chosen: the first picture's width and height as stored in its file.
    std::function<void(int32_t width, int32_t height)> sized;
    /// The positioning dialog. Called once, for the first picture, before the engine changes
    /// (abandoning the set leaves the engine as it was): `shown` is the picture as displayed
    /// (turned a quarter turn in portrait mode), `detected` the circle detection, `window`
    /// holds the saved window (`savedShiftX`, `savedShiftY`) and receives the chosen one. The
    /// dialog may change the live record's `savedZoom` and `autoLock`, as its buttons do.
    /// Returns 0 when the user abandoned the set (the dialog's close command), else 1. Without
    /// it the saved window is used, or with `autoLock` 1 the window on the detected centre
    /// and the detected zoom (stored in `savedZoom`).
    std::function<int32_t(const PixelImage& shown, const CircleDetection& detected, SquareWindow& window)> position;
    /// After slot `slot` (1..3) was cut out: the engine's source square holds it.
    std::function<void(int32_t slot, const PixelImage& square)> squareCut;
    /// After slot `slot` was loaded into the master of the Sorvi it feeds.
    std::function<void(int32_t slot, const PixelImage& master)> slotLoaded;
    /// After all three slots are loaded, before the steps after loading (the desktop program
    /// creates its views and fits the strip zoom here).
    std::function<void()> loaded;
    /// After the deferred recompilation of the opening (the loaded Sorvis assembled side by
    /// side) and before the automatic compile.
    std::function<void()> beforeStitching;
    /// Replaces the automatic compile's stitching (AcceptDistances, AssemblePanorama,
    /// RunStitching) when set: called with the Sorvis loaded, the distances from the settings
    /// and the angular span 2 pi (the alignment stitches with the distances it finds).
    std::function<void()> stitch;
    /// When set, the decoded pictures (by slot, as stored) are moved here once they are cut,
    /// instead of being released: the fine render and the alignment read them.
    std::array<DecodedPicture, 3>* keepPictures = nullptr;
};

/// Outcome of an opening.
struct OpenSetResult {
    bool opened = false;        ///< the set was loaded and compiled
    std::string file;           ///< when not opened because of a picture: the picture concerned
    std::string reason;         ///< when not opened: why ("no such file", "not a picture that can be decoded", ...)
    bool abandoned = false;     ///< the positioning was abandoned by the user (no error)
    bool cancelled = false;     ///< the progress answered stop: the engine and settings are as before
    CircleDetection detection;  ///< the detection, when it ran
    bool detected = false;      ///< whether the detection ran
    SquareWindow window;        ///< the window every picture was cut with
    int32_t N = 0;              ///< the square side
};

/// Opens the set of `pictures` (full paths; names are matched on disk without regard to
/// case) into `engine`, reading and changing `settings.live` as the positioning does
/// (`savedZoom` when auto lock is on). Every picture is read, decoded and checked before the
/// engine is touched: a missing or undecodable picture, a picture of another size than the
/// first, or a set whose working images do not fit in memory fails the opening with the
/// engine unchanged, naming the picture and the reason. A set over the pixel budgets, or one
/// that finds no memory while its pictures are read, fails with the reason
/// kSetTooLargeForMemory (read_set.h) and picture 1 named. The engine raises SetLoaded once
/// the three Sorvis are loaded. `progress` hears the stages (loading, stitching, rotating);
/// when it answers stop, the engine and `settings.live` are put back as they were and the
/// result says `cancelled`. Runs on the calling thread (the engine's row loops use the worker
/// threads); independent engines may be opened on several threads at once.
OpenSetResult OpenFisheyeSet(Engine& engine, Settings& settings, const std::array<std::string, 3>& pictures,
                             const OpenSetCalls& calls = {}, Progress& progress = NoProgress());

/// The checks and the window of a set whose pictures are read (`decoded`, named `pictures`)
/// without opening it: as OpenFisheyeSet chooses them without a positioning dialog (the saved
/// window, or with `autoLock` the detected one, `savedZoom` then set to the detected zoom).
/// `opened` true with `window`, `N` and the detection; else `file` and `reason`.
OpenSetResult ChooseSetWindow(Settings& settings, const std::array<DecodedPicture, 3>& decoded,
                              const std::array<std::string, 3>& pictures);

/// The frame of an opened set: its square, window and mode, and the pictures' stored size.
SquareFrame FrameOf(const OpenSetResult& opened, const Settings& settings, const PixelImage& firstPicture);

/// Opens the set again from its decoded pictures (kept by an earlier opening) with the same
/// window and the settings as they are now: the squares cut and loaded, then the steps after
/// loading with the stitching whatever the compile mode. The working images, mask, colour
/// adjustment and logo stay; the Sorvis, their chains and the positions are made anew. The
/// stitching is not announced (no AutomaticCompileBegins). False when `progress` answered
/// stop: the engine is put back as it was.
bool ReopenDecodedSet(Engine& engine, Settings& settings, const std::array<DecodedPicture, 3>& pictures,
                      const SquareFrame& frame, const OpenSetCalls& calls = {}, Progress& progress = NoProgress());

/// The steps after loading alone, for an engine whose three Sorvis were just loaded: the
/// deferred recompilation with pending kind 60, the distances from the settings, the angular
/// span 2 pi, the automatic compile when `autoMode` is 1 (announced by
/// AutomaticCompileBegins), the automatic rotation of all three Sorvis by `rotateAngle` when
/// `autoRotate` is 1, the assembly, the normalisation when `normalize` is 1; ends with the
/// busy flag, the pending kind and the last kind cleared. False when `progress` answered
/// stop: the engine is put back as it was.
bool CompileLoadedSet(Engine& engine, const Settings& settings, const OpenSetCalls& calls = {},
                      Progress& progress = NoProgress());

}  // namespace rr
