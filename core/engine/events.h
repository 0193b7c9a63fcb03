#pragma once
// What the engine tells its owner: events saying what changed, never what to show. The
// desktop program decides repaints, labels, viewer tables, zoom, sounds and priority from
// them; the command-line tool and most tests listen to nothing (SilentEvents()).
// Every method has an empty body, so a listener overrides only what it cares about and no
// call site checks for a missing listener.

#include <cstdint>

namespace rr {

/// Stretches of engine work whose start and end a listener may want to know of (the desktop
/// program runs them at a higher scheduling priority).
enum class EngineWork {
    Assembly,         ///< the panorama rebuilt from the three placed copies
    RotationPreview,  ///< the nearest-neighbour rotation preview and its assembly
};

class EngineEvents {
public:
    virtual ~EngineEvents() = default;

    /// The panorama's pixels changed (an assembly, the seams, the mask, the logo band).
    virtual void PanoramaChanged() {}
    /// A new working size: the panorama is now W x H (the views' tables depend on it).
    virtual void SizeChanged() {}
    /// The engine was reset after a new working size: multi mode off, brightness 127, the
    /// start places of Sorvi 2 and 3, Sorvi 1 selected, rotations 0.
    virtual void EngineReset() {}
    /// Every value shown for the set starts again (rotation 0, view zoom 1, the step
    /// multiplier at its start). Raised only while views exist.
    virtual void ValuesReset() {}
    /// The vertical and horizontal distances in force changed (or were confirmed).
    virtual void DistancesChanged(float vert, float horz) {
        (void)vert;
        (void)horz;
    }
    /// The stitching became ready (`ready`: the distances were accepted and previewed) or was
    /// reset to its start (`ready` false: the stitching runs from scratch next time).
    virtual void StitchReady(bool ready) { (void)ready; }
    /// A stitching or a fixed rotation ended.
    virtual void StitchDone() {}
    /// The rotations were reset to 0 (after a stitching or a fixed rotation).
    virtual void RotationReset() {}
    /// Single (false) or multi (true) Sorvi mode was set by the engine.
    virtual void MultiModeChanged(bool multi) { (void)multi; }
    /// The brightness values of the three Sorvis changed (in Sorvi order).
    virtual void BrightnessChanged(const int32_t (&values)[3]) { (void)values; }
    /// The colour adjustment values changed.
    virtual void ColourChanged(int32_t red, int32_t green, int32_t blue) {
        (void)red;
        (void)green;
        (void)blue;
    }
    /// The selected Sorvi's position or rotation may have changed (after every assembly).
    virtual void SelectionChanged() {}
    /// A set's three pictures were cut and loaded into their Sorvis.
    virtual void SetLoaded() {}
    /// The automatic compile of a newly loaded set begins (its stitching follows).
    virtual void AutomaticCompileBegins() {}
    /// The deferred recompile runs a full step the user did not ask for just now.
    virtual void DeferredStepBegins() {}
    /// `work` begins or ends.
    virtual void WorkBegins(EngineWork work) { (void)work; }
    virtual void WorkEnds(EngineWork work) { (void)work; }
    /// A cancelled operation put the engine back as it stood before it began: every value
    /// and the panorama may differ from what the last events said.
    virtual void Restored() {}
};

/// A listener that does nothing (the engine's default).
EngineEvents& SilentEvents();

}  // namespace rr
