// The tools panels: their layout, the window hook that builds and switches them, and the
// setters that keep the three panels' labels, trackbars and lists in step.

#include "desktop/panels/tools_panel.h"

#include <qdrawutil.h>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "desktop/app.h"
#include "desktop/cursors.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel_widget.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/window_layout.h"
#include "desktop/tooltips.h"

// Resources of a static library must be registered by hand.
static void InitPanelResources() { Q_INIT_RESOURCE(panel); }

namespace rr {

namespace {

// The pointer shown over a panel control ("h_point" or "h_point2").
QCursor PanelCursor(const char* name) { return ShellCursor(name); }

// The panel's tooltips, answered from the tools panel set of texts (silent while busy).
void InstallPanelTooltips(App& app, ToolsPanel* panel) {
    InstallTooltips(
        app, panel, ToolsPanelTooltips(), [panel](int32_t id) { return panel->Control(id); }, true);
}

enum class Kind { Frame, PictureButton, Picture, Label, TitleLabel, ClickLabel, List, Trackbar, GroupBox, Background };

struct Item {
    int32_t id;  // 0 for controls without an identifier
    Kind kind;
    const char* text;  // caption, bitmap name or list entries separated by '|'
    int x, y, w, h;    // dialog units
};

// The panel layout. Order matters: later controls lie above earlier ones.
const Item kLayout[] = {
    {0, Kind::Frame, "", 1, 1, 93, 143},
    {kPanelZoomIn, Kind::PictureButton, "uright", 5, 4, 16, 15},
    {kPanelUp, Kind::PictureButton, "up", 21, 4, 16, 15},
    {kPanelZoomOut, Kind::PictureButton, "uleft", 37, 4, 16, 15},
    {kPanelLeft, Kind::PictureButton, "left", 5, 19, 16, 15},
    {kPanelStop, Kind::PictureButton, "stop", 21, 19, 16, 15},
    {kPanelRight, Kind::PictureButton, "right", 37, 19, 16, 15},
    {kPanelRotateRight, Kind::PictureButton, "dleft", 5, 34, 16, 15},
    {kPanelDown, Kind::PictureButton, "down", 21, 34, 16, 15},
    {kPanelRotateLeft, Kind::PictureButton, "dright", 37, 34, 16, 15},
    {kPanelSelectSorvi1, Kind::PictureButton, "fishk1", 5, 49, 16, 15},
    {kPanelSelectSorvi2, Kind::PictureButton, "fishk2", 21, 49, 16, 15},
    {kPanelSelectSorvi3, Kind::PictureButton, "fishk3", 37, 49, 16, 15},
    {kPanelFocusViewer, Kind::PictureButton, "fish_360", 67, 4, 24, 15},
    {kPanelFocusStrip, Kind::PictureButton, "fish_rect", 67, 19, 24, 15},
    {kPanelFixRotation, Kind::PictureButton, "fish_cmp", 67, 34, 24, 15},
    {kPanelFitZoom, Kind::PictureButton, "size", 67, 49, 24, 15},
    {0, Kind::Picture, "tool1", 54, 4, 13, 60},
    {kPanelTitle, Kind::TitleLabel, "Tools:", 5, 66, 87, 11},
    {8800, Kind::Label, "Multiplier", 5, 80, 40, 11},
    {kPanelMultiplier1, Kind::ClickLabel, "Mul 1x1 ", 5, 91, 40, 11},
    {kPanelMultiplier3, Kind::ClickLabel, "Mul 1x3 ", 5, 102, 40, 11},
    {kPanelMultiplier5, Kind::ClickLabel, "Mul 1x5 ", 5, 113, 40, 11},
    {8801, Kind::Label, "xPos", 46, 80, 22, 11},
    {8802, Kind::Label, "yPos", 46, 91, 22, 11},
    {8803, Kind::Label, "rPos", 46, 102, 22, 11},
    {8804, Kind::Label, "zoom", 46, 113, 22, 11},
    {kLabelX, Kind::Label, "0", 68, 80, 23, 11},
    {kLabelY, Kind::Label, "0", 68, 91, 23, 11},
    {kLabelRotation, Kind::Label, "0.00", 68, 102, 23, 11},
    {kLabelZoom, Kind::Label, "1.00", 68, 113, 23, 11},
    {kPanelSingleMulti, Kind::ClickLabel, "single", 5, 125, 30, 13},
    {605, Kind::Label, "seam", 35, 125, 28, 13},
    {kPanelSeamList, Kind::List, "", 63, 125, 28, 13},  // entries: FillSeamList
    {5081, Kind::Label, "1", 2, 147, 14, 12},
    {5082, Kind::Label, "2", 2, 160, 14, 12},
    {5083, Kind::Label, "3", 2, 173, 14, 12},
    {kPanelBrightness1, Kind::Trackbar, "", 17, 147, 60, 12},
    {kPanelBrightness2, Kind::Trackbar, "", 17, 160, 60, 12},
    {kPanelBrightness3, Kind::Trackbar, "", 17, 173, 60, 12},
    {kPanelResetBrightness1, Kind::PictureButton, "brit", 78, 147, 16, 12},
    {kPanelResetBrightness2, Kind::PictureButton, "brit", 78, 160, 16, 12},
    {kPanelResetBrightness3, Kind::PictureButton, "brit", 78, 173, 16, 12},
    {kPanelFixBrightnessNormalised, Kind::ClickLabel, "Fix", 2, 187, 15, 11},
    {kPanelNormalise, Kind::ClickLabel, "normalize", 17, 187, 40, 11},
    {kPanelFixBrightness, Kind::PictureButton, "tr_c", 58, 187, 37, 16},
    {2256, Kind::Background, "", 0, 205, 96, 81},
    {8700, Kind::GroupBox, " Init tuning ", 1, 207, 93, 75},
    {kPanelAcceptDistances, Kind::ClickLabel, "Stitch", 5, 218, 41, 11},
    {kPanelMorph, Kind::ClickLabel, "morph OFF", 50, 218, 40, 11},
    {8805, Kind::Label, "vert", 6, 229, 18, 11},
    {kLabelVert, Kind::Label, "0.000", 24, 229, 24, 11},
    {8806, Kind::Label, "horz", 50, 229, 18, 11},
    {kLabelHorz, Kind::Label, "0.000", 68, 229, 24, 11},
    {kPanelVertMore, Kind::PictureButton, "tr_u", 5, 241, 20, 18},
    {kPanelVertLess, Kind::PictureButton, "tr_d", 26, 241, 20, 18},
    {kPanelHorzMore, Kind::PictureButton, "tr_l", 49, 241, 20, 18},
    {kPanelHorzLess, Kind::PictureButton, "tr_r", 70, 241, 20, 18},
    {kPanelSaveDistances, Kind::PictureButton, "tr_a", 5, 259, 41, 16},
    {kPanelStitch, Kind::PictureButton, "tr_c", 49, 259, 41, 16},
    {8701, Kind::GroupBox, " Color adjustment ", 1, 290, 93, 55},
    {kPanelRed, Kind::Trackbar, "", 5, 301, 68, 12},
    {kPanelGreen, Kind::Trackbar, "", 5, 314, 68, 12},
    {kPanelBlue, Kind::Trackbar, "", 5, 327, 68, 12},
    {kPanelResetRed, Kind::PictureButton, "brit", 74, 301, 16, 12},
    {kPanelResetGreen, Kind::PictureButton, "brit", 74, 314, 16, 12},
    {kPanelResetBlue, Kind::PictureButton, "brit", 74, 327, 16, 12},
    {kPanelClearLogicBox, Kind::GroupBox, "Clear Logic", 1, 348, 93, 45},
    {kPanelClearMask, Kind::PictureButton, "pen_c", 5, 360, 16, 14},
    {kPanelClearLogic, Kind::ClickLabel, "OFF", 24, 360, 18, 13},
    {kPanelPenSoftness, Kind::List, "0|1|2|3|4", 42, 360, 24, 13},
    {kPanelPenSize, Kind::List, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25", 66, 360, 24, 13},
    {kPanelPenStandard, Kind::PictureButton, "pen_a", 5, 376, 16, 14},
    {kPanelPenSorvi1, Kind::PictureButton, "pen_1", 22, 376, 16, 14},
    {kPanelPenSorvi2, Kind::PictureButton, "pen_2", 39, 376, 16, 14},
    {kPanelPenSorvi3, Kind::PictureButton, "pen_3", 56, 376, 16, 14},
    {kPanelPenEraser, Kind::PictureButton, "pen_e", 73, 376, 16, 14},
};

// Controls over which the pointer is "h_point2"; every other active control shows "h_point".
bool UsesSecondPointer(int32_t id) {
    switch (id) {
        case kPanelAcceptDistances:
        case kPanelHorzMore:
        case kPanelHorzLess:
        case kPanelVertLess:
        case kPanelVertMore:
        case kPanelStitch:
        case kPanelSaveDistances:
        case kPanelClearMask: return true;
        default: return false;
    }
}

const QColor kPanelBackground(180, 180, 160);

// A trackbar moves only by its page steps, the keyboard and the thumb; the wheel would move
// the thumb without the value it stands for.
class PanelSlider : public QSlider {
public:
    explicit PanelSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// A drop-down list drawn compactly: the panel's lists are 24 to 28 units wide, too narrow
// for the style's own arrow button beside a two-digit entry ("15"). A sunken white box, the
// entry, and a small arrow; the list that drops down is the usual one.
class CompactList : public QComboBox {
public:
    explicit CompactList(QWidget* parent) : QComboBox(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, isEnabled() ? QColor(255, 255, 255) : palette().color(QPalette::Window));
        qDrawShadePanel(&p, r, palette(), /*sunken=*/true, 1);
        const int arrowWidth = 9;
        const QRect arrow(r.right() - arrowWidth, r.top() + 1, arrowWidth, r.height() - 2);
        p.fillRect(arrow, palette().color(QPalette::Button));
        const QPoint c = arrow.center();
        const QPoint tip[3] = {QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 3, c.y() - 1), QPoint(c.x(), c.y() + 2)};
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::ButtonText));
        p.drawPolygon(tip, 3);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(r.adjusted(3, 0, -arrowWidth - 1, 0), Qt::AlignVCenter | Qt::AlignLeft, currentText());
    }
};

// Dialog units of the panel's font (x: average character width / 4, y: height / 8).

void SetColours(QWidget* w, const QColor& text, const QColor& background) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

ToolsPanel* PanelOf(App& app, int32_t index) {
    if (index < 1 || index > 3) return nullptr;
    return app.windows[index].toolsPanel;
}

template <typename F>
void ForEachPanel(App& app, F f) {
    for (int32_t i = 1; i <= 3; ++i)
        if (ToolsPanel* p = app.windows[i].toolsPanel) f(p);
}

// The window hook: watches the window's activation and shows its panel.
class WindowHook : public QObject {
public:
    WindowHook(App& app, int32_t index, QObject* parent) : QObject(parent), app_(app), index_(index) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched == app_.windows[index_].window) {
            ShowPanelOf(app_, index_);
            // The window manager raised the activated window: the panel shown goes back above it.
            if (ToolsPanel* shown = PanelOf(app_, app_.activePanel)) shown->raise();
        }
        return false;  // the window handles every event as before
    }

public:
    static void ShowPanelOf(App& app, int32_t index) {
        ToolsPanel* panel = PanelOf(app, index);
        if (!panel || index == app.activePanel) return;
        panel->ShowInPlaceOf(PanelOf(app, app.activePanel));
        app.activePanel = index;
    }

private:
    App& app_;
    int32_t index_;
};

}  // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

QString PanelTitle(int32_t index) {
    switch (index) {
        case kStripWindow: return QStringLiteral("Tools: Main rect window");
        case kViewerWindow: return QStringLiteral("Tools: [360] pano");
        default: return QStringLiteral("Tools:");
    }
}

ToolsPanel::ToolsPanel(App& app, int32_t index, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), app_(app), index_(index) {
    InitPanelResources();
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Tools"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPanelBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    Build();
}

namespace {

// A trackbar 0..255 starting at 127; its scroll actions become the panel's trackbar codes.
// A lower brightness value is a brighter Sorvi and a lower colour value more of that colour, so
// the bars are drawn and steered the other way round: right (and Right, Page Up) means
// brighter or more colour, while the values and their scroll codes keep their meaning.
QSlider* MakeTrackbar(QWidget* panel, App* app, int32_t index, int32_t id) {
    auto* s = new PanelSlider(panel);
    s->setRange(0, 255);
    s->setPageStep(1);
    s->setValue(127);
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    QObject::connect(s, &QSlider::actionTriggered, panel, [app, index, id, s](int action) {
        switch (action) {
            case QAbstractSlider::SliderPageStepSub:
                PanelTrackbar(*app, index, id, kTrackPageLeft, s->sliderPosition());
                break;
            case QAbstractSlider::SliderPageStepAdd:
                PanelTrackbar(*app, index, id, kTrackPageRight, s->sliderPosition());
                break;
            case QAbstractSlider::SliderMove:  // dragging: reported by sliderMoved
                break;
            default: PanelTrackbar(*app, index, id, kTrackLine, s->sliderPosition()); break;
        }
    });
    QObject::connect(s, &QSlider::sliderMoved, panel,
                     [app, index, id](int pos) { PanelTrackbar(*app, index, id, kTrackThumb, pos); });
    QObject::connect(s, &QSlider::sliderReleased, panel, [app, index, id, s] {
        PanelTrackbar(*app, index, id, kTrackRelease, s->sliderPosition());
        PanelTrackbar(*app, index, id, kTrackEnd, s->sliderPosition());
    });
    if (id == kPanelRed || id == kPanelGreen || id == kPanelBlue) {
        const QColor tint = id == kPanelRed     ? QColor(255, 0, 0)
                            : id == kPanelGreen ? QColor(0, 255, 0)
                                                : QColor(0, 0, 255);
        QPalette pal = s->palette();
        pal.setColor(QPalette::Window, tint);
        pal.setColor(QPalette::Button, tint);
        pal.setColor(QPalette::Highlight, tint);
        s->setPalette(pal);
        s->setAutoFillBackground(true);
    }
    return s;
}

// The control of one layout item, its actions connected to the panel commands.
QWidget* MakeControl(QWidget* panel, App* app, int32_t index, const Item& it) {
    const QString text = QString::fromUtf8(it.text);
    const int32_t id = it.id;
    switch (it.kind) {
        case Kind::Frame: {
            auto* fr = new QFrame(panel);
            fr->setFrameStyle(QFrame::Box | QFrame::Sunken);
            return fr;
        }
        case Kind::PictureButton: {
            auto* b = new QToolButton(panel);
            b->setAutoRaise(true);
            b->setIcon(QIcon(QStringLiteral(":/panel/%1.bmp").arg(text)));
            b->setObjectName(text);
            QObject::connect(b, &QToolButton::clicked, panel, [app, index, id] { PanelCommand(*app, index, id); });
            return b;
        }
        case Kind::Picture: {
            auto* l = new QLabel(panel);
            l->setPixmap(QPixmap(QStringLiteral(":/panel/%1.bmp").arg(text)));
            l->setScaledContents(true);
            return l;
        }
        case Kind::Label:
        case Kind::TitleLabel:
        case Kind::Background: {
            auto* l = new QLabel(text, panel);
            if (it.kind == Kind::TitleLabel) {
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                SetColours(l, QColor(0, 255, 0), QColor(0, 0, 0));
            }
            return l;
        }
        case Kind::ClickLabel: {
            auto* l = new ClickLabel(text, panel);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->onClick = [app, index, id] { PanelCommand(*app, index, id); };
            return l;
        }
        case Kind::List: {
            auto* c = new CompactList(panel);
            if (id == kPanelSeamList)
                FillSeamList(c);
            else
                c->addItems(text.split(QLatin1Char('|')));
            QObject::connect(c, &QComboBox::activated, panel,
                             [app, index, id](int row) { PanelListChosen(*app, index, id, row); });
            return c;
        }
        case Kind::Trackbar: return MakeTrackbar(panel, app, index, id);
        case Kind::GroupBox: return new QGroupBox(text, panel);
    }
    return new QWidget(panel);
}

// Places the control and gives the active ones their pointer.
void PlaceControl(QWidget* w, const Item& it) {
    w->setGeometry(DluRect(it.x, it.y, it.w, it.h));
    if (it.kind == Kind::PictureButton) {
        auto* b = static_cast<QToolButton*>(w);
        b->setIconSize(w->size() - QSize(4, 4));
    }
    const bool active = it.kind == Kind::PictureButton || it.kind == Kind::ClickLabel || it.kind == Kind::List ||
                        it.kind == Kind::Trackbar;
    if (active) w->setCursor(PanelCursor(UsesSecondPointer(it.id) ? "h_point2" : "h_point"));
}

}  // namespace

void ToolsPanel::Build() {
    for (const Item& it : kLayout) {
        QWidget* w = MakeControl(this, &app_, index_, it);
        PlaceControl(w, it);
        if (it.id != 0) {
            w->setProperty("controlId", it.id);
            controls_[it.id] = w;
        }
    }
    SetStartValues();
}

void ToolsPanel::SetStartValues() {
    Label(kPanelTitle)->setText(PanelTitle(index_));
    // The distance labels show the current distances in the "0.000" form.
    Label(kLabelVert)->setText(QString::fromStdString(FormatDistance(app_.engine.distVert)));
    Label(kLabelHorz)->setText(QString::fromStdString(FormatDistance(app_.engine.distHorz)));
    // Initial states: seam list from the settings, pen size 15, softness 1, colours neutral.
    const int32_t seam = app_.settings.live.seamIndex;
    if (IsSeamIndex(seam)) {
        Combo(kPanelSeamList)->setCurrentIndex(seam);
        app_.engine.seamIndex = seam;
    }
    Combo(kPanelPenSize)->setCurrentIndex(14);
    app_.penSize = 15;
    Combo(kPanelPenSoftness)->setCurrentIndex(1);
    app_.penSoftness = 1;
    app_.engine.colourRed = app_.engine.colourGreen = app_.engine.colourBlue = 127;
    for (int32_t id : {kPanelRed, kPanelGreen, kPanelBlue}) SetPanelSlider(app_, id, 127);
}

void ToolsPanel::reject() {
    // Escape does not close a panel: panels live as long as the program.
}

QWidget* ToolsPanel::Control(int32_t id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}
QLabel* ToolsPanel::Label(int32_t id) const { return qobject_cast<QLabel*>(Control(id)); }
QSlider* ToolsPanel::Slider(int32_t id) const { return qobject_cast<QSlider*>(Control(id)); }
QComboBox* ToolsPanel::Combo(int32_t id) const { return qobject_cast<QComboBox*>(Control(id)); }

void ToolsPanel::ShowInPlaceOf(ToolsPanel* previous) {
    if (previous && previous != this) previous->hide();
    resize(kToolsPanelClientSize);
    // At the screen's left edge below the main window, so that neither covers the other.
    PlaceToolsPanel(this, app_.windows[kMainWindow].window);
    show();
    // Where a small screen makes it lie over the main window's left end: keep it above.
    raise();
}

void InstallWindowHook(App& app, int32_t index) {
    if (index < 1 || index > 3) return;
    QWidget* window = app.windows[index].window;
    if (!window || app.windows[index].toolsPanel) return;
    window->installEventFilter(new WindowHook(app, index, window));
    App* a = &app;
    app.setPanelLabel = [a](int32_t i, int32_t id, const QString& text) { SetOnePanelLabel(*a, i, id, text); };
    app.repaintPanel = [a](int32_t i) { RepaintPanel(*a, i); };
    auto* panel = new ToolsPanel(app, index, window);
    app.windows[index].toolsPanel = panel;
    InstallPanelTooltips(app, panel);
    RecolourMultipliers(app);
    panel->ShowInPlaceOf(PanelOf(app, app.activePanel));
    app.activePanel = index;
}

void SetPanelLabel(App& app, int32_t id, const QString& text) {
    ForEachPanel(app, [&](ToolsPanel* p) {
        if (QLabel* l = p->Label(id)) l->setText(text);
    });
}

void SetOnePanelLabel(App& app, int32_t index, int32_t id, const QString& text) {
    if (ToolsPanel* p = PanelOf(app, index))
        if (QLabel* l = p->Label(id)) l->setText(text);
}

void SetPanelSlider(App& app, int32_t id, int32_t value) {
    ForEachPanel(app, [&](ToolsPanel* p) {
        if (QSlider* s = p->Slider(id)) {
            const QSignalBlocker block(s);
            s->setValue(value);
        }
    });
}

void RecolourMultipliers(App& app) {
    const int32_t selected = app.stepMultiplier == 1   ? kPanelMultiplier1
                             : app.stepMultiplier == 3 ? kPanelMultiplier3
                             : app.stepMultiplier == 5 ? kPanelMultiplier5
                                                       : 0;
    ForEachPanel(app, [&](ToolsPanel* p) {
        for (int32_t id : {kPanelMultiplier1, kPanelMultiplier3, kPanelMultiplier5}) {
            if (QLabel* l = p->Label(id)) {
                // Green on dark grey and dark blue on khaki: both read at 4.5:1 or better.
                if (id == selected)
                    SetColours(l, QColor(0, 255, 0), QColor(64, 64, 64));
                else
                    SetColours(l, QColor(0, 0, 170), QColor(170, 170, 120));
                // Bright green on mid grey reads poorly in thin strokes: the selected one is bold.
                QFont face = l->font();
                face.setBold(id == selected);
                l->setFont(face);
            }
        }
    });
}

void SyncBrightnessTrackbars(App& app) { ShowBrightness(app, app.engine.brightness); }

void ShowDistances(App& app, float vert, float horz) {
    SetPanelLabel(app, kLabelVert, QString::fromStdString(FormatDistance(vert)));
    SetPanelLabel(app, kLabelHorz, QString::fromStdString(FormatDistance(horz)));
}

void ShowStitchReady(App& app, bool ready) {
    SetPanelLabel(app, kPanelAcceptDistances, ready ? QStringLiteral("Ready") : QStringLiteral("Stitch"));
}

void ShowMultiMode(App& app, bool multi) {
    SetPanelLabel(app, kPanelSingleMulti, multi ? QStringLiteral("multi") : QStringLiteral("single"));
}

void ShowBrightness(App& app, const int32_t (&values)[3]) {
    for (int32_t k = 0; k < 3; ++k) SetPanelSlider(app, kPanelBrightness1 + k, values[k]);
}

void ShowColour(App& app, int32_t red, int32_t green, int32_t blue) {
    SetPanelSlider(app, kPanelRed, red);
    SetPanelSlider(app, kPanelGreen, green);
    SetPanelSlider(app, kPanelBlue, blue);
}

void FillSeamList(QComboBox* list) {
    for (const SeamWidthEntry& entry : kSeamWidths) list->addItem(QString::fromLatin1(entry.text));
}

void SelectPanelSeam(App& app, int32_t seamIndex) {
    ForEachPanel(app, [&](ToolsPanel* p) {
        if (QComboBox* c = p->Combo(kPanelSeamList)) c->setCurrentIndex(IsSeamIndex(seamIndex) ? seamIndex : -1);
    });
}

void UseSeamIndex(App& app, int32_t seamIndex) {
    if (!IsSeamIndex(seamIndex)) return;
    app.engine.seamIndex = seamIndex;
    SelectPanelSeam(app, seamIndex);
}

void RepaintPanel(App& app, int32_t index) {
    if (ToolsPanel* p = PanelOf(app, index)) p->update();
}

}  // namespace rr
