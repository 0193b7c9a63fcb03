/*
 * Gives each window one tooltip filter, a named child of the window, that answers the tooltip
 * events of the controls registered with it. InstallTooltips replaces any earlier filter and maps
 * each table id to a control through controlOf. On a tooltip event the filter looks the control
 * up, strips '&' mnemonics and shows or hides the tip. Tips are silenced when app.tooltipsOff is
 * 8, and optionally while the engine is busy. Three static tables hold the ids and texts for the
 * main window, tools panel and positioning window.
 */
#include "desktop/tooltips.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "desktop/app.h"
#include "desktop/ids.h"

namespace rr {
namespace {

// Lookup cuts every text to this many characters.
constexpr int kTextLimit = 79;  // the request's buffer holds 80 characters with the zero

// Owned by its window as QObject parent, so it is deleted with the window.
class TooltipFilter : public QObject {
public:
    TooltipFilter(App& app, QWidget* window, bool quietWhileBusy)
        : QObject(window), app_(app), quietWhileBusy_(quietWhileBusy) {
        // FilterOf finds the filter by this name, and InstallTooltips depends on that to replace
        // it.
        setObjectName(QStringLiteral("rr_tooltips"));
    }

    void Add(QWidget* control, const char* text) {
        tools_.push_back({control, QString::fromLatin1(text)});
        // The control's events now pass through eventFilter first.
        control->installEventFilter(this);
    }

    // Table order, first match.
    QString Lookup(QWidget* control) const {
        // Controls are compared by pointer, and a control listed twice yields its first text.
        for (const Tool& t : tools_)
            if (t.control == control) return t.text.left(kTextLimit);
        // An unregistered control gets an empty, non-null string. TooltipText returns a null one
        // when tips are off.
        return QStringLiteral("");
    }

    // The value 8 in tooltipsOff means tips are off; TooltipText makes the same check.
    bool Quiet() const { return app_.tooltipsOff == 8; }

protected:
    // Every other event passes through untouched, but tooltip events are always consumed. Qt
    // therefore never shows a registered control's own toolTip property.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        auto* control = qobject_cast<QWidget*>(watched);
        // Any tip still showing is hidden, so switching tips off or starting engine work takes
        // effect at once.
        if (Quiet() || (quietWhileBusy_ && app_.engine.busy)) {
            QToolTip::hideText();
            return true;
        }
        // E.g. "&Open Fisheyes" is shown as "Open Fisheyes".
        const QString text = TooltipDisplayText(Lookup(control));
        // A control with no text hides the tip rather than leaving an old one visible.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, control);
        return true;
    }

private:
    struct Tool {
        // A QPointer, so an entry whose control was destroyed holds null instead of a dangling
        // pointer.
        QPointer<QWidget> control;
        QString text;
    };
    // A reference, so the App must outlive the window the filter belongs to.
    App& app_;
    bool quietWhileBusy_;
    // Kept in table order, which decides the first match in Lookup.
    std::vector<Tool> tools_;
};

TooltipFilter* FilterOf(QWidget* window) {
    // Only direct children are searched; a null window yields null.
    return window ? window->findChild<TooltipFilter*>(QStringLiteral("rr_tooltips"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace

// Built on first call and kept for the run; the '&' marks are stripped only when shown.
const std::vector<TooltipEntry>& MainWindowTooltips() {
    static const std::vector<TooltipEntry> t = {
        {kCmdOpen, "&Open Fisheyes"},
        {kCmdSave, "&Save"},
        {kCmdUndo, "&Undo"},
        {kCmdSharpen, "Sharpen"},
        {kCmdEmblemer, "Emblemer"},
        {kCmdOptions, "&Options"},
        {kCmdHelpContents, "Contents"},
        {kCmdAddLogo, "&Add the Logo"},
    };
    return t;
}

const std::vector<TooltipEntry>& ToolsPanelTooltips() {
    // Texts are shown as written, with their leading and trailing spaces; several controls share
    // the same text.
    static const std::vector<TooltipEntry> t = {
        {kPanelLeft, " Move left for SORVI [2][3] on main Sorvi window/[360] "},
        {kPanelRight, " Move right for SORVI [2][3] on main Sorvi window/[360] "},
        {kPanelUp, " Move up for SORVI [2][3] on main Sorvi window/[360] "},
        {kPanelDown, " Move down for SORVI [2][3] on main Sorvi window/[360] "},
        {kPanelStop, " Stop moving for [360]view "},
        {kPanelZoomIn, " Zoom in for main Sorvi window/[360] "},
        {kPanelZoomOut, " Zoom out for main Sorvi window/[360] "},
        {kPanelRotateLeft, " Rotate left SORVI[1][2][3] "},
        {kPanelRotateRight, " Rotate right SORVI[1][2][3] "},
        {kPanelSingleMulti, " Single/Multi Sorvi's mode for all corrections "},
        {kPanelMorph, " Morfhing mode ON/OFF "},
        {kPanelSeamList, " \"size of seam\" for color corrections "},
        {kPanelFocusStrip, " Set focus for main Sorvi window "},
        {kPanelFocusViewer, " Set focus for [360] viewer "},
        {kPanelSelectSorvi1, " Set work area Sorvi #1  [1]-3-2-[1] "},
        {kPanelSelectSorvi2, " Set work area Sorvi #2  1-3-[2]-1 "},
        {kPanelSelectSorvi3, " Set work area Sorvi #3  1-[3]-2-1 "},
        {kPanelFixRotation, " Fixed \"ROTATE\" corrections "},
        {kPanelAcceptDistances, " Run init stitching process"},
        {kPanelResetBrightness1, " Reset \"BRITNESS\" value "},
        {kPanelResetBrightness2, " Reset \"BRITNESS\" value "},
        {kPanelResetBrightness3, " Reset \"BRITNESS\" value "},
        {kPanelBrightness1, " Set \"BRITNESS\" value "},
        {kPanelBrightness2, " Set \"BRITNESS\" value "},
        {kPanelBrightness3, " Set \"BRITNESS\" value "},
        {kPanelFixBrightness, " Fixed changing of \"BRITNESS\" "},
        {kPanelHorzMore, "[add] Horizontal \"distance\" corrections "},
        {kPanelVertMore, "[add] Vertical \"distance\" corrections "},
        {kPanelHorzLess, "[sub] Horizontal \"distance\" corrections "},
        {kPanelVertLess, "[sub] Vertical \"distance\" corrections "},
        {kPanelStitch, " FIX \"distance\" corrections "},
        {kPanelFitZoom, " Show full size pano in main window "},
        {kPanelFixBrightnessNormalised, " Fixed \"BRITNESS\" normalization "},
        {kPanelRed, " RGB RED color adjust "},
        {kPanelGreen, " RGB GREEN color adjust "},
        {kPanelBlue, " RGB BLUE color adjust "},
        {kPanelResetRed, " Reset RED color "},
        {kPanelResetGreen, " Reset GREEN color "},
        {kPanelResetBlue, " Reset BLUE color "},
        {kPanelClearLogic, " Enabling the \"Clear Logic\" mode "},
        {kPanelPenSize, " Select value for the \"Clear Logic\" mode "},
        {kPanelPenSoftness, "Select a fill value for the \"Clear Logic\" mode "},
        {kPanelPenStandard, " Standart mode of the imposition"},
        {kPanelPenSorvi1, " Mode of the imposition Sorvi1 area"},
        {kPanelPenSorvi2, " Mode of the imposition Sorvi2 area"},
        {kPanelPenSorvi3, " Mode of the imposition Sorvi3 area"},
        {kPanelPenEraser, " Eraser mode"},
        {kPanelClearMask, " Full clear imposition areas"},
        {kPanelSaveDistances, " Save positions and \"distance\" values as start values "},
        {kPanelMultiplier1, " Step multiplier x1 for moves, \"distance\" and trackbars "},
        {kPanelMultiplier3, " Step multiplier x3 for moves, \"distance\" and trackbars "},
        {kPanelMultiplier5, " Step multiplier x5 for moves, \"distance\" and trackbars "},
    };
    return t;
}

const std::vector<TooltipEntry>& PositioningTooltips() {
    // The "\\" in kPosAutoLock is one backslash in the shown text.
    static const std::vector<TooltipEntry> t = {
        {kPosLeft, " Moving left "},
        {kPosRight, " Moving right "},
        {kPosUp, " Moving up "},
        {kPosDown, " Moving down "},
        {kPosStop, " Run process of stitching "},
        {kPosSave, " Save current position of fisheye circle "},
        {kPosZoomMore, " Increase focus distance "},
        {kPosZoomLess, " Decrease focus distance "},
        {kPosCentre, " Default central position "},
        {kPosAutoLock, " Reset auto-position value ON\\OFF "},
        {kPosXLabel, " Horizontal position of fisheye circle "},
        {kPosYLabel, " Vertical position of fisheye circle "},
    };
    return t;
}

// Calling this again for a window replaces the old table. Controls that controlOf cannot find are
// skipped.
void InstallTooltips(App& app, QWidget* window, const std::vector<TooltipEntry>& table,
                     const std::function<QWidget*(int32_t id)>& controlOf, bool quietWhileBusy) {
    if (!window) return;
    // Deleting the old filter also detaches it from the controls it was watching.
    if (TooltipFilter* old = FilterOf(window)) delete old;
    auto* filter = new TooltipFilter(app, window, quietWhileBusy);
    for (const TooltipEntry& e : table)
        if (QWidget* control = controlOf(e.id)) filter->Add(control, e.text);
}

// Gives the stored text, with '&' marks kept and the 79-character limit applied; the engine's busy
// state is not checked.
QString TooltipText(App& app, QWidget* window, QWidget* control) {
    if (app.tooltipsOff == 8) return QString();
    TooltipFilter* filter = FilterOf(window);
    return filter ? filter->Lookup(control) : QStringLiteral("");
}

// "&&" becomes "&", and a lone '&', even a trailing one, is dropped. E.g. "Save && &Quit" gives
// "Save & Quit".
QString TooltipDisplayText(const QString& text) {
    QString out;
    // The output is never longer than the input.
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace rr
