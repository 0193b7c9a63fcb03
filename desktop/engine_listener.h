#pragma once
// The desktop program's answers to what the engine reports: repaints, the tools panels'
// labels, the viewer's tables and zoom, sounds and the process priority; and the main
// window's progress label following long engine work.

#include <memory>
#include <string_view>

#include "core/engine/events.h"
#include "core/image/progress.h"

class QObject;

namespace rr {

struct App;

/// Makes the engine report to the desktop program: its listener, its settings and the logo
/// stamped onto every finished panorama.
void ListenToEngine(App& app);

/// The part of it that keeps the tools panels' labels and trackbars in step with the engine and
/// plays the sounds of its steps (nothing repainted, no priority).
void ListenWithPanelsOnly(App& app);

/// Shows every value the engine holds where the user sees it (distances, brightness, colour,
/// multi mode, the selected Sorvi's values), as after a project came in or a cancel.
void ShowEngineValues(App& app);

/// The main window's progress label for engine work run on the main thread: each stage its
/// caption and colours, the bar growing with the fraction, pending events processed at every
/// step (so the windows stay painted and a Cancel can come in). The bar empties at every stage
/// and, when it showed anything, when the listener goes; one listener per operation. While it
/// lives, App::runningWork points to it, the progress bar's Cancel button shows and Esc in any
/// window stops it: the work stops at its next step and leaves the engine as it was.
class LabelProgress : public StoppableProgress {
public:
    explicit LabelProgress(App& app);
    ~LabelProgress() override;
    LabelProgress(const LabelProgress&) = delete;
    LabelProgress& operator=(const LabelProgress&) = delete;

    void Stage(std::string_view name) override;
    bool Advance(double fraction) override;

private:
    App& app_;
    LabelProgress* outer_;             // the operation this one runs inside, if any
    bool shown_ = false;               // a stage or a fraction was shown
    std::unique_ptr<QObject> escape_;  // hears Esc while the work runs
};

/// The owner of the engine's listener in App (kept apart so that app.h needs no Qt-side class).
std::unique_ptr<EngineEvents> MakeEngineListener(App& app, bool panelsOnly);

}  // namespace rr
