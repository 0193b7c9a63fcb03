#include "desktop/tooltips.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "desktop/app.h"

namespace rr {
namespace {

constexpr int kTextLimit = 79;  // the request's buffer holds 80 characters with the zero

class TooltipFilter : public QObject {
public:
    TooltipFilter(App& app, QWidget* window, bool quietWhileBusy)
        : QObject(window), app_(app), quietWhileBusy_(quietWhileBusy) {
        setObjectName(QStringLiteral("rr_tooltips"));
    }

    void Add(QWidget* control, const char* text) {
        tools_.push_back({control, QString::fromLatin1(text)});
        control->installEventFilter(this);
    }

    // Table order, first match.
    QString Lookup(QWidget* control) const {
        for (const Tool& t : tools_)
            if (t.control == control) return t.text.left(kTextLimit);
        return QStringLiteral("");
    }

    bool Quiet() const { return app_.tooltipsOff == 8; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        auto* control = qobject_cast<QWidget*>(watched);
        if (Quiet() || (quietWhileBusy_ && app_.engine.busy)) {
            QToolTip::hideText();
            return true;
        }
        const QString text = TooltipDisplayText(Lookup(control));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, control);
        return true;
    }

private:
    struct Tool {
        QPointer<QWidget> control;
        QString text;
    };
    App& app_;
    bool quietWhileBusy_;
    std::vector<Tool> tools_;
};

TooltipFilter* FilterOf(QWidget* window) {
    return window ? window->findChild<TooltipFilter*>(QStringLiteral("rr_tooltips"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace

const std::vector<TooltipEntry>& MainWindowTooltips() {
    static const std::vector<TooltipEntry> t = {
        {402, "&Open Fisheyes"}, {410, "&Save"}, {429, "&Undo"},     {615, "Sharpen"},
        {614, "Emblemer"},       {594, "&Options"}, {405, "Contents"}, {430, "&Add the Logo"},
    };
    return t;
}

const std::vector<TooltipEntry>& ToolsPanelTooltips() {
    static const std::vector<TooltipEntry> t = {
        {415, " Move left for SORVI [2][3] on main Sorvi window/[360] "},
        {416, " Move right for SORVI [2][3] on main Sorvi window/[360] "},
        {413, " Move up for SORVI [2][3] on main Sorvi window/[360] "},
        {414, " Move down for SORVI [2][3] on main Sorvi window/[360] "},
        {417, " Stop moving for [360]view "},
        {412, " Zoom in for main Sorvi window/[360] "},
        {411, " Zoom out for main Sorvi window/[360] "},
        {3014, " Rotate left SORVI[1][2][3] "},
        {3013, " Rotate right SORVI[1][2][3] "},
        {596, " Single/Multi Sorvi's mode for all corrections "},
        {603, " Morfhing mode ON/OFF "},
        {604, " \"size of seam\" for color corrections "},
        {3015, " Set focus for main Sorvi window "},
        {3016, " Set focus for [360] viewer "},
        {424, " Set work area Sorvi #1  [1]-3-2-[1] "},
        {425, " Set work area Sorvi #2  1-3-[2]-1 "},
        {427, " Set work area Sorvi #3  1-[3]-2-1 "},
        {432, " Fixed \"ROTATE\" corrections "},
        {4007, " Run init stitching process"},
        {5181, " Reset \"BRITNESS\" value "},
        {5182, " Reset \"BRITNESS\" value "},
        {5183, " Reset \"BRITNESS\" value "},
        {599, " Set \"BRITNESS\" value "},
        {600, " Set \"BRITNESS\" value "},
        {601, " Set \"BRITNESS\" value "},
        {598, " Fixed changing of \"BRITNESS\" "},
        {578, "[add] Horizontal \"distance\" corrections "},
        {581, "[add] Vertical \"distance\" corrections "},
        {579, "[sub] Horizontal \"distance\" corrections "},
        {580, "[sub] Vertical \"distance\" corrections "},
        {582, " FIX \"distance\" corrections "},
        {602, " Show full size pano in main window "},
        {428, " Fixed \"BRITNESS\" normalization "},
        {490, " RGB RED color adjust "},
        {491, " RGB GREEN color adjust "},
        {492, " RGB BLUE color adjust "},
        {3231, " Reset RED color "},
        {3232, " Reset GREEN color "},
        {3233, " Reset BLUE color "},
        {4008, " Enabling the \"Clear Logic\" mode "},
        {4010, " Select value for the \"Clear Logic\" mode "},
        {4011, "Select a fill value for the \"Clear Logic\" mode "},
        {3030, " Standart mode of the imposition"},
        {3022, " Mode of the imposition Sorvi1 area"},
        {3023, " Mode of the imposition Sorvi2 area"},
        {3024, " Mode of the imposition Sorvi3 area"},
        {3025, " Eraser mode"},
        {3027, " Full clear imposition areas"},
    };
    return t;
}

const std::vector<TooltipEntry>& PositioningTooltips() {
    static const std::vector<TooltipEntry> t = {
        {415, " Moving left "},
        {416, " Moving right "},
        {413, " Moving up "},
        {414, " Moving down "},
        {417, " Run process of stitching "},
        {2005, " Save current position of fisheye circle "},
        {3014, " Increase focus distance "},
        {3013, " Decrease focus distance "},
        {3012, " Default central position "},
        {431, " Reset auto-position value ON\\OFF "},
        {2001, " Horizontal position of fisheye circle "},
        {2002, " Vertical position of fisheye circle "},
    };
    return t;
}

void InstallTooltips(App& app, QWidget* window, const std::vector<TooltipEntry>& table,
                     const std::function<QWidget*(int32_t id)>& controlOf, bool quietWhileBusy) {
    if (!window) return;
    if (TooltipFilter* old = FilterOf(window)) delete old;
    auto* filter = new TooltipFilter(app, window, quietWhileBusy);
    for (const TooltipEntry& e : table)
        if (QWidget* control = controlOf(e.id)) filter->Add(control, e.text);
}

QString TooltipText(App& app, QWidget* window, QWidget* control) {
    if (app.tooltipsOff == 8) return QString();
    TooltipFilter* filter = FilterOf(window);
    return filter ? filter->Lookup(control) : QStringLiteral("");
}

QString TooltipDisplayText(const QString& text) {
    QString out;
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
