// The options dialog: shows the live settings record, writes it back with "Ok" and "Save",
// resets it with "Default".

#include "desktop/dialogs/options_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "core/engine/colour.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "core/render/render_file.h"
#include "core/settings/settings.h"
#include "desktop/app.h"
#include "desktop/commands/camera_step.h"
#include "desktop/dialogs/browse_folder.h"
#include "desktop/ids.h"
#include "desktop/panels/tools_panel.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"

namespace rr {

// Reads only the number at the start of the text and ignores what follows. It skips blanks, then
// takes an optional sign, digits, an optional fraction and an optional exponent. For example, "
// 1.5mm" gives 1.5, "-.5" gives -0.5, "abc", "-" and "." give 0, "1e" gives 1, and "1e999" gives
// 0.
double ReadLeadingNumber(const QString& text) {
    // The text is converted to UTF-8, so any non-ASCII character ends the scan like other letters.
    const std::string s = text.toStdString();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // A sign or point with no digit is no number, so "+" and "inf" both read as 0.
    if (digits == 0) return 0.0;
    // An exponent counts only when digits follow it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            i = j;
        }
    }
    // strtod sees only the prefix the scan accepted. "0x1A" stops the scan at "x" and reads as 0,
    // not as hexadecimal.
    const double v = std::strtod(s.substr(start, i - start).c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;  // a huge exponent is no number either
}

// The value is clamped before nint, so "250" reads as 100 and "-400" as -100, the range the labels
// give.
int32_t ReadXPosition(const QString& text) {
    const float v = std::clamp(float(ReadLeadingNumber(text)), -100.0f, 100.0f);
    return int32_t(nint(v));
}

// The limits are the label's range, so "3" reads as 2.
float ReadRotateAngle(const QString& text) { return std::clamp(float(ReadLeadingNumber(text)), -2.0f, 2.0f); }

// An empty or unreadable box gives 0, which the clamp turns into 0.8, not 0.
float ReadDistance(const QString& text) { return std::clamp(float(ReadLeadingNumber(text)), 0.8f, 1.2f); }

// The lens value is clamped to kLensMin..kLensMax; text that is no number reads as 0 before the
// clamp.
float ReadLens(const QString& text) {
    const float v = float(ReadLeadingNumber(text));
    return std::clamp(v, kLensMin, kLensMax);
}

namespace {

// Chooses the widget class Add builds for an item: a group box, label, line edit, combo box,
// checkable button or command button.
enum class Kind { Group, Label, Edit, List, Toggle, Button };

// One control of the dialog. The id becomes the widget's object name and its key in controls_, and
// its position and size are in dialog units.
struct Item {
    int32_t id;
    Kind kind;
    const char* text;  // caption or list entries separated by '|'
    int x, y, w, h;    // dialog units
};

// Widgets are created in this order, so the group boxes, listed first, lie beneath the controls
// placed over them, and keyboard focus moves in this order too. Every id must differ from every
// other, since controls_ keeps one widget per id. Ids such as 3000 or 3500 are never looked up
// again.
const Item kLayout[] = {
    {3100, Kind::Group, "Moving parameters", 6, 6, 382, 70},
    {3101, Kind::Group, "Additional parameters", 6, 78, 382, 68},
    {3102, Kind::Group, "Viewer's parameters", 6, 148, 382, 29},
    {3103, Kind::Group, "Auto modes", 6, 185, 382, 55},

    {3000, Kind::Label, " X pos SORVI 3", 9, 18, 58, 10},
    {kOptXPosSorvi3, Kind::Edit, "", 67, 18, 30, 10},
    {3500, Kind::Label, " X positions for left side Sorvi 3 [-100 to 100]", 97, 18, 216, 10},
    {3001, Kind::Label, " X pos SORVI 2", 9, 29, 58, 10},
    {kOptXPosSorvi2, Kind::Edit, "", 67, 29, 30, 10},
    {3501, Kind::Label, " X positions for left side Sorvi 2 [-100 to 100]", 97, 29, 216, 10},
    {kOptCurrentPosition, Kind::Button, "Current position", 315, 18, 67, 20},
    {3002, Kind::Label, " Rotate angle", 9, 40, 58, 10},
    {kOptRotateAngle, Kind::Edit, "", 67, 40, 30, 10},
    {3502, Kind::Label, " value of angle for rotate all Sorvis, in auto mode [-2 to 2]", 97, 40, 285, 10},
    {3003, Kind::Label, " Distance horz", 9, 51, 58, 10},
    {kOptDistanceHorz, Kind::Edit, "", 67, 51, 30, 10},
    {3503, Kind::Label, " horizontal value for \"barrel\" transfer in auto mode [0.80 to 1.20]", 97, 51, 285, 10},
    {3004, Kind::Label, " Distance vert", 9, 62, 58, 10},
    {kOptDistanceVert, Kind::Edit, "", 67, 62, 30, 10},
    {3504, Kind::Label, " vertical value for \"barrel\" transfer in auto mode [0.80 to 1.20]", 97, 62, 285, 10},

    {3005, Kind::Label, " Seam", 9, 90, 58, 12},
    {kOptSeamList, Kind::List, "", 67, 90, 30, 12},  // entries: FillSeamList
    {3505, Kind::Label, " size of seam 0.30, 0.40 ,0.45, for true imposing of colors", 97, 90, 285, 12},
    {3006, Kind::Label, " Lens", 9, 103, 58, 12},
    {kOptLens, Kind::Edit, "", 67, 103, 30, 12},
    {3506, Kind::Label, " value of the lens distance size, for any cameras", 97, 103, 285, 12},
    {3008, Kind::Label, " Compile", 9, 116, 58, 12},
    {kOptCompileList, Kind::List, "Automatically|Manually", 67, 116, 78, 12},
    {3508, Kind::Label, " Compile mode, use manual mode only if you have good skill", 145, 116, 237, 12},
    {3009, Kind::Label, " Fisheye mode", 9, 129, 58, 12},
    {kOptFisheyeList, Kind::List, "Portrait|Landscape", 67, 129, 78, 12},
    {3509, Kind::Label, " \"fisheye\" mode", 145, 129, 237, 12},

    {3011, Kind::Label, " Viewer size ", 9, 160, 58, 12},
    {kOptViewerSizeList, Kind::List, "300x224|320x240|360x270|400x300|480x360|640x480", 67, 160, 78, 12},
    {3511, Kind::Label, " size of the viewer's window , for fast you can use small size", 145, 160, 237, 12},

    {kOptAutoMode, Kind::Toggle, " run auto mode", 9, 197, 86, 12},
    {3512, Kind::Label, " automaticaly mode, for correct \"fisheyes\"", 97, 197, 285, 12},
    {kOptAutoRotate, Kind::Toggle, " run auto rotate", 9, 210, 86, 12},
    {3513, Kind::Label, " \xC3\xA0utomaticaly rotate mode", 97, 210, 285, 12},
    {kOptAutoLock, Kind::Toggle, " run auto pos", 9, 223, 86, 12},
    {3524, Kind::Label, " \xC3\xA0utomaticaly position mode", 97, 223, 285, 12},

    {3014, Kind::Label, " JPG save quality", 9, 250, 58, 12},
    {kOptQualityList, Kind::List, "65|70|75|80|85|90|95|100", 67, 250, 30, 12},
    {kOptNormalize, Kind::Toggle, " Normalize", 116, 250, 50, 13},
    {kOptSoundOff, Kind::Toggle, "&Sound support OFF", 288, 250, 100, 13},

    {3802, Kind::Label, " Set load DIR ", 9, 270, 58, 11},
    {kOptBrowseLoad, Kind::Button, "Browse...", 67, 269, 45, 12},
    {kOptLoadDir, Kind::Edit, "", 9, 282, 379, 12},
    {3803, Kind::Label, " Set save DIR ", 9, 297, 58, 11},
    {kOptBrowseSave, Kind::Button, "Browse...", 67, 296, 45, 12},
    {kOptSaveDir, Kind::Edit, "", 9, 309, 379, 12},

    {kOptOk, Kind::Button, "Ok", 200, 328, 40, 15},
    {kOptCancel, Kind::Button, "Cansel", 250, 328, 40, 15},
    {kOptSave, Kind::Button, "Save", 300, 328, 40, 15},
    {kOptDefault, Kind::Button, "Default", 350, 328, 40, 15},

    {3104, Kind::Group, "Lens and saved panorama", 6, 346, 382, 44},
    {3530, Kind::Label, " Projection", 9, 358, 58, 12},
    {kOptProjectionList, Kind::List, "equidistant|equisolid|stereographic|orthographic", 67, 358, 78, 12},
    {3531, Kind::Label, " how the fisheye lens maps the angle off its axis to the picture", 145, 358, 237, 12},
    {3532, Kind::Label, " Save", 9, 372, 58, 12},
    {kOptSaveRenderList, Kind::List, "fine render|exact engine", 67, 372, 78, 12},
    {3533, Kind::Label, " width", 150, 372, 28, 12},
    {kOptSaveWidth, Kind::Edit, "", 178, 372, 40, 12},
    {3534, Kind::Label, " 2N, native or an even number of pixels", 220, 372, 162, 12},
};

// Selects entry `entry` counted from 1; anything outside the list leaves no selection.
void SelectEntry(QComboBox* c, int32_t entry) {
    // For example, an entry of 3 selects index 2. An entry of 0, or one past count(), gives index
    // -1.
    c->setCurrentIndex(entry >= 1 && entry <= c->count() ? entry - 1 : -1);
}

class OptionsDialog : public QDialog {
public:
    // The dialog's size comes from a dialog-unit rectangle and cannot be changed, and it is placed
    // against its owner. Every control in kLayout is built here, but none is filled until
    // FillFromRecord runs.
    OptionsDialog(App& app, QWidget* owner) : QDialog(owner), app_(app) {
        setFont(DialogFont());
        setWindowTitle(QStringLiteral("Options"));
        setWindowIcon(QIcon(QStringLiteral(":/shell/video.png")));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(180, 180, 160));
        setPalette(pal);
        setAutoFillBackground(true);
        const QRect place = DluRect(90, 1, 400, 394);
        setFixedSize(place.size());  // caption bar and system menu, no sizing border
        PlaceFrameFromClient(this, owner, place.topLeft());
        for (const Item& it : kLayout) Add(it);
    }

    // This must run after construction and before exec, as RunOptionsDialog does, and it runs
    // again after "Save" and "Default". The save choice and the width come from app_, not from the
    // settings record.
    void FillFromRecord() {
        const SettingsRecord& r = app_.settings.live;
        Edit(kOptXPosSorvi3)->setText(QString::number(r.xPosSorvi3));
        Edit(kOptXPosSorvi2)->setText(QString::number(r.xPosSorvi2));
        Edit(kOptRotateAngle)->setText(QString::number(double(r.rotateAngle), 'f', 3));
        Edit(kOptDistanceHorz)->setText(QString::number(double(r.distanceHorz), 'f', 3));
        Edit(kOptDistanceVert)->setText(QString::number(double(r.distanceVert), 'f', 3));
        Edit(kOptLens)->setText(QString::number(double(r.savedZoom), 'f', 3));
        // seamIndex is kept counted from 0 and SelectEntry counts from 1, hence the +1. A seam
        // index outside the list leaves no selection.
        SelectEntry(List(kOptSeamList), r.seamIndex + 1);
        // Only when the shown entry is a valid seam index does the engine's seam width follow the
        // record, so opening the dialog can change the width in use.
        if (IsSeamIndex(List(kOptSeamList)->currentIndex())) app_.engine.seamIndex = List(kOptSeamList)->currentIndex();
        SelectEntry(List(kOptCompileList), r.compileMode);
        SelectEntry(List(kOptFisheyeList), r.fisheyeMode);
        SelectEntry(List(kOptViewerSizeList), r.viewerSize);
        // These four are kept counted from 1 like the entries. jpegQuality 1 selects "65", the
        // same as the 60 + 5 × 1 used when saving.
        SelectEntry(List(kOptQualityList), r.jpegQuality);
        // A toggle is shown pressed only for the exact value 1; any other value shows it released.
        Toggle(kOptAutoMode)->setChecked(r.autoMode == 1);
        Toggle(kOptAutoRotate)->setChecked(r.autoRotate == 1);
        Toggle(kOptSoundOff)->setChecked(r.soundOff == 1);
        Toggle(kOptAutoLock)->setChecked(r.autoLock == 1);
        Toggle(kOptNormalize)->setChecked(r.normalize == 1);
        Edit(kOptLoadDir)->setText(QString::fromStdString(FieldText(r.loadDir)));
        Edit(kOptSaveDir)->setText(QString::fromStdString(FieldText(r.saveDir)));
        // The projection enum counts from 0, hence the +1 for SelectEntry.
        SelectEntry(List(kOptProjectionList), int32_t(app_.settings.camera.projection) + 1);
        // The second entry is "exact engine".
        SelectEntry(List(kOptSaveRenderList), app_.saveExact ? 2 : 1);
        // A width of 0 shows as "2N"; see ReadSaveWidth.
        Edit(kOptSaveWidth)->setText(SaveWidthText(app_.saveWidth));
    }

    /// The lens and save choices: the save ones at once, the projection kept for the caller,
    /// which compiles the open set again with it.
    void ReadLensAndSave() {
        // With no valid selection, chosenProjection_ keeps its earlier value, which is -1 until a
        // projection has been read.
        const int32_t p = List(kOptProjectionList)->currentIndex();
        if (p >= 0 && p < kLensProjections) chosenProjection_ = p;
        // Only index 1, "exact engine", selects the exact save; no selection counts as the fine
        // render.
        app_.saveExact = List(kOptSaveRenderList)->currentIndex() == 1;
        app_.saveWidth = ReadSaveWidth(Edit(kOptSaveWidth)->text());
        // The box is rewritten with the width as read, so "1001" shows as "1000" and "abc" as
        // "2N".
        Edit(kOptSaveWidth)->setText(SaveWidthText(app_.saveWidth));
    }

    /// The projection chosen with "Ok" or "Save", or -1.
    int32_t ChosenProjection() const { return chosenProjection_; }

    // Each box goes through its Read function and is clamped to its range. Each list stores its
    // index + 1, so a list with no selection stores 0.
    void ReadIntoRecord() {
        SettingsRecord& r = app_.settings.live;
        r.xPosSorvi3 = ReadXPosition(Edit(kOptXPosSorvi3)->text());
        r.xPosSorvi2 = ReadXPosition(Edit(kOptXPosSorvi2)->text());
        r.rotateAngle = ReadRotateAngle(Edit(kOptRotateAngle)->text());
        r.distanceHorz = ReadDistance(Edit(kOptDistanceHorz)->text());
        r.distanceVert = ReadDistance(Edit(kOptDistanceVert)->text());
        r.savedZoom = ReadLens(Edit(kOptLens)->text());
        // The seam index is stored from 0, and -1 when no entry is selected.
        r.seamIndex = List(kOptSeamList)->currentIndex();
        // Without a selection the seam width in use stays as it is.
        if (IsSeamIndex(r.seamIndex)) app_.engine.seamIndex = r.seamIndex;
        // The panels are told the record's seam index even when it is -1.
        SelectPanelSeam(app_, r.seamIndex);
        // "Manually", at index 1, is stored as 2.
        r.compileMode = List(kOptCompileList)->currentIndex() + 1;
        r.fisheyeMode = List(kOptFisheyeList)->currentIndex() + 1;
        r.viewerSize = List(kOptViewerSizeList)->currentIndex() + 1;
        r.jpegQuality = List(kOptQualityList)->currentIndex() + 1;
        r.autoMode = Toggle(kOptAutoMode)->isChecked() ? 1 : 0;
        r.autoRotate = Toggle(kOptAutoRotate)->isChecked() ? 1 : 0;
        r.soundOff = Toggle(kOptSoundOff)->isChecked() ? 1 : 0;
        r.autoLock = Toggle(kOptAutoLock)->isChecked() ? 1 : 0;
        r.normalize = Toggle(kOptNormalize)->isChecked() ? 1 : 0;
        SetFieldText(r.loadDir, Edit(kOptLoadDir)->text().toStdString());
        SetFieldText(r.saveDir, Edit(kOptSaveDir)->text().toStdString());
    }

protected:
    // The close box closes like "Cansel", with the same sound.
    void reject() override {
        PlaySound(app_, "mouse");
        QDialog::reject();
    }

private:
    // Builds one widget for an item and registers it under its id. The seam list takes its entries
    // from FillSeamList, and other lists split their text at "|". Only command buttons are
    // connected to Command; edits, lists and toggles are read only by "Ok" and "Save".
    void Add(const Item& it) {
        const QString text = QString::fromUtf8(it.text);
        QWidget* w = nullptr;
        switch (it.kind) {
            case Kind::Group: w = new QGroupBox(text, this); break;
            case Kind::Label: w = new QLabel(text, this); break;
            case Kind::Edit: w = new QLineEdit(this); break;
            case Kind::List: {
                auto* c = new QComboBox(this);
                if (it.id == kOptSeamList)
                    FillSeamList(c);
                else
                    c->addItems(text.split(QLatin1Char('|')));
                w = c;
                break;
            }
            case Kind::Toggle: {
                auto* b = new QPushButton(text, this);
                b->setCheckable(true);
                // Pressed must show at a glance: dark and sunken, with light text.
                b->setStyleSheet(
                    QStringLiteral("QPushButton:checked { background-color: rgb(70, 70, 70); color: rgb(255, 255, 255);"
                                   " border: 2px inset rgb(40, 40, 40); }"));
                // Return then presses no focused button; only clicks do.
                b->setAutoDefault(false);
                w = b;
                break;
            }
            case Kind::Button: {
                auto* b = new QPushButton(text, this);
                b->setAutoDefault(false);
                const int32_t id = it.id;
                connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
                w = b;
                break;
            }
        }
        w->setObjectName(QString::number(it.id));
        w->setGeometry(DluRect(it.x, it.y, it.w, it.h));
        // A repeated id would replace the earlier widget here, and the earlier one could no longer
        // be found.
        controls_[it.id] = w;
    }

    void Command(int32_t id) {
        // Every button, including "Cansel", plays the "mouse" sound before its action.
        PlaySound(app_, "mouse");
        switch (id) {
            case kOptOk:
                // The record is read before the lens and save choices. done() ends exec only after
                // this handler returns, so ApplyLoadDirectory still runs.
                ReadIntoRecord();
                ReadLensAndSave();
                done(QDialog::Accepted);
                ApplyLoadDirectory(app_.settings);
                break;
            case kOptCancel: done(QDialog::Rejected); break;
            // "Save" keeps the dialog open. The boxes are refilled from the record, so a rotate
            // angle typed as "5" shows as "2.000". The projection read here is still applied when
            // the dialog ends, even by "Cansel".
            case kOptSave:
                ReadIntoRecord();
                ReadLensAndSave();
                FillFromRecord();  // the boxes show what was stored
                WriteSettingsFileOrTell(app_.settings, this);
                // The current load folder follows the record's loadDir at once; "Ok" uses
                // ApplyLoadDirectory instead.
                app_.settings.currentLoadDir = FieldText(app_.settings.live.loadDir);
                break;
            case kOptDefault:
                // Only the settings record is reset; the save choice and width kept in app_ show
                // as they were.
                ResetToDefaults(app_.settings);
                FillFromRecord();
                SelectPanelSeam(app_, app_.settings.live.seamIndex);  // the panels show the width in use
                break;
            case kOptCurrentPosition:
                // CapturePlacement writes the two X positions straight into the live record, and
                // only their two boxes are refreshed.
                CapturePlacement(app_.settings, app_.engine);
                Edit(kOptXPosSorvi3)->setText(QString::number(app_.settings.live.xPosSorvi3));
                Edit(kOptXPosSorvi2)->setText(QString::number(app_.settings.live.xPosSorvi2));
                break;
            case kOptBrowseLoad:
            case kOptBrowseSave: {
                // A cancelled browser keeps the folder the box holds.
                const QString folder = BrowseFolder(this, QDir::currentPath());
                if (!folder.isEmpty()) Edit(id == kOptBrowseLoad ? kOptLoadDir : kOptSaveDir)->setText(folder);
                break;
            }
            default: break;
        }
    }

    // These casts rely on the kind given in kLayout. at() throws std::out_of_range for an id that
    // is not in kLayout.
    QLineEdit* Edit(int32_t id) const { return static_cast<QLineEdit*>(controls_.at(id)); }
    QComboBox* List(int32_t id) const { return static_cast<QComboBox*>(controls_.at(id)); }
    QPushButton* Toggle(int32_t id) const { return static_cast<QPushButton*>(controls_.at(id)); }

    App& app_;
    std::map<int32_t, QWidget*> controls_;
    // -1 means no projection was read by "Ok" or "Save".
    int32_t chosenProjection_ = -1;
};

}  // namespace

// Opens the dialog filled from the record and waits for it to end. Afterwards, if another
// projection was chosen, it either compiles the open set again or just stores the new camera
// values.
void RunOptionsDialog(App& app) {
    PlaySound(app, "config");
    QWidget* owner = app.windows[kMainWindow].window;
    OptionsDialog dialog(app, owner);
    dialog.FillFromRecord();
    dialog.exec();
    const int32_t p = dialog.ChosenProjection();
    // When no projection was chosen, or it equals the one in use, nothing more happens.
    if (p < 0 || LensProjection(p) == app.settings.camera.projection) return;
    // Another lens: the open set compiled again with it, one Undo taking it back.
    CameraValues camera = app.settings.camera;
    camera.projection = LensProjection(p);
    // When a camera step is possible, the new projection is applied with the record's horizontal
    // and vertical distances. Otherwise only the stored camera values change, and no set is
    // compiled.
    if (CameraStepPossible(app))
        ApplyCameraStep(app, camera, app.settings.live.distanceHorz, app.settings.live.distanceVert);
    else
        app.settings.camera = camera;
}

// Turns the width box into a width. "native" gives kNativeRenderWidth, and empty text, "2N", text
// that is no number, or a value below 1 gives 0. Any other value is capped at 65534, cut to a
// whole number, rounded down to an even number and raised to at least 16. For example, "1001"
// gives 1000, "10" gives 16 and "99999" gives 65534.
int32_t ReadSaveWidth(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QStringLiteral("native")) return kNativeRenderWidth;
    const double v = ReadLeadingNumber(t);
    // This check is made on the lower-cased text, so "2N" and "2n" both give 0. "0.5" also gives
    // 0, because it is below 1.
    if (t.isEmpty() || t == QStringLiteral("2n") || !(v >= 1.0)) return 0;
    const int32_t w = int32_t(std::min(v, 65534.0));
    // Halving and doubling drops an odd pixel, so 17 gives 16, and 3 gives 2, which is then raised
    // to 16.
    return std::max(16, w / 2 * 2);
}

// Writes the width the way ReadSaveWidth reads it back: 0 as "2N", kNativeRenderWidth as "native",
// and any other width as its number.
QString SaveWidthText(int32_t width) {
    if (width == 0) return QStringLiteral("2N");
    if (width == kNativeRenderWidth) return QStringLiteral("native");
    return QString::number(width);
}

}  // namespace rr
