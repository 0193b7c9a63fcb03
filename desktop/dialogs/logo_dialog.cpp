/*
 * A modal dialog for choosing the logo band from the picture files in app.logoFolder. Moving
 * through the list reads and decodes the highlighted file into app.decoded, builds app.logo from
 * it with PickLogo, and repaints the preview. Any reason the picture cannot serve is kept in
 * pickedRefusal_. "Select Image" applies the logo to the engine only when no reason was kept.
 * "Clear" removes the logo and assembles the panorama again, and "Exit" calls ForgetLogo. The
 * dialog, its preview and the panorama all share app.decoded and app.logo, and ShowLogoDialog
 * zeroes the decoded pixels before the dialog opens.
 */
#include "desktop/dialogs/logo_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>

#include "core/engine/logo.h"
#include "core/engine/pipeline.h"
#include "core/fisheye/set_naming.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "desktop/app.h"
#include "desktop/dialogs/browse_folder.h"
#include "desktop/platform/dialog_units.h"
#include "desktop/platform/failure_message.h"
#include "desktop/platform/sound.h"
#include "desktop/windows/strip_window.h"

namespace rr {

namespace {

// The decoded picture's pixels become zero; its size stays.
void ClearDecodedPixels(App& app) { std::fill(app.decoded.image.pixels.begin(), app.decoded.image.pixels.end(), 0u); }

// The preview pane: the banner stretched over the whole pane, or the refusal text.
class LogoPreview : public QFrame {
public:
    // The black window colour with auto-fill gives the pane its background; paintEvent only draws
    // over it.
    explicit LogoPreview(App& app, QWidget* parent) : QFrame(parent), app_(app) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
    }

protected:
    // Nothing is drawn over the black until app.logo has a width. A banner-shaped logo fills the
    // contents rectangle, and any other picture shows kNotALogoText.
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        const LogoState& logo = app_.logo;
        if (logo.width <= 0) return;
        QPainter painter(this);
        if (IsBannerLogo(logo.width, logo.height)) {
            // Rows are bottom-up: the image is built top-down by reading them in reverse.
            QImage image(logo.width, logo.height, QImage::Format_RGB32);
            for (int y = 0; y < logo.height; ++y)
                std::memcpy(image.scanLine(logo.height - 1 - y),
                            logo.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(logo.width),
                            static_cast<size_t>(logo.width) * 4);
            // The picture is stretched to the pane's size without keeping its proportions, so it
            // is filtered while scaling.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(contentsRect(), image);
        } else {
            // Text drawn the plain way: its top-left corner at (360, 25) of the client area,
            // black on an opaque white box.
            painter.setPen(Qt::black);
            painter.setBackground(Qt::white);
            painter.setBackgroundMode(Qt::OpaqueMode);
            // The offset is in pixels, not dialog units, so it does not follow the font.
            const QPoint at = contentsRect().topLeft() + QPoint(360, 25);
            // drawText takes the baseline, so the ascent is added to put the text's top at `at`.
            painter.drawText(at + QPoint(0, painter.fontMetrics().ascent()), QString::fromUtf8(kNotALogoText));
        }
    }

private:
    App& app_;
};

class LogoDialog : public QDialog {
public:
    explicit LogoDialog(App& app) : QDialog(app.windows[kMainWindow].window), app_(app) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(180, 180, 160));
        setPalette(pal);
        // The rectangle's size fixes the dialog's size, and its top-left corner is handed to
        // PlaceFrameFromClient with the main window.
        const QRect r = DluRect(94, -11, 582, 198);
        setFixedSize(r.size());
        PlaceFrameFromClient(this, parentWidget(), r.topLeft());

        preview_ = new LogoPreview(app, this);
        preview_->setObjectName(QStringLiteral("preview"));
        PlaceDlu(preview_, 5, 18, 572, 40);
        auto* title = new QLabel(QStringLiteral("Logotype Image"), this);
        PlaceDlu(title, 10, 5, 80, 11);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        browse->setObjectName(QStringLiteral("browse"));
        PlaceDlu(browse, 10, 63, 70, 12);
        auto* listTitle = new QLabel(QStringLiteral("The list of a Logotype Images"), this);
        PlaceDlu(listTitle, 85, 64, 120, 11);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("list"));
        list_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // The list is sorted by its shown text, whatever order ListPictureFiles gives, so a row
        // number says nothing about the listing order.
        list_->setSortingEnabled(true);
        PlaceDlu(list_, 5, 78, 300, 115);  // ends 5 units above the dialog's bottom edge
        size_ = new QLabel(QStringLiteral("Size of Image :"), this);
        size_->setObjectName(QStringLiteral("size"));
        size_->setAlignment(Qt::AlignCenter);
        size_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        size_->setStyleSheet(QStringLiteral("color: rgb(0,255,0); background: black;"));
        PlaceDlu(size_, 470, 147, 100, 11);
        auto* select = new QPushButton(QStringLiteral("Select Image"), this);
        select->setObjectName(QStringLiteral("select"));
        PlaceDlu(select, 470, 160, 100, 12);
        auto* clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("clear"));
        PlaceDlu(clear, 368, 175, 100, 12);
        auto* exit = new QPushButton(QStringLiteral("Exit"), this);
        exit->setObjectName(QStringLiteral("exit"));
        PlaceDlu(exit, 470, 175, 100, 12);

        // currentRowChanged also fires for arrow keys, so every row stepped onto is read and
        // decoded at once.
        connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
        connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
        connect(select, &QPushButton::clicked, this, [this] { Select(); });
        connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
        connect(exit, &QPushButton::clicked, this, [this] { Exit(); });

        UpdateTitle();
        // The signals are connected before the list is filled, but FillList blocks them, so
        // opening the dialog decodes nothing.
        FillList();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        PlaySound(app_, "mouse");
        event->accept();
        // Every close ends exec with Rejected after the "mouse" sound.
        done(QDialog::Rejected);
    }
    // Escape is routed through close(), so it plays the same sound as the close box.
    void reject() override {
        // Escape and the close box end the dialog alike; the picked logo and the band stay.
        close();
    }

private:
    void UpdateTitle() { setWindowTitle(QStringLiteral("Add the logotype:   ") + app_.logoFolder); }

    void FillList() {
        // Signals are blocked while the list is rebuilt, so clearing and refilling it decodes no
        // file.
        list_->blockSignals(true);
        list_->clear();
        for (const ListedPicture& p : ListPictureFiles(app_.logoFolder.toLocal8Bit().toStdString(), false)) {
            auto* item = new QListWidgetItem(QString::fromLocal8Bit(p.shown));
            // The real file name is kept under Qt::UserRole beside the shown one.
            item->setData(Qt::UserRole, QString::fromLocal8Bit(p.real));
            list_->addItem(item);
        }
        list_->blockSignals(false);
    }

    void SelectionChanged() {
        QListWidgetItem* item = list_->currentItem();
        if (!item) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string path;
        // The path is the folder plus the shown text. Browse keeps logoFolder ending in one
        // separator, so the two join cleanly. When ResolveOnDisk fails, the picked name, the
        // refusal, the preview and the size label all stay as they were.
        const std::string wanted = (app_.logoFolder + item->text()).toLocal8Bit().toStdString();
        if (ResolveOnDisk(wanted, path)) {
            std::vector<uint8_t> bytes;
            // Every listed file goes through the general decoder, whatever its extension; one
            // it cannot read leaves the decoded picture as it was, and "Select Image" then
            // refuses it rather than apply that picture under this name.
            pickedName_ = QString::fromLocal8Bit(path);
            pickedRefusal_.clear();
            if (!ReadWholeFile(path, bytes))
                pickedRefusal_ = QStringLiteral("the file cannot be read");
            else if (!DecodePicture(app_.decoded, bytes))
                pickedRefusal_ = QStringLiteral("it is not a picture this program can read");
            // PickLogo runs even after a failed read or decode, so the preview and the size label
            // show whatever app.decoded still holds. The refusal set above keeps "Select Image"
            // from applying it.
            PickLogo(app_.logo, app_.decoded.image);
            // The shape is checked only when reading and decoding succeeded, so their reasons come
            // first. A 300 × 150 picture that IsBannerLogo rejects gets the message with "300 x
            // 150".
            if (pickedRefusal_.isEmpty() && !IsBannerLogo(app_.logo.width, app_.logo.height))
                pickedRefusal_ = QStringLiteral(
                                     "a logo must be more than twice as wide as it is high; this picture is "
                                     "%1 x %2 pixels")
                                     .arg(app_.logo.width)
                                     .arg(app_.logo.height);
            preview_->update();
            size_->setText(QStringLiteral("Size of Image : %1x%2").arg(app_.logo.width).arg(app_.logo.height));
        }
        // This matches the override cursor set above on both paths, whether or not the file was
        // found.
        QApplication::restoreOverrideCursor();
    }

    void Browse() {
        PlaySound(app_, "mouse");
        const QString folder = BrowseFolder(this, app_.logoFolder);
        // A cancelled browser returns an empty text, and the folder, list and picks stay as they
        // were.
        if (folder.trimmed().isEmpty()) return;
        app_.logoFolder = WithOneTrailingSeparator(folder);
        UpdateTitle();
        FillList();
        // After a new folder the decoded picture is zeroed and no refusal is kept, so "Select
        // Image" would apply app.logo as it stands.
        ClearDecodedPixels(app_);
        pickedRefusal_.clear();
        preview_->update();
    }

    void Select() {
        PlaySound(app_, "mouse");
        // While a refusal is kept, nothing reaches the engine.
        if (!pickedRefusal_.isEmpty()) {
            // The dialog stays open with the logo applied before, so another picture can be picked.
            ShowFailure(this, QStringLiteral("This picture cannot be used as the logo."), pickedName_, pickedRefusal_);
            return;
        }
        // done() only sets the result that exec returns, so the repaint and ApplyLogo below still
        // run inside this handler.
        done(QDialog::Accepted);
        RepaintViews(app_);
        ApplyLogo(app_.engine, app_.logo);
    }

    void Clear() {
        PlaySound(app_, "mouse");
        // After ClearLogo, the panorama is assembled again from the engine.
        ClearLogo(app_.logo);
        done(QDialog::Accepted);
        AssemblePanorama(app_.engine);
    }

    void Exit() {
        PlaySound(app_, "mouse");
        // This still ends with Accepted, like Select and Clear; only the close box and Escape give
        // Rejected.
        ForgetLogo(app_.logo);
        done(QDialog::Accepted);
    }

    // The dialog keeps a reference to the application, so it must not outlive it.
    App& app_;
    LogoPreview* preview_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* size_ = nullptr;
    QString pickedName_;     // the file last picked in the list
    QString pickedRefusal_;  // why it cannot be the logo; empty when it can
};

}  // namespace

// The decoded pixels are zeroed before the dialog opens, and exec blocks until a button or the
// close box ends it.
void ShowLogoDialog(App& app) {
    ClearDecodedPixels(app);
    LogoDialog dialog(app);
    dialog.exec();
}

// Forwards to the engine's StampLogo with the application's engine and current logo.
void StampLogo(App& app) { StampLogo(app.engine, app.logo); }

}  // namespace rr
