#include "desktop/engine_listener.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>

#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/commands/running_operation.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/priority.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/main_window.h"
#include "desktop/windows/strip_window.h"
#include "desktop/windows/viewer_window.h"

namespace rr {

namespace {

// The tools panels' part: labels, trackbars and the sounds of the steps they start.
class PanelListener : public EngineEvents {
public:
    explicit PanelListener(App& app) : app_(app) {}
    void DistancesChanged(float vert, float horz) override { ShowDistances(app_, vert, horz); }
    void StitchReady(bool ready) override { ShowStitchReady(app_, ready); }
    void RotationReset() override { SetPanelLabel(app_, kLabelRotation, QStringLiteral("0.00")); }
    void MultiModeChanged(bool multi) override { ShowMultiMode(app_, multi); }
    void BrightnessChanged(const int32_t (&values)[3]) override { ShowBrightness(app_, values); }
    void ColourChanged(int32_t red, int32_t green, int32_t blue) override { ShowColour(app_, red, green, blue); }
    void ValuesReset() override {
        SetPanelLabel(app_, kLabelRotation, QStringLiteral("0.00"));
        SetPanelLabel(app_, kLabelZoom, QStringLiteral("1.00"));
        RecolourMultipliers(app_);
    }
    void SetLoaded() override { PlaySound(app_, "OK"); }
    void AutomaticCompileBegins() override { PlaySound(app_, "AUTO", true); }
    void DeferredStepBegins() override { PlaySound(app_, "AUTO"); }

protected:
    App& app_;
};

// The whole program's answers.
class DesktopListener : public PanelListener {
public:
    using PanelListener::PanelListener;
    void PanoramaChanged() override { RepaintViews(app_); }
    void SizeChanged() override { BuildViewerTables(app_); }
    void EngineReset() override {
        // The viewer starts again on the new panorama (field of view 65, yaw -90, pitch 0) and
        // the strip window at zoom 1.
        ResetViewer(app_);
        app_.stripZoom = 1.0f;
    }
    void SelectionChanged() override { ShowSelectedValues(app_); }
    void StitchDone() override { StripStitchDone(app_); }
    // The panorama's assembly runs at the real-time class, the rotation preview at the high
    // one: the interaction they follow stays smooth.
    void WorkBegins(EngineWork work) override {
        SetProcessPriority(work == EngineWork::Assembly ? PriorityClass::RealTime : PriorityClass::High);
    }
    void WorkEnds(EngineWork) override { SetProcessPriority(PriorityClass::Normal); }
    void Restored() override {
        // The panorama may be of another size again: the viewer and the strip window follow it
        // as after an opening.
        ResetViewer(app_);
        BuildViewerTables(app_);
        if (!app_.engine.viewsExist) return;
        FitStripZoom(app_);
        ShowEngineValues(app_);
        RepaintViews(app_);
    }
};

struct Caption {
    std::string_view stage;
    Rgb background, text;
    const char* caption;
};

// The captions of the engine's stages on the progress label.
constexpr Caption kCaptions[] = {
    {"Loading", {0, 0, 255}, {255, 255, 0}, " Loading"},
    {"Stitching", {255, 0, 0}, {255, 255, 0}, " Stitching"},
    {"Rotating", {255, 255, 255}, {255, 0, 0}, " transform"},
};

}  // namespace

std::unique_ptr<EngineEvents> MakeEngineListener(App& app, bool panelsOnly) {
    if (panelsOnly) return std::make_unique<PanelListener>(app);
    return std::make_unique<DesktopListener>(app);
}

void ListenToEngine(App& app) {
    app.engineListener = MakeEngineListener(app, false);
    app.engine.events = app.engineListener.get();
    app.engine.settings = &app.settings;
    app.engine.logo = &app.logo;
}

void ListenWithPanelsOnly(App& app) {
    app.engineListener = MakeEngineListener(app, true);
    app.engine.events = app.engineListener.get();
}

void ShowEngineValues(App& app) {
    const Engine& e = app.engine;
    ShowDistances(app, e.distVert, e.distHorz);
    ShowBrightness(app, e.brightness);
    ShowColour(app, e.colourRed, e.colourGreen, e.colourBlue);
    ShowMultiMode(app, e.multiMode == 1);
    ShowSelectedValues(app);
}

namespace {

// Esc pressed in any window of the program while engine work runs: the work is asked to stop.
class EscapeStops : public QObject {
public:
    explicit EscapeStops(StoppableProgress& work) : work_(work) {}

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            work_.RequestStop();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    StoppableProgress& work_;
};

}  // namespace

LabelProgress::LabelProgress(App& app) : app_(app), outer_(app.runningWork) {
    app.runningWork = this;
    if (app_.mainWindow) app_.mainWindow->ShowCancel([this] { RequestStop(); });
    if (QCoreApplication* qapp = QCoreApplication::instance()) {
        escape_ = std::make_unique<EscapeStops>(*this);
        qapp->installEventFilter(escape_.get());
    }
}

LabelProgress::~LabelProgress() {
    if (QCoreApplication* qapp = QCoreApplication::instance(); qapp && escape_) qapp->removeEventFilter(escape_.get());
    app_.runningWork = outer_;
    if (app_.mainWindow) {
        if (outer_ != nullptr) {
            LabelProgress* outer = outer_;
            app_.mainWindow->ShowCancel([outer] { outer->RequestStop(); });
        } else if (RunningOperation* op = app_.operation) {
            app_.mainWindow->ShowCancel([op] { op->RequestStop(); });
        } else {
            app_.mainWindow->HideCancel();
        }
        if (shown_) app_.mainWindow->SetProgressWidth(0);
    }
}

void LabelProgress::Stage(std::string_view name) {
    if (!app_.mainWindow) return;
    for (const Caption& c : kCaptions)
        if (c.stage == name) {
            app_.mainWindow->SetProgressWidth(0);
            app_.mainWindow->SetProgressLabel(c.background, c.text, QString::fromLatin1(c.caption));
            shown_ = true;
        }
}

bool LabelProgress::Advance(double fraction) {
    // The progress bar label grows to 112 dialog units.
    shown_ = true;
    if (app_.mainWindow) {
        app_.mainWindow->SetProgressWidth(nint(112.0 * fraction));
        app_.mainWindow->SyncBusyCursor();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !StopRequested();
}

}  // namespace rr
