// Emblemer: makes banner logos (a text on a plain band, more than twice as wide as high)
// and saves them as JPEG pictures, ready for the logo dialog of the panorama compiler.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/formats/jpeg_encoder.h"
#include "emblemer/banner.h"

namespace {

// Keeps spec_ as the one BannerSpec that both the preview and Save read. Refresh copies the widget
// values into it. The two colours are written into it directly by PickColour, since their buttons
// only open a dialog.
class EmblemerWindow : public QWidget {
public:
    // All widgets are built and given their values from spec_ before any signal is connected, so
    // those setValue and setChecked calls cannot start a Refresh while some widget pointers are
    // still unset.
    EmblemerWindow() {
        setWindowTitle(QStringLiteral("Emblemer"));
        auto* form = new QFormLayout;
        text_ = new QLineEdit(spec_.text);
        font_ = new QFontComboBox;
        font_->setCurrentFont(QFont(spec_.fontFamily));
        bold_ = new QCheckBox(QStringLiteral("Bold"));
        bold_->setChecked(spec_.bold);
        italic_ = new QCheckBox(QStringLiteral("Italic"));
        width_ = new QSpinBox;
        // The spin boxes clamp what can be typed: width 64 to 8000, height 16 to 2000; the default
        // 1600 x 200 lies inside both ranges.
        width_->setRange(64, 8000);
        width_->setValue(spec_.width);
        height_ = new QSpinBox;
        height_->setRange(16, 2000);
        height_->setValue(spec_.height);
        textColour_ = new QPushButton(QStringLiteral("Text colour..."));
        background_ = new QPushButton(QStringLiteral("Background colour..."));
        auto* styles = new QHBoxLayout;
        styles->addWidget(bold_);
        styles->addWidget(italic_);
        auto* colours = new QHBoxLayout;
        colours->addWidget(textColour_);
        colours->addWidget(background_);
        form->addRow(QStringLiteral("Text"), text_);
        form->addRow(QStringLiteral("Font"), font_);
        form->addRow(QStringLiteral("Style"), styles);
        form->addRow(QStringLiteral("Width"), width_);
        form->addRow(QStringLiteral("Height"), height_);
        form->addRow(QStringLiteral("Colours"), colours);
        preview_ = new QLabel;
        // 640 is the width Refresh scales every preview to, so the label never has to shrink it
        // further.
        preview_->setMinimumSize(640, 80);
        preview_->setAlignment(Qt::AlignCenter);
        status_ = new QLabel;
        auto* save = new QPushButton(QStringLiteral("Save banner..."));
        // Giving the layout this window as parent puts every widget added to it under the window,
        // and Qt deletes them with it.
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(preview_);
        layout->addWidget(status_);
        layout->addWidget(save);

        // Every edit re-renders the whole banner at full size and then scales it down for the
        // preview.
        auto refresh = [this] { Refresh(); };
        connect(text_, &QLineEdit::textChanged, this, refresh);
        connect(font_, &QFontComboBox::currentFontChanged, this, refresh);
        connect(bold_, &QCheckBox::toggled, this, refresh);
        connect(italic_, &QCheckBox::toggled, this, refresh);
        connect(width_, &QSpinBox::valueChanged, this, refresh);
        connect(height_, &QSpinBox::valueChanged, this, refresh);
        // The lambda passes a reference to the spec_ field, so the chosen colour lands in spec_
        // itself.
        connect(textColour_, &QPushButton::clicked, this, [this] { PickColour(spec_.textColour); });
        connect(background_, &QPushButton::clicked, this, [this] { PickColour(spec_.background); });
        connect(save, &QPushButton::clicked, this, [this] { Save(); });
        Refresh();
    }

private:
    void PickColour(QColor& colour) {
        // getColor returns an invalid colour when the dialog is cancelled, so the old colour is
        // kept; Refresh runs in both cases.
        const QColor c = QColorDialog::getColor(colour, this);
        if (c.isValid()) colour = c;
        Refresh();
    }

    void Refresh() {
        spec_.text = text_->text();
        spec_.fontFamily = font_->currentFont().family();
        spec_.bold = bold_->isChecked();
        spec_.italic = italic_->isChecked();
        spec_.width = width_->value();
        spec_.height = height_->value();
        const QImage banner = rr::RenderBanner(spec_);
        // The preview is 640 wide with the height scaled in integer arithmetic: 1600 x 200 gives
        // 640 x 80, and 8000 x 16 gives 640 x 1.
        preview_->setPixmap(QPixmap::fromImage(banner.scaled(640, 640 * banner.height() / banner.width(),
                                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        // The preview is drawn even for a shape the logo dialog would refuse; only the status line
        // warns.
        status_->setText(rr::IsBannerShape(spec_.width, spec_.height)
                             ? QStringLiteral("%1 x %2 pixels").arg(spec_.width).arg(spec_.height)
                             : QStringLiteral("Make the banner more than twice as wide as it is high."));
    }

    void Save() {
        // The same shape test as the status line, so a shape it rejects, such as 400 x 200, is
        // never written.
        if (!rr::IsBannerShape(spec_.width, spec_.height)) {
            QMessageBox::warning(this, QStringLiteral("Emblemer"),
                                 QStringLiteral("A banner must be more than twice as wide as it is high."));
            return;
        }
        // The dialog adds ".jpg" to a name typed without an ending before it asks whether to
        // replace an existing file, so the question names the file that will be written.
        QFileDialog dialog(this, QStringLiteral("Save banner"), QString(), QStringLiteral("JPEG pictures (*.jpg)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
        // A cancelled dialog or an empty selection leaves the status line and any file untouched.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        QString name = dialog.selectedFiles().front();
        if (!name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
            // Another ending ("logo.png"): ".jpg" follows it, and that file is asked about too.
            name += QStringLiteral(".jpg");
            // A "No" or a closed question returns without writing anything.
            if (QFileInfo::exists(name) &&
                QMessageBox::question(this, QStringLiteral("Emblemer"),
                                      QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name)) !=
                    QMessageBox::Yes)
                return;
        }
        // Renders again from spec_ rather than reusing the preview, so the file gets the full-size
        // picture; spec_ is current because every edit ran Refresh.
        const rr::PixelImage pixels = rr::ToPixelImage(rr::RenderBanner(spec_));
        std::string error;
        // Quality 95; the path goes through the local 8-bit encoding to reach the std::string
        // interface, and SaveJpeg's reason comes back in error.
        const bool result = rr::SaveJpeg(pixels, name.toLocal8Bit().toStdString(), 95, &error);
        status_->setText(result ? QStringLiteral("Saved %1").arg(name)
                                : QStringLiteral("Could not write %1").arg(name));
        if (!result)
            QMessageBox::warning(
                this, QStringLiteral("Emblemer"),
                QStringLiteral("The banner was not saved.\n\n%1\n%2.").arg(name, QString::fromLocal8Bit(error)));
    }

    rr::BannerSpec spec_;
    QLineEdit* text_;
    QFontComboBox* font_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QSpinBox* width_;
    QSpinBox* height_;
    QPushButton* textColour_;
    QPushButton* background_;
    QLabel* preview_;
    QLabel* status_;
};

}  // namespace

// The window lives on main's stack for the whole event loop, and exec's exit code becomes the
// program's.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EmblemerWindow window;
    window.show();
    return app.exec();
}
