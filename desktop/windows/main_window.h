#pragma once
// The main window: a bar across the top of the screen with the menu, the eight toolbar
// picture buttons and the status labels. Its client area is 678 x 30 dialog units; the menu
// bar sits above it. Every menu entry, accelerator and toolbar button ends in Dispatch.

#include <QDialog>
#include <QHash>
#include <QList>

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace rr {

struct App;

/// A colour of the progress label (its background or its text).
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

/// Object name of the Cancel button on the progress bar, shown while a long operation runs.
inline constexpr const char* kCancelButtonName = "cancelOperation";

/// The menu popups, addressed by RefreshCheckMarks and the other commands. Positions inside a
/// popup count from 1 and include separators.
enum class Popup { File, Modes, Tools, Options, Help, FisheyeMode, ViewerSize, CompileOptions };

class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(App& app);
    ~MainWindow() override;

    /// The entry at `position` (1-based, separators counted) of a popup; null outside.
    QAction* Entry(Popup popup, int position) const;
    /// The popup's menu.
    QMenu* Menu(Popup popup) const;
    /// The menu action of a command identifier (null for none).
    QAction* CommandAction(int32_t command) const;
    /// Toolbar picture button 402, 410, 429, 430, 615, 594, 614 or 405.
    QToolButton* ToolButton(int32_t id) const;
    /// Status label 501, 441, 504 or 505.
    QLabel* Label(int32_t id) const;
    /// The client area below the menu bar that holds the controls.
    QWidget* Client() const { return client_; }

    /// Progress bar label 441: colours and text.
    void SetProgressLabel(Rgb background, Rgb text, const QString& caption);
    /// Progress bar label 441: width in dialog units (0..112), height 8 units. While the
    /// Cancel button shows, the bar is drawn on the same scale in the room left of it.
    void SetProgressWidth(int32_t widthDlu);

    /// Shows the Cancel button at the right end of the progress bar; pressing it runs
    /// `onCancel`. Until HideCancel.
    void ShowCancel(std::function<void()> onCancel);
    void HideCancel();
    /// The Cancel button (hidden while nothing runs).
    QToolButton* CancelButton() const { return cancel_; }

    /// Shows the wait cursor while the busy flag is set, else the arrow.
    void SyncBusyCursor();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildMenus();
    void BuildControls();
    QAction* AddCommand(QMenu* menu, Popup popup, const char* text, int32_t command, const char* keys = nullptr);
    void AddSeparator(QMenu* menu, Popup popup);
    QMenu* AddSubmenu(QMenu* parent, Popup parentPopup, Popup popup, const char* title);

    App& app_;
    QWidget* client_ = nullptr;
    QHash<int, QList<QAction*>> entries_;  // by Popup: the entries in order
    QHash<int, QMenu*> menus_;
    QHash<int32_t, QAction*> commands_;
    QHash<int32_t, QToolButton*> buttons_;
    QHash<int32_t, QLabel*> labels_;
    QToolButton* cancel_ = nullptr;
    std::function<void()> onCancel_;
    int32_t progressDlu_ = 0;  // the width last asked of the progress bar
};

/// Colours a label: text on background, filled.
void ColourLabel(QLabel* label, Rgb text, Rgb background);

}  // namespace rr
