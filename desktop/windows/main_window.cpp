/*
 * Builds the main window: a fixed-size dialog whose layout holds a non-native menu bar above a
 * client widget of 678 x 30 dialog units. The constructor runs BuildMenus and then BuildControls,
 * and each fills lookup tables that Entry, Menu, CommandAction, ToolButton and Label read
 * afterwards: entries per popup in order, menus by popup, actions by command, toolbar buttons by
 * id and labels by id. Menu actions and toolbar buttons both pass their command identifier to
 * Dispatch. The last asked progress width is kept so that ShowCancel and HideCancel can redraw the
 * bar on the scale that fits beside the Cancel button or without it.
 */
#include "desktop/windows/main_window.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/app.h"
#include "desktop/commands/dispatch.h"
#include "desktop/ids.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/tooltips.h"

namespace rr {
namespace {

// One toolbar picture button: its command identifier, the name of its ":/shell/<name>.png" icon,
// and its left edge.
struct ToolbarButton {
    int32_t id;
    const char* bitmap;
    int x;  // dialog units; y 1, 16 x 16
};

// Buttons are created in this order, and their ids become the keys of buttons_; for example Open
// spans x 101..116.
constexpr ToolbarButton kToolbar[] = {
    {kCmdOpen, "opent", 101},     {kCmdSave, "savet", 118},         {kCmdUndo, "undot", 137},
    {kCmdAddLogo, "backt", 154},  {kCmdSharpen, "sharpt", 171},     {kCmdOptions, "propt", 190},
    {kCmdEmblemer, "logot", 207}, {kCmdHelpContents, "helpt", 225},
};

// Left edge of the Cancel button inside the progress bar's frame (325..439), dialog units.
constexpr int kCancelLeftDlu = 410;

// The commands whose toolbar buttons start disabled (enabled after the first set is loaded).
constexpr int32_t kLoadedButtons[] = {kCmdSave, kCmdUndo, kCmdAddLogo, kCmdSharpen};

// A label whose text is drawn in a smaller face when it would not fit its width, so that no
// end of it is cut off (the size label's " Size of fisheye:1600 x 1200 pix").
class FittingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws the frame and the text itself. The face shrinks one pixel at a time while the text is
    // wider than the room, stopping at 6 pixels: a face of 10 px that does not fit is tried at 9,
    // 8, 7 and 6. Only a face sized in pixels shrinks, because pixelSize() is -1 for one sized in
    // points and the loop then never runs.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        QFont face = font();
        // One pixel is kept free at the left and right of the contents so that the text does not
        // touch the frame.
        const QRect room = contentsRect().adjusted(1, 0, -1, 0);
        for (int px = face.pixelSize(); px > 6 && QFontMetrics(face).horizontalAdvance(text()) > room.width(); --px)
            face.setPixelSize(px - 1);
        painter.setFont(face);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(room, int(alignment()), text());
    }
};

// Creates a label owned by `parent`, placed in dialog units, and either centred or aligned to the
// top left. `sunken` adds a one-pixel sunken panel, and `fitting` picks FittingLabel so that long
// text shrinks instead of being cut.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, bool centred, bool sunken,
                  bool fitting = false) {
    auto* l = fitting ? new FittingLabel(text, parent) : new QLabel(text, parent);
    PlaceDlu(l, x, y, w, h);
    if (centred)
        l->setAlignment(Qt::AlignCenter);
    else
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (sunken) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setLineWidth(1);
    }
    return l;
}

}  // namespace

// Without autoFillBackground the Window colour is not painted, and the text would stand on the
// parent's background.
void ColourLabel(QLabel* label, Rgb text, Rgb background) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(text.r, text.g, text.b));
    pal.setColor(QPalette::Window, QColor(background.r, background.g, background.b));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

MainWindow::MainWindow(App& app) : QDialog(nullptr), app_(app) {
    // Runs before the window icon and the toolbar pictures are loaded from ":/shell/" paths.
    InitShellResources();
    // CustomizeWindowHint keeps only the hints listed, so the frame has no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kProductTitle));
    setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));
    setFont(DialogFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetFixedSize pins the window to the layout's size hint, which is the menu bar plus the fixed
    // client area, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* bar = new QMenuBar(this);
    // Keeps the menu bar inside the window rather than in a platform-wide menu bar.
    bar->setNativeMenuBar(false);
    layout->setMenuBar(bar);
    client_ = new QWidget(this);
    client_->setFixedSize(DluSize(678, 30));
    layout->addWidget(client_);

    // BuildMenus reads layout()->menuBar(), so it must come after setMenuBar; BuildControls needs
    // client_. The tooltips are installed after both, so that ToolButton finds the buttons.
    BuildMenus();
    BuildControls();
    PlaceFrameAt(this, QPoint(0, 0));  // the frame, caption included, at the screen's corner

    // The main window's tooltips: the toolbar buttons, answered only while nothing runs.
    InstallTooltips(
        app_, this, MainWindowTooltips(), [this](int32_t id) -> QWidget* { return ToolButton(id); },
        /*quietWhileBusy=*/true);
}

MainWindow::~MainWindow() {
    // The pointer is cleared only while it still names this window, so a different window
    // registered there is left alone.
    if (app_.mainWindow == this) app_.mainWindow = nullptr;
}

// Adds a menu entry for `command`. The entry is recorded in its popup's ordered list, so Entry
// positions match the menu, and under its command, where a second entry for the same command would
// replace the first. An application-wide shortcut fires while any window of the program has focus.
// The returned action lets the caller disable it or change its text.
QAction* MainWindow::AddCommand(QMenu* menu, Popup popup, const char* text, int32_t command, const char* keys) {
    QAction* a = menu->addAction(QString::fromLatin1(text));
    if (keys) {
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setShortcutVisibleInContextMenu(true);
    }
    entries_[int(popup)].append(a);
    commands_.insert(command, a);
    a->setData(command);
    connect(a, &QAction::triggered, this, [this, a, command] {
        // Check marks change only where the command says so: undo the automatic toggle.
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        Dispatch(app_, command);
    });
    return a;
}

// Separators are recorded as entries too, so positions count them.
void MainWindow::AddSeparator(QMenu* menu, Popup popup) { entries_[int(popup)].append(menu->addSeparator()); }

// The submenu's own action goes into the parent popup's list, and the submenu is reachable through
// Menu(popup).
QMenu* MainWindow::AddSubmenu(QMenu* parent, Popup parentPopup, Popup popup, const char* title) {
    QMenu* sub = parent->addMenu(QString::fromLatin1(title));
    entries_[int(parentPopup)].append(sub->menuAction());
    menus_.insert(int(popup), sub);
    return sub;
}

void MainWindow::BuildMenus() {
    // The constructor set a QMenuBar as the layout's menu bar, so this cast holds.
    QMenuBar* bar = static_cast<QMenuBar*>(layout()->menuBar());

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    menus_.insert(int(Popup::File), file);
    AddCommand(file, Popup::File, "&Open Fisheyes", kCmdOpen, "Ctrl+O");
    AddSeparator(file, Popup::File);
    AddCommand(file, Popup::File, "&Info", kCmdInfo, "Ctrl+N");
    AddCommand(file, Popup::File, "&Undo", kCmdUndo, "Ctrl+Z")->setEnabled(false);
    AddCommand(file, Popup::File, "&Add the Logo", kCmdAddLogo, "Ctrl+A")->setEnabled(false);
    AddSeparator(file, Popup::File);
    AddCommand(file, Popup::File, "&Save", kCmdSave, "Ctrl+S")->setEnabled(false);
    QAction* publish = AddCommand(file, Popup::File, "&Publish for the web...", kCmdPublishWeb);
    // Swaps the three dots of the Latin-1 text for a single ellipsis character; the next two
    // commands get the same treatment.
    publish->setText(QStringLiteral("&Publish for the web\u2026"));
    publish->setEnabled(false);
    AddCommand(file, Popup::File, "Save pro&ject...", kCmdSaveProject)->setEnabled(false);
    commands_.value(kCmdSaveProject)->setText(QStringLiteral("Save pro&ject\u2026"));
    AddCommand(file, Popup::File, "Open p&roject...", kCmdOpenProject);
    commands_.value(kCmdOpenProject)->setText(QStringLiteral("Open p&roject\u2026"));
    AddSeparator(file, Popup::File);
    AddCommand(file, Popup::File, "&Exit", kCmdExit, "Alt+F4");

    QMenu* modes = bar->addMenu(QStringLiteral("&Modes"));
    menus_.insert(int(Popup::Modes), modes);
    QMenu* fisheye = AddSubmenu(modes, Popup::Modes, Popup::FisheyeMode, "&Fisheye mode");
    AddCommand(fisheye, Popup::FisheyeMode, "&Portait", kCmdPortrait);
    AddSeparator(fisheye, Popup::FisheyeMode);
    AddCommand(fisheye, Popup::FisheyeMode, "&Landscape", kCmdLandscape);
    // The set dialog (modeless while a set is chosen) changes the fisheye mode: the marks
    // follow the record whenever the submenu opens.
    connect(fisheye, &QMenu::aboutToShow, this, [this] { RefreshCheckMarks(app_); });
    // Six size commands with consecutive identifiers starting at kCmdViewerSize1; the checkable
    // loop below assumes the same run ending at kCmdViewerSize6.
    QMenu* sizes = AddSubmenu(modes, Popup::Modes, Popup::ViewerSize, "&Viewer window size");
    const char* sizeTexts[] = {"&Size 300x224", "&Size 320x240", "&Size 360x270",
                               "&Size 400x300", "&Size 480x360", "&Size 640x480"};
    for (int i = 0; i < 6; ++i) AddCommand(sizes, Popup::ViewerSize, sizeTexts[i], kCmdViewerSize1 + i);
    // The whole size submenu starts disabled, not just its entries.
    sizes->menuAction()->setEnabled(false);
    AddSeparator(modes, Popup::Modes);
    QMenu* compile = AddSubmenu(modes, Popup::Modes, Popup::CompileOptions, "&Compile options");
    AddCommand(compile, Popup::CompileOptions, "&Compile automatic", kCmdCompileAutomatic);
    AddSeparator(compile, Popup::CompileOptions);
    AddCommand(compile, Popup::CompileOptions, "&Compile manual", kCmdCompileManual);

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    menus_.insert(int(Popup::Tools), tools);
    AddCommand(tools, Popup::Tools, "Emblemer", kCmdEmblemer, "F7");
    AddSeparator(tools, Popup::Tools);
    AddCommand(tools, Popup::Tools, "Sharpen", kCmdSharpen, "F8")->setEnabled(false);
    AddCommand(tools, Popup::Tools, "Gaussian", kCmdGaussian, "F9")->setEnabled(false);
    AddCommand(tools, Popup::Tools, "Auto align", kCmdAutoAlign, "F6")->setEnabled(false);
    AddCommand(tools, Popup::Tools, "Level", kCmdLevel, "Shift+F6")->setEnabled(false);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    menus_.insert(int(Popup::Options), options);
    AddCommand(options, Popup::Options, "&Options", kCmdOptions, "Ctrl+T");
    AddSeparator(options, Popup::Options);
    AddCommand(options, Popup::Options, "&Enable tooltip help", kCmdTooltips);
    AddCommand(options, Popup::Options, "&Enable line of the seam center", kCmdSeamLine);
    AddSeparator(options, Popup::Options);
    AddCommand(options, Popup::Options, "&Load a user's INI file", kCmdLoadUserIni)->setEnabled(false);
    AddCommand(options, Popup::Options, "&Save a user's INI file", kCmdSaveUserIni)->setEnabled(false);
    AddSeparator(options, Popup::Options);
    AddCommand(options, Popup::Options, "&Sound support OFF", kCmdSoundOff, "Ctrl+C");
    AddSeparator(options, Popup::Options);
    AddCommand(options, Popup::Options, "Save 360 &metadata", kCmdPanoMetadata);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    menus_.insert(int(Popup::Help), help);
    AddCommand(help, Popup::Help, "Contents", kCmdHelpContents, "F1");
    AddSeparator(help, Popup::Help);
    AddCommand(help, Popup::Help, "&Equipment documentation", kCmdEquipmentDocument, "Ctrl+F2");
    AddCommand(help, Popup::Help, "&Quick Start", kCmdQuickStart, "Ctrl+F3");
    AddCommand(help, Popup::Help, "&Halvane on the Net", kCmdWebPage, "Ctrl+H");
    AddSeparator(help, Popup::Help);
    AddCommand(help, Popup::Help, "&About Reriradi", kCmdAbout);

    // Check marks at creation (fixed; RefreshCheckMarks brings them in line with the record).
    for (int32_t c : {kCmdPortrait, kCmdLandscape, kCmdCompileAutomatic, kCmdCompileManual, kCmdTooltips, kCmdSeamLine,
                      kCmdSoundOff, kCmdPanoMetadata, kCmdGaussian})
        commands_.value(c)->setCheckable(true);
    // All six viewer sizes can carry a mark; the fourth one, 400x300, starts checked.
    for (int32_t c = kCmdViewerSize1; c <= kCmdViewerSize6; ++c) commands_.value(c)->setCheckable(true);
    commands_.value(kCmdPortrait)->setChecked(true);
    commands_.value(kCmdViewerSize4)->setChecked(true);
    commands_.value(kCmdCompileManual)->setChecked(true);
    commands_.value(kCmdTooltips)->setChecked(true);
    commands_.value(kCmdSeamLine)->setChecked(true);
    // This is the only starting mark taken from the app state rather than fixed.
    commands_.value(kCmdPanoMetadata)->setChecked(app_.panoMetadata);
}

void MainWindow::BuildControls() {
    // Each button is 16 x 16 units at y 1, and a click dispatches the button's id just as the menu
    // entry does.
    for (const ToolbarButton& t : kToolbar) {
        auto* b = new QToolButton(client_);
        PlaceDlu(b, t.x, 1, 16, 16);
        b->setAutoRaise(false);
        b->setIcon(QIcon(QStringLiteral(":/shell/%1.png").arg(QLatin1String(t.bitmap))));
        // The icon is 4 pixels smaller than the button in each direction, which leaves room for
        // the button's border.
        b->setIconSize(b->size() - QSize(4, 4));
        // Clicking a button does not take keyboard focus.
        b->setFocusPolicy(Qt::NoFocus);
        const int32_t id = t.id;
        connect(b, &QToolButton::clicked, this, [this, id] { Dispatch(app_, id); });
        buttons_.insert(id, b);
    }
    // Every id listed has a button in kToolbar, so the lookup finds one.
    for (int32_t id : kLoadedButtons) buttons_.value(id)->setEnabled(false);

    QLabel* title = MakeLabel(client_, QStringLiteral("Image transformation"), 245, 0, 80, 10, true, true);
    ColourLabel(title, {0, 255, 0}, {0, 0, 0});
    labels_.insert(kMainTitleLabel, title);

    // The frame spans 325..439. The bar inside it starts at 326 and can grow 112 units, to 438.
    MakeLabel(client_, QString(), 325, 0, 114, 10, false, true);  // frame of the progress bar

    // The width starts at 0, so the bar is empty until SetProgressWidth is called.
    QLabel* progress = MakeLabel(client_, QStringLiteral(" transform"), 326, 1, 0, 8, false, false);
    ColourLabel(progress, {255, 255, 0}, {0, 0, 255});
    progress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labels_.insert(kMainProgressLabel, progress);

    // Cancel, at the right end of the progress bar's frame while a long operation runs.
    cancel_ = new QToolButton(client_);
    cancel_->setObjectName(QLatin1String(kCancelButtonName));
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setToolTip(QStringLiteral("Stop the running operation (Esc)"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setAutoRaise(false);
    QFont small = cancel_->font();
    // Text height is 8 units less 3 pixels, but never below 7 pixels, so the text fits the
    // 8-unit-high button.
    small.setPixelSize(std::max(7, DluY(8) - 3));
    cancel_->setFont(small);
    // The button spans 410..438, which is 28 units at the bar's right end.
    PlaceDlu(cancel_, kCancelLeftDlu, 1, 438 - kCancelLeftDlu, 8);
    cancel_->hide();
    connect(cancel_, &QToolButton::clicked, this, [this] {
        // HideCancel empties onCancel_, so a click arriving after it does nothing.
        if (onCancel_) onCancel_();
    });

    // Wide enough (the free room up to the date) for " Size of fisheye:6000 x 4000 pixel" in the
    // dialog font's own size.
    QLabel* size = MakeLabel(client_, QStringLiteral(" Size of fisheye:"), 440, 0, 186, 10, true, true, true);
    // This label is a FittingLabel, so a long size text is drawn in a smaller face rather than cut
    // off.
    ColourLabel(size, {255, 220, 20}, {0, 0, 0});
    labels_.insert(kMainSizeLabel, size);

    // The day the program started; it is not updated past midnight.
    QLabel* date =
        MakeLabel(client_, QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")), 631, 0, 42, 10, true, true);
    ColourLabel(date, {0, 255, 0}, {0, 0, 0});
    labels_.insert(kMainDateLabel, date);
}

// Positions are 1-based and count separators. For File, position 1 is Open and 2 is the separator
// below it. Position 0, a position past the end, or a popup never filled gives null.
QAction* MainWindow::Entry(Popup popup, int position) const {
    const QList<QAction*> list = entries_.value(int(popup));
    return position >= 1 && position <= list.size() ? list[position - 1] : nullptr;
}

QMenu* MainWindow::Menu(Popup popup) const { return menus_.value(int(popup)); }
// These lookups give null for an id that was never inserted.
QAction* MainWindow::CommandAction(int32_t command) const { return commands_.value(command); }
QToolButton* MainWindow::ToolButton(int32_t id) const { return buttons_.value(id); }
QLabel* MainWindow::Label(int32_t id) const { return labels_.value(id); }

void MainWindow::SetProgressLabel(Rgb background, Rgb text, const QString& caption) {
    QLabel* l = Label(kMainProgressLabel);
    ColourLabel(l, text, background);
    l->setText(caption);
    // repaint() paints at once instead of queueing an update, so the change shows even before
    // control returns to the event loop.
    l->repaint();
}

void MainWindow::SetProgressWidth(int32_t widthDlu) {
    // Negatives are stored as 0. The unscaled width is kept so that the bar can be rescaled
    // whenever the Cancel button appears or goes.
    progressDlu_ = widthDlu < 0 ? 0 : widthDlu;
    int32_t shown = progressDlu_;
    // The bar's full 112 units map onto the room left of the Cancel button.
    if (!cancel_->isHidden()) shown = shown * (kCancelLeftDlu - 326) / 112;
    QLabel* l = Label(kMainProgressLabel);
    l->setGeometry(DluRect(326, 1, shown, 8));
    l->repaint();
}

void MainWindow::ShowCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    cancel_->show();
    // The button overlaps the frame and the bar, so it is raised above them.
    cancel_->raise();
    // Redraws the stored width on the narrower scale; HideCancel does the same on the full scale.
    SetProgressWidth(progressDlu_);
}

void MainWindow::HideCancel() {
    onCancel_ = nullptr;
    cancel_->hide();
    SetProgressWidth(progressDlu_);
}

void MainWindow::SyncBusyCursor() {
    if (app_.engine.busy)
        setCursor(Qt::WaitCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box asks first; the exit sequence closes the window itself.
    event->ignore();
    SystemClose(app_);
}

// QDialog::reject would hide the window; this empty override keeps it open.
void MainWindow::reject() {
    // Escape is no command of the main window.
}

}  // namespace rr
