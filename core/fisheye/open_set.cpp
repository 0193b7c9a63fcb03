#include "core/fisheye/open_set.h"

#include <new>
#include <utility>

#include "core/engine/camera_model.h"
#include "core/engine/colour.h"
#include "core/engine/deferred_recompile.h"
#include "core/engine/engine_rollback.h"
#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/fisheye/read_set.h"
#include "core/formats/decoded_picture.h"
#include "core/image/numerics.h"

namespace rr {

namespace {

std::string SizeText(const PixelImage& image) {
    return std::to_string(image.width) + " x " + std::to_string(image.height);
}

// The checks of a read set and the choice of its window (the positioning dialog, the saved
// window, or the detection with auto lock); false with the result's file and reason when the
// set cannot be opened, or with `abandoned` when the user left the positioning.
bool ChooseWindow(Settings& settings, const std::array<DecodedPicture, 3>& decoded,
                  const std::array<std::string, 3>& pictures, const std::string& firstFile, const OpenSetCalls& calls,
                  OpenSetResult& result) {
    SettingsRecord& rec = settings.live;
    const int32_t N = SquareSide(decoded[0].image);
    if (N < 2 || decoded[0].image.width < 1) {
        result.file = firstFile;
        result.reason = "picture too small for a fisheye set";
        return false;
    }
    // One window cuts all three pictures: a picture of another size would be cut beside its
    // circle.
    for (size_t k = 1; k < 3; ++k) {
        if (decoded[k].image.width != decoded[0].image.width || decoded[k].image.height != decoded[0].image.height) {
            result.file = pictures[k];
            result.reason = SizeText(decoded[k].image) + " pixels, not the " + SizeText(decoded[0].image) +
                            " of the set's first picture";
            return false;
        }
    }

    const int32_t mode = rec.fisheyeMode;
    const bool portrait = mode == kFisheyePortrait;
    // The detection feeds the positioning dialog and the auto lock; without either its
    // result would not be used.
    if (rec.autoLock == 1 || calls.position) {
        result.detection = DetectFisheyeCircle(decoded[0].image, decoded[1].image, decoded[2].image, mode);
        result.detected = true;
    }

    // The window of the set: the positioning dialog, or the saved window, or the window on
    // the detected circle with the detected zoom.
    SquareWindow window{rec.savedShiftX, rec.savedShiftY};
    const int32_t shownHeight = portrait ? decoded[0].image.width : decoded[0].image.height;
    if (calls.position) {
        int32_t done;
        if (portrait) {
            DecodedPicture turned = decoded[0];
            TurnQuarter(turned);
            done = calls.position(turned.image, result.detection, window);
        } else {
            done = calls.position(decoded[0].image, result.detection, window);
        }
        if (done == 0) {
            result.abandoned = true;
            result.window = window;
            return false;
        }
    } else if (rec.autoLock == 1) {
        rec.savedZoom = result.detection.zoom;
        window = WindowOnDetectedCentre(result.detection.cx, result.detection.cy, shownHeight, N);
    }
    result.window = window;
    result.N = N;
    return true;
}

// The steps after loading, on an engine the caller can put back (CompileLoadedSet). The
// automatic compile is announced when `announce` (not when a set is opened again for values
// chosen elsewhere).
bool CompileLoadedSteps(Engine& engine, const Settings& settings, const OpenSetCalls& calls, Progress& progress,
                        bool announce) {
    const SettingsRecord& rec = settings.live;
    engine.busy = 1;
    engine.pendingKind = kPendingDistances;
    if (!DeferredRecompile(engine, progress)) return false;

    engine.distVert = rec.distanceVert;
    engine.distHorz = rec.distanceHorz;
    engine.angularSpan = 2.0 * kPi;
    // The camera values beyond the record ride in the stitching of the loaded squares.
    ApplyCameraToStitch(engine, settings.camera);
    if (calls.beforeStitching) calls.beforeStitching();

    if (rec.autoMode == 1) {
        if (announce) engine.events->AutomaticCompileBegins();
        if (calls.stitch) {
            calls.stitch();
        } else {
            AcceptDistances(engine);
            AssemblePanorama(engine);
            // The side-by-side panorama is shown before the stitching's wait.
            if (!progress.Advance(0.0)) return false;
            if (!RunStitching(engine, progress)) return false;
        }
    }

    engine.selected = kSelectSorvi1;
    if (rec.autoRotate == 1) {
        // All three Sorvis turn by the angle of the settings, shown as Sorvi 1's.
        engine.rotation[0] = rec.rotateAngle;
        SorviTurn turn;
        turn.sorvi = 0;
        turn.all = true;
        turn.degrees = rec.rotateAngle;
        PreviewRotation(engine, turn);
        if (!FixRotation(engine, turn, progress)) return false;
    }
    AssemblePanorama(engine);
    if (rec.normalize == 1) Normalize(engine, 1);

    engine.busy = 0;
    engine.pendingKind = kPendingNone;
    engine.lastKind = kPendingNone;
    return true;
}

OpenSetResult OpenReadSet(Engine& engine, Settings& settings, std::array<DecodedPicture, 3>& decoded,
                          const std::array<std::string, 3>& pictures, const std::string& firstFile,
                          const OpenSetCalls& calls, Progress& progress) {
    OpenSetResult result;
    const SettingsRecord liveBefore = settings.live;
    if (!ChooseWindow(settings, decoded, pictures, firstFile, calls, result)) return result;
    const int32_t N = result.N;
    const int32_t mode = settings.live.fisheyeMode;
    const SquareWindow window = result.window;
    result.N = 0;
    if (progress.StopRequested()) {
        settings.live = liveBefore;
        result.cancelled = true;
        return result;
    }

    // Only now the engine changes: the working images of the new size replace the old ones,
    // which are kept aside until the opening is through.
    EngineRollback rollback(engine, true);
    auto cancel = [&] {
        rollback.Restore();
        settings.live = liveBefore;
        result = OpenSetResult{};
        result.cancelled = true;
        return result;
    };
    engine.settings = &settings;
    try {
        SetWorkingSize(engine, N);
    } catch (const std::bad_alloc&) {
        rollback.Restore();
        result.file = firstFile;
        result.reason = kSetTooLargeForMemory;
        return result;
    }
    engine.busy = 1;
    result.N = N;
    // Memory that runs out from here on puts the engine back as well (the caller says why).
    try {
        if (calls.sized) calls.sized(decoded[0].image.width, decoded[0].image.height);

        // Cut and load each slot; a picture is released once it is cut (or kept for the caller).
        for (int32_t slot = 1; slot <= 3; ++slot) {
            DecodedPicture& picture = decoded[size_t(slot - 1)];
            CutFisheyeSquare(picture.image, mode, window, N, engine.source);
            if (calls.keepPictures)
                (*calls.keepPictures)[size_t(slot - 1)] = std::move(picture);
            else
                EmptyDecodedPicture(picture);
            if (calls.squareCut) calls.squareCut(slot, engine.source);
            if (!LoadSorvi(engine, slot, progress)) return cancel();
            if (calls.slotLoaded) calls.slotLoaded(slot, engine.master[size_t(SorviOfSlot(slot) - 1)]);
        }
        engine.events->SetLoaded();
        // A kind left over from the previous set must not fix the new one: its brightness,
        // rotation or stitching step would run on the freshly loaded squares.
        engine.pendingKind = kPendingNone;
        engine.lastKind = kPendingNone;
        if (calls.loaded) calls.loaded();

        if (!CompileLoadedSteps(engine, settings, calls, progress, true)) return cancel();
    } catch (const std::bad_alloc&) {
        rollback.Restore();
        settings.live = liveBefore;
        throw;
    }
    result.opened = true;
    return result;
}

}  // namespace

OpenSetResult OpenFisheyeSet(Engine& engine, Settings& settings, const std::array<std::string, 3>& pictures,
                             const OpenSetCalls& calls, Progress& progress) {
    // Every picture is read before anything changes: the three decodes run side by side.
    std::array<DecodedPicture, 3> decoded;
    OpenSetResult result;
    if (!ReadPictureSet(pictures, decoded, result.file, result.reason)) return result;
    try {
        return OpenReadSet(engine, settings, decoded, pictures, result.file, calls, progress);
    } catch (const std::bad_alloc&) {
        engine.busy = 0;
        result = OpenSetResult{};
        result.file = pictures[0];
        result.reason = kSetTooLargeForMemory;
        return result;
    }
}

OpenSetResult ChooseSetWindow(Settings& settings, const std::array<DecodedPicture, 3>& decoded,
                              const std::array<std::string, 3>& pictures) {
    OpenSetResult result;
    if (ChooseWindow(settings, decoded, pictures, pictures[0], OpenSetCalls{}, result)) result.opened = true;
    return result;
}

SquareFrame FrameOf(const OpenSetResult& opened, const Settings& settings, const PixelImage& firstPicture) {
    SquareFrame f;
    f.N = opened.N;
    f.fisheyeMode = settings.live.fisheyeMode;
    f.shiftX = opened.window.shiftX;
    f.shiftY = opened.window.shiftY;
    f.storedWidth = firstPicture.width;
    f.storedHeight = firstPicture.height;
    return f;
}

bool ReopenDecodedSet(Engine& engine, Settings& settings, const std::array<DecodedPicture, 3>& pictures,
                      const SquareFrame& frame, const OpenSetCalls& calls, Progress& progress) {
    const SquareWindow window{frame.shiftX, frame.shiftY};
    EngineRollback rollback(engine, false);
    engine.settings = &settings;
    engine.busy = 1;
    for (int32_t slot = 1; slot <= 3; ++slot) {
        CutFisheyeSquare(pictures[size_t(slot - 1)].image, frame.fisheyeMode, window, frame.N, engine.source);
        if (!LoadSorvi(engine, slot, progress)) {
            rollback.Restore();
            return false;
        }
    }
    engine.pendingKind = kPendingNone;
    engine.lastKind = kPendingNone;
    // Stitched whatever the compile mode: the values were chosen to be seen.
    Settings stitched = settings;
    stitched.live.autoMode = 1;
    const bool done = CompileLoadedSteps(engine, stitched, calls, progress, false);
    engine.settings = &settings;
    if (!done) rollback.Restore();
    return done;
}

bool CompileLoadedSet(Engine& engine, const Settings& settings, const OpenSetCalls& calls, Progress& progress) {
    EngineRollback rollback(engine, false);
    if (CompileLoadedSteps(engine, settings, calls, progress, true)) return true;
    rollback.Restore();
    return false;
}

}  // namespace rr
