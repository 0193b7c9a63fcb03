/*
 * Implements the "Load fisheye set" dialog. Changing the list selection decodes the chosen file
 * into the shared app_.decoded picture, turning it a quarter in mode 1. SetPreviewPane then
 * redraws it from a cached stretched copy. In automatic mode SelectionChange also derives the
 * set's three picture names and marks the missing ones. OnOpen builds choice_ from either those
 * derived names or the names assigned with the Pic. buttons, then accepts. The automatic and
 * missing flags carry state between these handlers. The current load directory and
 * rememberedSelection in app_ keep the folder and the entry for the next run.
 */
#include "desktop/dialogs/set_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "core/fisheye/set_naming.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/dialogs/browse_folder.h"
#include "desktop/ids.h"
#include "desktop/picture_qimage.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/sound.h"

namespace rr {
namespace {

const QColor kDialogBack(180, 180, 160);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The Window colour only shows because the background is set to fill automatically, which widgets
// such as QLabel don't do by default.
void Colour(QWidget* w, const QColor& text, const QColor& back) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The identifier becomes the object name, so the control can be found by its number.
QLabel* SunkenLabel(QWidget* parent, int id, const QString& text, QFrame::Shape shape = QFrame::Panel) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::number(id));
    l->setFrameStyle(shape | QFrame::Sunken);
    l->setLineWidth(1);
    return l;
}

// Takes the text after the last '/', or the whole path when there is none: "pics/a.jpg" gives
// "a.jpg".
QString FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The resolved path is discarded; only whether resolution succeeds matters.
bool Exists(const std::string& path) {
    std::string real;
    return ResolveOnDisk(path, real);
}

}  // namespace

// Trailing slashes are stripped but a lone root "/" is kept: ("pics//", "a.jpg") gives
// "pics/a.jpg", ("///", "a.jpg") gives "/a.jpg", and ("", "a.jpg") gives "a.jpg".
std::string PathInFolder(const std::string& dir, const std::string& name) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d.empty()) return name;
    if (d == "/") return "/" + name;
    return d + "/" + name;
}

// ---- preview pane ------------------------------------------------------------------------

SetPreviewPane::SetPreviewPane(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(30, 40, 80));
    setPalette(p);
    setAutoFillBackground(true);
}

// Marking the copy stale forces a rebuild even when the target size is unchanged, since a new
// picture can have the old proportions.
void SetPreviewPane::PictureChanged() {
    stale_ = true;
    update();
}

// A wider-than-tall picture fills the width and is centred vertically; otherwise, square ones
// included, it fills the height. Example: W=400, H=200 in 180 x 160 gives ratio 2, height 90, top
// (160-90)/2=35, so QRect(0,35,180,90).
QRect SetPreviewPane::TargetRect(int32_t W, int32_t H, int32_t cw, int32_t ch) {
    const float ratio = static_cast<float>(W) / static_cast<float>(H);
    if (H < W) {
        const float high = static_cast<float>(cw) / ratio;
        return QRect(0, nintf((static_cast<float>(ch) - high) / 2.0f), cw, nintf(high));
    }
    const float wide = ratio * static_cast<float>(ch);
    return QRect(nintf((static_cast<float>(cw) - wide) / 2.0f), 0, nintf(wide), ch);
}

void SetPreviewPane::paintEvent(QPaintEvent*) {
    const PixelImage& pic = app_.decoded.image;
    // An empty picture paints only the auto-filled background, without the border.
    if (pic.width <= 0 || pic.height <= 0) return;
    // The pane's client area lies inside its one-pixel border.
    const QRect client = rect().adjusted(1, 1, -1, -1);
    const QRect target = TargetRect(pic.width, pic.height, client.width(), client.height());
    // The stretched copy is reused across paints until the picture changes or the pane's client
    // size does.
    if (stale_ || stretched_.size() != target.size()) {
        stretched_ = StretchedPicture(pic, target.width(), target.height());
        stale_ = false;
    }
    QPainter painter(this);
    // The clip keeps any part of the target that overhangs the client area from covering the
    // border.
    painter.setClipRect(client);
    if (!stretched_.isNull()) painter.drawImage(target.translated(client.topLeft()), stretched_);
    painter.setClipping(false);
    painter.setPen(QColor(0, 0, 0));
    // The rectangle is shrunk by one because a one-pixel pen draws one pixel beyond width and
    // height.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- the dialog --------------------------------------------------------------------------

FisheyeSetDialog::FisheyeSetDialog(App& app, QWidget* owner) : QDialog(owner), app_(app) {
    setObjectName(QStringLiteral("setDialog"));
    setWindowTitle(QStringLiteral("Load fisheye set"));
    setFont(DialogFont());
    setFixedSize(DluSize(300, 288));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDialogBack);
    setPalette(pal);
    setAutoFillBackground(true);
    PlaceFrameFromClient(this, owner, DluPoint(97, 19));

    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QString::number(kSetBrowse));
    browse->setAutoDefault(false);
    PlaceDlu(browse, 5, 6, 45, 12);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

    dirLabel = SunkenLabel(this, kSetFolderLabel, QString(), QFrame::StyledPanel);
    Colour(dirLabel, kBlue, QColor(255, 255, 195));
    PlaceDlu(dirLabel, 50, 5, 245, 12);

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(QRect(DluPoint(0, 22), QSize(width(), DluY(2))));

    auto* listCaption = new QLabel(QStringLiteral("List of a fisheye files"), this);
    listCaption->setObjectName(QString::number(kSetListCaption));
    PlaceDlu(listCaption, 10, 27, 80, 11);
    auto* previewCaption = new QLabel(QStringLiteral("Preview"), this);
    previewCaption->setObjectName(QString::number(kSetPreviewCaption));
    PlaceDlu(previewCaption, 115, 27, 70, 11);

    list = new QListWidget(this);
    list->setObjectName(QString::number(kSetList));
    // Rows are in sorted order, so the row numbers stored in rememberedSelection refer to the
    // sorted list.
    list->setSortingEnabled(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    PlaceDlu(list, 5, 40, 100, 250);
    // The wait cursor covers the decoding done in SelectionChange.
    connect(list, &QListWidget::currentRowChanged, this, [this](int) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SelectionChange();
        QApplication::restoreOverrideCursor();
    });

    pane = new SetPreviewPane(app_, this);
    pane->setObjectName(QStringLiteral("preview"));
    PlaceDlu(pane, 112, 39, 180, 160);

    modeBox = new QComboBox(this);
    modeBox->setObjectName(QString::number(kSetModeList));
    modeBox->addItem(QStringLiteral(" Portait"));
    modeBox->addItem(QStringLiteral(" Landscape"));
    const int32_t mode = app_.settings.live.fisheyeMode;
    // Mode 1 maps to index 0 ("Portait") and any other mode to index 1. OnMode stores index+1,
    // which keeps the two directions consistent.
    modeBox->setCurrentIndex(mode == 1 ? 0 : 1);
    const QRect boxRect = DluRect(112, 204, 55, 13);
    modeBox->setGeometry(boxRect);
    connect(modeBox, &QComboBox::activated, this, [this](int index) { OnMode(index); });

    sizeLabel = SunkenLabel(this, kSetSizeLabel, QString());
    sizeLabel->setAlignment(Qt::AlignCenter);
    Colour(sizeLabel, QColor(0, 255, 0), QColor(0, 0, 0));
    PlaceDlu(sizeLabel, 168, 204, 124, 13);

    autoBox = new QCheckBox(QStringLiteral("Automatic"), this);
    autoBox->setObjectName(QString::number(kSetAutomatic));
    // Starting checked matches the default automatic = 1.
    autoBox->setChecked(true);
    PlaceDlu(autoBox, 112, 220, 55, 10);
    connect(autoBox, &QCheckBox::clicked, this, [this] { OnAutomatic(); });

    openButton = new QPushButton(QStringLiteral("Open") + QStringLiteral(" Fisheye Set"), this);
    openButton->setObjectName(QString::number(kSetOpen));
    openButton->setAutoDefault(false);
    PlaceDlu(openButton, 168, 220, 124, 14);
    connect(openButton, &QPushButton::clicked, this, [this] { OnOpen(); });

    auto* group = new QGroupBox(QStringLiteral("Fisheye ") + QStringLiteral("set "), this);
    group->setObjectName(QString::number(kSetNamesGroup));
    PlaceDlu(group, 108, 237, 188, 46);
    // Lowering puts the frame beneath all its siblings, so it doesn't hide the name labels and
    // buttons drawn inside it.
    group->lower();

    for (int32_t k = 0; k < 3; ++k) {
        names[k] = SunkenLabel(this, kSetName1 + k, QString());
        Colour(names[k], kBlue, QColor(225, 225, 195));
        // The three rows sit 11 dialog units apart: 247, 258 and 269.
        PlaceDlu(names[k], 112, 247 + 11 * k, 155, 10);
        picButtons[k] = new QPushButton(QStringLiteral("Pic.") + QString::number(k + 1), this);
        picButtons[k]->setObjectName(QString::number(kSetPicture1 + k));
        picButtons[k]->setFlat(true);
        picButtons[k]->setAutoDefault(false);
        // The Pic. buttons only work in manual mode; OnAutomatic enables them.
        picButtons[k]->setEnabled(false);
        PlaceDlu(picButtons[k], 268, 247 + 11 * k, 24, 10);
        connect(picButtons[k], &QPushButton::clicked, this, [this, k] { OnPic(k); });
    }
}

void FisheyeSetDialog::FillList() {
    // Signals are blocked so clearing and refilling don't fire currentRowChanged, which would
    // decode pictures. The list ends with no selection.
    list->blockSignals(true);
    list->clear();
    for (const ListedPicture& p : ListPictureFiles(app_.settings.currentLoadDir, true))
        list->addItem(QString::fromStdString(p.shown));
    list->setCurrentRow(-1);
    list->blockSignals(false);
    dirLabel->setText(WithOneTrailingSeparator(QString::fromStdString(app_.settings.currentLoadDir)));
}

void FisheyeSetDialog::SelectEntry(int32_t index) {
    list->blockSignals(true);
    // Index 3 of a five-entry list selects row 2. An index of 0 or past the end clears the
    // selection.
    list->setCurrentRow(index >= 1 && index <= list->count() ? index - 1 : -1);
    list->blockSignals(false);
}

QString FisheyeSetDialog::SelectedText() const {
    const QListWidgetItem* item = list->currentItem();
    return item != nullptr && list->currentRow() >= 0 ? item->text() : QString();
}

void FisheyeSetDialog::SetNameColour(int32_t k, bool red) {
    QPalette p = names[k]->palette();
    p.setColor(QPalette::WindowText, red ? kRed : kBlue);
    names[k]->setPalette(p);
}

void FisheyeSetDialog::SelectionChange() {
    const QString text = SelectedText();
    // With no selection, or a path that doesn't resolve, nothing changes: not the preview, the
    // labels, the names or missing.
    if (text.trimmed().isEmpty()) return;
    const std::string path = PathInFolder(app_.settings.currentLoadDir, text.toStdString());
    std::string real;
    if (!ResolveOnDisk(path, real)) return;

    bool decoded = false;
    if (IsTifName(path)) {
        decoded = DecodeTif(app_.decoded, real) == 1;
    } else {
        std::vector<uint8_t> bytes;
        decoded = ReadWholeFile(real, bytes) && DecodePicture(app_.decoded, bytes);
    }
    // A picture that cannot be decoded leaves the previous one in place; it is not turned
    // again, so the preview keeps showing it as it was.
    if (decoded && app_.settings.live.fisheyeMode == 1) TurnQuarter(app_.decoded);

    pane->PictureChanged();
    sizeLabel->setText(QStringLiteral("Size of Fisheye: ") + QString::number(app_.decoded.image.width) +
                       QStringLiteral("x") + QString::number(app_.decoded.image.height));
    // Stored 1-based so ChooseFisheyeSet can reselect this entry on the next run.
    app_.rememberedSelection = list->currentRow() + 1;

    const std::array<std::string, 3> set = SetPictureNames(path);
    // Names 2 and 3 go back to blue on every change. Picture 1 is the selected file itself, which
    // has just resolved, so it is never checked.
    missing = 0;
    SetNameColour(1, false);
    SetNameColour(2, false);
    // In manual mode the names stay as assigned and missing stays 0; OnOpen checks them itself.
    if (automatic == 1) {
        for (int32_t k = 1; k < 3; ++k)
            if (!Exists(set[k])) {
                missing = 1;
                SetNameColour(k, true);
            }
        for (int32_t k = 0; k < 3; ++k) names[k]->setText(QStringLiteral(" ") + FileNamePart(set[k]));
    }
}

void FisheyeSetDialog::closeEvent(QCloseEvent* event) {
    PlaySound(app_, "mouse");
    // Rejected makes exec return a non-Accepted result, so ChooseFisheyeSet yields nothing.
    done(QDialog::Rejected);
    event->accept();
}

// Escape is not a close command of this dialog.
void FisheyeSetDialog::reject() {}

void FisheyeSetDialog::OnOpen() {
    // In manual mode the three names are checked afresh at every Open, so a name assigned
    // after a refusal is taken into account.
    if (automatic == 0) {
        missing = 0;
        for (QLabel* l : names)
            if (l->text().trimmed().isEmpty()) missing = 1;
    }
    if (missing == 1) {
        PlaySound(app_, "tagain");
        return;
    }
    // Nothing selected (an empty folder): Open waits for a picture.
    const std::string name = SelectedText().toStdString();
    // No sound here; the dialog simply stays open.
    if (TrimmedSpaces(name).empty()) return;
    const std::string& dir = app_.settings.currentLoadDir;
    // Resetting choice_ leaves setName empty in manual mode.
    choice_ = SetChoice{};
    if (automatic == 1) {
        choice_.setName = PathInFolder(dir, name);
        choice_.pictures = SetPictureNames(choice_.setName);
    } else {
        for (int32_t k = 0; k < 3; ++k)
            choice_.pictures[size_t(k)] = PathInFolder(dir, TrimmedSpaces(names[k]->text().toStdString()));
    }
    // The automatic names come from SetPictureNames and are trimmed here like the manual ones.
    for (std::string& p : choice_.pictures) p = TrimmedSpaces(p);
    accept();
}

void FisheyeSetDialog::OnBrowse() {
    const QString folder = BrowseFolder(this, QString::fromStdString(app_.settings.currentLoadDir));
    // A blank result, such as a cancelled browse, leaves folder, list and preview unchanged.
    if (folder.trimmed().isEmpty()) return;
    app_.settings.currentLoadDir = WithOneTrailingSeparator(folder).toStdString();
    app_.rememberedSelection = 0;
    FillList();
    EmptyDecodedPicture(app_.decoded);
    pane->PictureChanged();
    // repaint draws the emptied preview at once rather than waiting for a queued update.
    pane->repaint();
    // Nothing of the folder left behind stays shown: the size and the names are the new
    // folder's once a picture of it is selected, and an empty folder opens nothing.
    sizeLabel->clear();
    for (QLabel* l : names) l->clear();
    // In automatic mode Open stays refused until SelectionChange resolves a picture and resets
    // missing. In an empty folder SelectEntry(1) selects nothing, SelectionChange returns early,
    // and missing stays 1.
    if (automatic == 1) missing = 1;
    SelectEntry(1);
    SelectionChange();
}

void FisheyeSetDialog::OnAutomatic() {
    if (!autoBox->isChecked()) {
        automatic = 0;
        for (int32_t k = 0; k < 3; ++k) {
            picButtons[k]->setEnabled(true);
            // Names derived in automatic mode are cleared, so manual names must be assigned with
            // the Pic. buttons.
            names[k]->clear();
        }
    } else {
        automatic = 1;
        for (QPushButton* b : picButtons) b->setEnabled(false);
    }
    // The preview is refreshed in both modes; back in automatic mode this also rewrites the three
    // names.
    SelectionChange();
}

// Assigns the selected list text as picture k+1, or an empty text when nothing is selected.
void FisheyeSetDialog::OnPic(int32_t k) { names[k]->setText(SelectedText()); }

// Only the setting changes. The shown picture is turned according to the new mode at the next
// selection change.
void FisheyeSetDialog::OnMode(int index) { app_.settings.live.fisheyeMode = index + 1; }

}  // namespace rr
