#pragma once
// The fisheye set dialog: the user picks the three pictures of a set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>
#include <QImage>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace rr {

struct App;

/// The set the user opened in the set dialog.
struct SetChoice {
    std::array<std::string, 3> pictures;  ///< full paths of pictures 1..3, blanks trimmed
    std::string setName;                  ///< the picture chosen in automatic mode; "" in manual mode
};

/// Runs the fisheye set dialog (modal) until the user opens a set (its choice) or closes the
/// dialog (nothing). Nothing of the current set changes.
std::optional<SetChoice> ChooseFisheyeSet(App& app);

/// `name` behind the folder `dir` (whatever its trailing separators): the path of a listed
/// picture. An empty folder gives the name alone.
std::string PathInFolder(const std::string& dir, const std::string& name);

/// The preview pane: the decoded picture fitted into the pane, proportions kept.
class SetPreviewPane : public QWidget {
public:
    SetPreviewPane(App& app, QWidget* parent);
    /// The decoded picture changed: the next paint rebuilds the stretched copy.
    void PictureChanged();
    /// Where the picture of W x H pixels lands in a pane of cw x ch pixels.
    static QRect TargetRect(int32_t W, int32_t H, int32_t cw, int32_t ch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    App& app_;
    QImage stretched_;
    bool stale_ = true;
};

/// The "Load fisheye set" dialog. Controls carry their identifiers as object names ("2250",
/// "2101", ...).
class FisheyeSetDialog : public QDialog {
public:
    FisheyeSetDialog(App& app, QWidget* owner);

    /// Empties the list and fills it with the current load directory's fisheye pictures;
    /// writes the directory label.
    void FillList();
    /// Selects list entry `index` (1-based) without running the selection change; an index
    /// outside the list selects nothing.
    void SelectEntry(int32_t index);
    /// Previews the selected picture and names the set's pictures (automatic mode).
    void SelectionChange();
    /// The selected list text ("" when nothing is selected).
    QString SelectedText() const;
    /// The set named when Open was last accepted (the dialog's result).
    const SetChoice& Choice() const { return choice_; }

    // Controls and state, open to the loading driver and the tests.
    int32_t automatic = 1;        ///< 1 while "Automatic" is checked
    int32_t missing = 0;          ///< 1 when Open must be refused
    QLabel* dirLabel = nullptr;   // 2001
    QListWidget* list = nullptr;  // 2250
    SetPreviewPane* pane = nullptr;
    QComboBox* modeBox = nullptr;       // 2008
    QLabel* sizeLabel = nullptr;        // 2005
    QCheckBox* autoBox = nullptr;       // 2011
    QPushButton* openButton = nullptr;  // 2010
    QLabel* names[3] = {};              // 2101..2103
    QPushButton* picButtons[3] = {};    // 2121..2123

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnOpen();
    void OnBrowse();
    void OnAutomatic();
    void OnPic(int32_t k);
    void OnMode(int index);
    void SetNameColour(int32_t k, bool red);

    App& app_;
    SetChoice choice_;
};

}  // namespace rr
