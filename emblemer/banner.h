#pragma once
// Banner logos drawn from a text: what the Emblemer program makes for the logo dialog.

#include <QColor>
#include <QImage>
#include <QString>

#include "core/image/pixel_image.h"

namespace rr {

/// What a banner shows. The picture is `width` x `height` pixels; a banner is wider than
/// twice its height, so the logo dialog accepts it.
struct BannerSpec {
    QString text = QStringLiteral("Reriradi");
    QString fontFamily = QStringLiteral("DejaVu Sans");
    bool bold = true;
    bool italic = false;
    QColor textColour = QColor(255, 220, 20);
    QColor background = QColor(0, 0, 0);
    int width = 1600;
    int height = 200;
};

/// True when the banner's width is more than twice its height.
bool IsBannerShape(int width, int height);

/// Draws the banner: the text centred, as large as fits in 80 % of the height and 95 % of
/// the width, over a plain background.
QImage RenderBanner(const BannerSpec& spec);

/// The banner as a picture of the program's own layout (B, G, R, X words, rows bottom-up).
PixelImage ToPixelImage(const QImage& image);

}  // namespace rr
