#pragma once
// The tools panel window itself (one per window of the window table) and the entry points
// through which its controls act. Used by tools_panel*.cpp and the tests.

#include <cstdint>
#include <functional>
#include <map>

#include <QDialog>
#include <QLabel>

class QComboBox;
class QSlider;

namespace rr {

struct App;

/// Scroll codes of a trackbar message, as the panel's trackbar handler distinguishes them.
enum TrackbarCode : int32_t {
    kTrackLine = 0,       ///< a line step (arrow key): keeps the value, recomputes
    kTrackPageLeft = 2,   ///< subtracts the step
    kTrackPageRight = 3,  ///< adds the step
    kTrackRelease = 4,    ///< the thumb was released: keeps the value, recomputes
    kTrackThumb = 5,      ///< the thumb is dragged: value := thumb position, no recomputing
    kTrackEnd = 8,        ///< end of tracking: nothing is recomputed
};

/// A sunken, bordered label that runs an action when clicked.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class ToolsPanel : public QDialog {
public:
    /// Builds the panel of window `index` (1 main, 2 strip, 3 viewer), owned by `owner`.
    ToolsPanel(App& app, int32_t index, QWidget* owner);

    int32_t Index() const { return index_; }
    /// The control with identifier `id`, or null.
    QWidget* Control(int32_t id) const;
    QLabel* Label(int32_t id) const;
    QSlider* Slider(int32_t id) const;
    QComboBox* Combo(int32_t id) const;
    /// Places the panel at its fixed screen place and shows it without activating it; hides
    /// `previous` first when given.
    void ShowInPlaceOf(ToolsPanel* previous);

protected:
    void reject() override;

private:
    /// Makes and places every control of the layout.
    void Build();
    /// The labels, lists and trackbars as a new panel shows them.
    void SetStartValues();
    App& app_;
    int32_t index_;
    std::map<int32_t, QWidget*> controls_;
};

/// A command of panel `index` (a button or clickable label `id` was clicked).
void PanelCommand(App& app, int32_t index, int32_t id);
/// A trackbar message of trackbar `id` on panel `index`; `position` is the thumb position.
void PanelTrackbar(App& app, int32_t index, int32_t id, TrackbarCode code, int32_t position);
/// Undo of the previews (the placed copies := the masters), then every trackbar shows the value
/// now in force: a brightness of 128 (no offset) for each Sorvi, the colour values unchanged.
void UndoPreviews(App& app);
/// A confirmed selection of entry `row` (counted from 0) of drop-down list `id` on panel `index`.
void PanelListChosen(App& app, int32_t index, int32_t id, int32_t row);

/// Panel title of window `index`: "Tools:", "Tools: Main rect window", "Tools: [360] pano".
QString PanelTitle(int32_t index);

}  // namespace rr
